// Hash tables over ordered lists.
#include "support/htb.h"

#include <cstddef>
#include <cstdint>

// Size classes of list headers and nodes: headers are few, nodes many.
static constexpr int32_t kHeadersPerBlock = 50;
static constexpr int32_t kNodesPerBlock = 1000;

// Table and bucket array are one block. htb_free computes this size again, so bucket_count must
// stay as htb_new set it.
static int32_t table_bytes(uint32_t bucket_count) {
  return static_cast<int32_t>(sizeof(Htb) + sizeof(DllList*) * bucket_count);
}

Htb* htb_new(Pmm& m, uint32_t bucket_count, HtbHash hash, HtbCmp cmp, HtbKey key) {
  // Zero buckets would make bucket_of divide by zero; the upper bound keeps table_bytes within
  // int32_t.
  if (bucket_count == 0 || bucket_count > (INT32_MAX - sizeof(Htb)) / sizeof(DllList*)) return nullptr;
  void* mem = mmi_alloc(m, table_bytes(bucket_count));
  if (!mem) return nullptr;
  Htb* t = static_cast<Htb*>(mem);
  *t = Htb{bucket_count, hash, cmp, key, 0, reinterpret_cast<DllList**>(t + 1)};
  for (uint32_t i = 0; i < bucket_count; ++i) t->bucket[i] = nullptr;
  return t;
}

// With 8 buckets, a hash of 21 selects bucket 5.
static DllList** bucket_of(const Htb* t, const void* key) { return &t->bucket[t->hash(key) % t->bucket_count]; }

// Creates the bucket's list on first use and links at its front, so of several elements with equal
// keys htb_find meets the newest first. count grows only once the node is linked.
void htb_insert(Pmm& m, Htb* t, void* elem) {
  if (!t) return;
  DllList** b = bucket_of(t, t->key(elem));
  if (!*b && !(*b = dll_new(m))) return;
  if (dll_insert(m, *b, 0, elem) == 0) ++t->count;
}

void* htb_find(const Htb* t, const void* key) {
  if (!t) return nullptr;
  DllList* l = *bucket_of(t, key);
  return l ? dll_find(l, key, t->cmp) : nullptr;
}

// Matches the pointer itself, not an equal key. The element's key must still hash as it did at
// insertion, or the wrong bucket is searched.
int htb_remove(Pmm& m, Htb* t, void* elem) {
  if (!t) return -1;
  DllList* l = *bucket_of(t, t->key(elem));
  if (!l || dll_remove(m, l, elem) != 0) return -1;
  --t->count;
  return 0;
}

// Frees nodes, list headers and the table, but not the elements, which stay with the caller.
// Buckets never used are null, which dll_free accepts.
void htb_free(Pmm& m, Htb* t) {
  if (!t) return;
  for (uint32_t i = 0; i < t->bucket_count; ++i) dll_free(m, t->bucket[i]);
  mmi_free(m, t, table_bytes(t->bucket_count));
}

DllList* dll_new(Pmm& m) {
  mmi_pool(m, sizeof(DllList), kHeadersPerBlock, kHeadersPerBlock);
  mmi_pool(m, sizeof(DllNode), kNodesPerBlock, kNodesPerBlock);
  auto* l = static_cast<DllList*>(mmi_alloc(m, sizeof(DllList)));
  if (l) *l = DllList{nullptr, nullptr};
  return l;
}

int dll_insert(Pmm& m, DllList* l, int at_end, void* elem) {
  if (!l) return -1;
  auto* n = static_cast<DllNode*>(mmi_alloc(m, sizeof(DllNode)));
  if (!n) return -1;
  if (at_end) {
    *n = DllNode{l->last, nullptr, elem};
    if (l->last)
      l->last->next = n;
    else
      l->first = n;
    l->last = n;
  } else {
    *n = DllNode{nullptr, l->first, elem};
    if (l->first)
      l->first->prev = n;
    else
      l->last = n;
    l->first = n;
  }
  return 0;
}

int dll_remove(Pmm& m, DllList* l, void* elem) {
  if (!l) return -1;
  DllNode* n = l->first;
  while (n && n->elem != elem) n = n->next;
  if (!n) return -1;
  // A node without a predecessor is the first, so the list's own pointer moves instead; likewise
  // at the other end.
  if (n->prev)
    n->prev->next = n->next;
  else
    l->first = n->next;
  if (n->next)
    n->next->prev = n->prev;
  else
    l->last = n->prev;
  mmi_free(m, n, sizeof(DllNode));
  return 0;
}

// A match is a cmp result of exactly 1, with the key passed first; null elements are skipped.
void* dll_find(const DllList* l, const void* key, HtbCmp cmp) {
  if (!l) return nullptr;
  for (const DllNode* n = l->first; n; n = n->next)
    if (n->elem && cmp(key, n->elem) == 1) return n->elem;
  return nullptr;
}

void dll_free(Pmm& m, DllList* l) {
  if (!l) return;
  for (DllNode* n = l->first; n;) {
    // Read before the node is freed, as its link is gone afterwards.
    DllNode* next = n->next;
    mmi_free(m, n, sizeof(DllNode));
    n = next;
  }
  mmi_free(m, l, sizeof(DllList));
}
