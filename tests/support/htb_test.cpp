// Hash tables over ordered lists: equal keys, removal, shared buckets, and
// the ordered lists on their own.
#include "support/htb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Item {
  int32_t key;
  int tag;
};

// The hash of the lifetime lookup table: the signed remainder by 511, taken
// as unsigned (the table takes it modulo 511 once more).
uint32_t hash_key(const void* k) { return static_cast<uint32_t>(*static_cast<const int32_t*>(k) % 511); }
int same_key(const void* k, const void* e) {
  return *static_cast<const int32_t*>(k) == static_cast<const Item*>(e)->key ? 1 : 0;
}
const void* key_of(const void* e) { return &static_cast<const Item*>(e)->key; }

Item* find(const Htb* t, int32_t key) { return static_cast<Item*>(htb_find(t, &key)); }

std::vector<int> tags(const DllList* l) {
  std::vector<int> v;
  for (const DllNode* n = l->first; n; n = n->next) v.push_back(static_cast<Item*>(n->elem)->tag);
  std::vector<int> back;  // the backward links agree
  for (const DllNode* n = l->last; n; n = n->prev) back.insert(back.begin(), static_cast<Item*>(n->elem)->tag);
  EXPECT_EQ(v, back);
  return v;
}

}  // namespace

TEST(Htb, EqualKeysFindTheLaterUntilItIsRemoved) {
  Pmm m;
  Htb* t = htb_new(m, 511, hash_key, same_key, key_of);
  Item outer{7, 1}, inner{7, 2};
  htb_insert(m, t, &outer);
  htb_insert(m, t, &inner);
  EXPECT_EQ(t->count, 2u);
  EXPECT_EQ(find(t, 7), &inner);
  EXPECT_EQ(htb_remove(m, t, &inner), 0);
  EXPECT_EQ(find(t, 7), &outer);
  EXPECT_EQ(htb_remove(m, t, &outer), 0);
  EXPECT_EQ(find(t, 7), nullptr);
  EXPECT_EQ(t->count, 0u);
  htb_free(m, t);
}

TEST(Htb, RemovingAnElementNeverInsertedChangesNothing) {
  Pmm m;
  Htb* t = htb_new(m, 511, hash_key, same_key, key_of);
  Item a{5, 1}, stranger{5, 9}, elsewhere{6, 3};
  EXPECT_EQ(htb_remove(m, t, &elsewhere), -1);  // bucket without a list
  htb_insert(m, t, &a);
  EXPECT_EQ(htb_remove(m, t, &stranger), -1);  // same key, other element: identity counts
  EXPECT_EQ(t->count, 1u);
  EXPECT_EQ(find(t, 5), &a);
  htb_free(m, t);
}

TEST(Htb, KeysSharingABucketAreToldApart) {
  Pmm m;
  Htb* t = htb_new(m, 511, hash_key, same_key, key_of);
  Item five{5, 1}, other{516, 2}, negative{-27, 3};  // -27 % 511 = -27 -> 2^32 - 27 -> bucket 5 too (2^32 = 32 mod 511)
  EXPECT_EQ(hash_key(&five.key) % 511, hash_key(&other.key) % 511);
  EXPECT_EQ(hash_key(&five.key) % 511, hash_key(&negative.key) % 511);
  for (Item* i : {&five, &other, &negative}) htb_insert(m, t, i);
  EXPECT_EQ(find(t, 5), &five);
  EXPECT_EQ(find(t, 516), &other);
  EXPECT_EQ(find(t, -27), &negative);
  EXPECT_EQ(find(t, 1027), nullptr);
  EXPECT_EQ(tags(t->bucket[5]), (std::vector<int>{3, 2, 1}));  // newest first
  htb_free(m, t);
}

TEST(Htb, NoTableAndNoBuckets) {
  Pmm m;
  EXPECT_EQ(htb_new(m, 0, hash_key, same_key, key_of), nullptr);
  Item a{1, 1};
  htb_insert(m, nullptr, &a);
  int32_t k = 1;
  EXPECT_EQ(htb_find(nullptr, &k), nullptr);
  EXPECT_EQ(htb_remove(m, nullptr, &a), -1);
}

TEST(Dll, InsertAtBothEndsRemoveAnywhereAndFind) {
  Pmm m;
  DllList* l = dll_new(m);
  Item a{1, 1}, b{2, 2}, c{3, 3}, d{2, 4};
  EXPECT_EQ(dll_insert(m, l, 0, &b), 0);
  EXPECT_EQ(dll_insert(m, l, 0, &a), 0);
  EXPECT_EQ(dll_insert(m, l, 1, &c), 0);
  EXPECT_EQ(dll_insert(m, l, 1, &d), 0);
  EXPECT_EQ(tags(l), (std::vector<int>{1, 2, 3, 4}));
  int32_t two = 2;
  EXPECT_EQ(dll_find(l, &two, same_key), &b);  // first from the front
  EXPECT_EQ(dll_remove(m, l, &b), 0);
  EXPECT_EQ(dll_find(l, &two, same_key), &d);
  EXPECT_EQ(dll_remove(m, l, &b), -1);
  EXPECT_EQ(dll_remove(m, l, &a), 0);  // the first
  EXPECT_EQ(dll_remove(m, l, &d), 0);  // the last
  EXPECT_EQ(tags(l), (std::vector<int>{3}));
  EXPECT_EQ(dll_remove(m, l, &c), 0);
  EXPECT_EQ(l->first, nullptr);
  EXPECT_EQ(l->last, nullptr);
  dll_free(m, l);
}

TEST(Dll, HeadersAndNodesComeFromTheirSizeClasses) {
  Pmm m;
  DllList* l = dll_new(m);
  Pool* nodes = mmi_find(m, mmi_round(sizeof(DllNode)));
  Pool* headers = mmi_find(m, mmi_round(sizeof(DllList)));
  ASSERT_NE(nodes, nullptr);
  ASSERT_NE(headers, nullptr);
  EXPECT_EQ(headers->blocks->total, 50 * headers->words);
  EXPECT_EQ(nodes->blocks->total, 1000 * nodes->words);
  std::vector<Item> items(1001);
  for (Item& i : items) dll_insert(m, l, 1, &i);
  EXPECT_NE(nodes->blocks->next, nullptr);  // the 1001st node needed a growth block
  DllList* second = dll_new(m);             // later lists change no size class
  EXPECT_EQ(mmi_find(m, mmi_round(sizeof(DllNode))), nodes);
  EXPECT_EQ(nodes->grow, 1000);
  for (Item& i : items) EXPECT_EQ(dll_remove(m, l, &i), 0);
  EXPECT_EQ(nodes->blocks->next, nullptr);  // the growth block went back
  dll_free(m, second);
  dll_free(m, l);
}
