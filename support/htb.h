// Hash tables over caller-owned elements, one doubly linked ordered list per
// bucket. The caller supplies the hash, key and comparison routines; all
// storage of tables, lists and nodes comes from the size-class allocator.
#pragma once

#include <cstdint>

#include "support/pmm.h"

using HtbHash = uint32_t (*)(const void* key);
using HtbCmp = int (*)(const void* key, const void* elem);  // 1 when elem has this key
using HtbKey = const void* (*)(const void* elem);

struct DllNode {
  DllNode* prev;
  DllNode* next;
  void* elem;  // the caller's; null marks a removed element
};

struct DllList {
  DllNode* first;
  DllNode* last;
};

struct Htb {
  uint32_t bucket_count;
  HtbHash hash;
  HtbCmp cmp;
  HtbKey key;
  uint32_t count;
  DllList** bucket;  // bucket_count lists, null until an element lands there
};

// Null when no memory is left or the bucket count is 0.
Htb* htb_new(Pmm& m, uint32_t bucket_count, HtbHash hash, HtbCmp cmp, HtbKey key);
void htb_insert(Pmm& m, Htb* t, void* elem);    // at the front of its bucket's list
void* htb_find(const Htb* t, const void* key);  // the most recently inserted match
int htb_remove(Pmm& m, Htb* t, void* elem);     // 0 when found and unlinked, else -1
void htb_free(Pmm& m, Htb* t);                  // the table and its lists; not the elements

DllList* dll_new(Pmm& m);
int dll_insert(Pmm& m, DllList* l, int at_end, void* elem);  // 0, or -1 without memory
int dll_remove(Pmm& m, DllList* l, void* elem);              // the first node holding elem
void* dll_find(const DllList* l, const void* key, HtbCmp cmp);
void dll_free(Pmm& m, DllList* l);  // the list and its nodes
