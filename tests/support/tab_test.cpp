// String-keyed table: hashes, duplicate keys, insertion order, removal while
// iterating, binary keys and the out-of-memory exit.
#include "support/tab.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/fatal.h"

namespace {

int g_dummy[8];  // addresses used as caller data; never written
void* data_of(int i) { return &g_dummy[i]; }

std::vector<std::string> keys_in_order(Tab* t) {
  std::vector<std::string> v;
  for (const char* k = tab_first(t, nullptr); k; k = tab_next(t, nullptr)) v.emplace_back(k);
  return v;
}

}  // namespace

TEST(TabHash, TextHashOfAB) {
  EXPECT_EQ(tab_hashtext("AB", 0), 0x0452);  // 16 * 0x41 + 0x42
  EXPECT_EQ(tab_hashtext("", 0), 0);
}

TEST(TabHash, TextHashFoldsTheTopNibbleAndTakesHighCharactersAsNegative) {
  // "ABC": 0x4520 + 'C' = 0x4563 has a top nibble 4, folded into the bottom
  // and cleared: 0x4563 ^ 0x0004 ^ 0x4000 = 0x0567.
  EXPECT_EQ(tab_hashtext("ABC", 0), 0x0567);
  EXPECT_EQ(tab_hashtext("ABCDE", 0), 0x0B53);
  // 0xFF is -1: h = 0xFFFF, g = 0xF000 -> 0x0FFF ^ 0x000F = 0x0FF0.
  EXPECT_EQ(tab_hashtext("\xFF", 0), 0x0FF0);
}

TEST(TabHash, IntegerKeysHashByBytePairs) {
  uint32_t one = 1, big = 65536;
  EXPECT_EQ(tab_hashbinary(&one, 4), 0x0100);
  EXPECT_EQ(tab_hashbinary(&big, 4), 0x0100);
  const uint8_t odd[3] = {0x12, 0x34, 0x56};
  EXPECT_EQ(tab_hashbinary(odd, 3), 0x1234 ^ 0x5600);
}

TEST(Tab, DefaultBucketCountAndDuplicateKeysKeepFirstData) {
  Tab* t = tab_new(0, 0, nullptr);
  EXPECT_EQ(t->bucket_count, 211);
  tab_insert(t, "R4", data_of(1));
  tab_insert(t, "R4", data_of(2));
  EXPECT_EQ(tab_lookup(t, "R4"), data_of(1));
  EXPECT_EQ(tab_lookup(t, "r4"), nullptr);
  EXPECT_EQ(tab_lookup(t, "R"), nullptr);  // whole-name match, NUL included
  EXPECT_EQ(keys_in_order(t).size(), 1u);
  tab_free(t);
}

TEST(Tab, IteratesInInsertionOrderAcrossBuckets) {
  TabPtr t(tab_new(0, 3, nullptr));  // few buckets: many chains of several nodes
  const char* names[] = {"zeta", "alpha", "mid", "b", "omega", "c"};
  for (int i = 0; i < 6; ++i) tab_insert(t.get(), names[i], data_of(i));
  EXPECT_EQ(keys_in_order(t.get()), (std::vector<std::string>{"zeta", "alpha", "mid", "b", "omega", "c"}));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tab_lookup(t.get(), names[i]), data_of(i)) << names[i];
}

TEST(Tab, RemovingWhileIteratingGoesOnWithTheNextEntry) {
  TabPtr t(tab_new(0, 0, nullptr));
  for (const char* k : {"a", "b", "c", "d"}) tab_insert(t.get(), k, data_of(0));
  void* d = nullptr;
  std::vector<std::string> seen{tab_first(t.get(), &d)};  // "a"; the cursor stands on "b"
  EXPECT_EQ(tab_remove(t.get(), "b"), data_of(0));        // the entry about to be returned
  EXPECT_EQ(tab_remove(t.get(), "a"), data_of(0));        // the entry just returned
  for (const char* k = tab_next(t.get(), &d); k; k = tab_next(t.get(), &d)) seen.emplace_back(k);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(tab_remove(t.get(), "a"), nullptr);
  // First and last move with removals: the list still links both ways.
  EXPECT_EQ(tab_remove(t.get(), "d"), data_of(0));
  tab_insert(t.get(), "e", data_of(1));
  EXPECT_EQ(keys_in_order(t.get()), (std::vector<std::string>{"c", "e"}));
  EXPECT_EQ(tab_remove(t.get(), "c"), data_of(0));
  EXPECT_EQ(tab_remove(t.get(), "e"), data_of(1));
  EXPECT_TRUE(keys_in_order(t.get()).empty());
}

TEST(Tab, RemovingFromTheMiddleOfABucketChain) {
  TabPtr t(tab_new(0, 1, nullptr));  // one bucket: one chain
  for (const char* k : {"x", "y", "z"}) tab_insert(t.get(), k, data_of(1));
  EXPECT_EQ(tab_remove(t.get(), "y"), data_of(1));
  EXPECT_EQ(tab_lookup(t.get(), "x"), data_of(1));
  EXPECT_EQ(tab_lookup(t.get(), "z"), data_of(1));
  EXPECT_EQ(tab_lookup(t.get(), "y"), nullptr);
}

TEST(Tab, BinaryKeysThatShareABucketAreToldApart) {
  TabPtr t(tab_new(4, 0, nullptr));
  uint32_t one = 1, big = 65536, other = 2;
  tab_insert(t.get(), &one, data_of(1));
  tab_insert(t.get(), &big, data_of(2));
  EXPECT_EQ(tab_lookup(t.get(), &one), data_of(1));
  EXPECT_EQ(tab_lookup(t.get(), &big), data_of(2));
  EXPECT_EQ(tab_lookup(t.get(), &other), nullptr);
  EXPECT_EQ(tab_remove(t.get(), &one), data_of(1));
  EXPECT_EQ(tab_lookup(t.get(), &big), data_of(2));
}

TEST(Tab, CustomHashIsUsed) {
  TabPtr t(tab_new(0, 7, [](const void*, int32_t) -> uint16_t { return 5; }));
  tab_insert(t.get(), "p", data_of(1));
  tab_insert(t.get(), "q", data_of(2));
  EXPECT_EQ(tab_lookup(t.get(), "q"), data_of(2));
}

TEST(TabAlloc, ZeroFilledAndOutOfMemoryEndsWithExitCode2) {
  auto* p = static_cast<unsigned char*>(tab_alloc(64));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
  std::free(p);
  try {
    tab_alloc(SIZE_MAX);
    FAIL() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.exit_code(), 2);
    EXPECT_EQ(e.to(), FatalError::To::err);
    EXPECT_EQ(e.text(), "Not enough memory.\n");
  }
}
