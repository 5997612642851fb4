// A string-keyed hash table: text keys or binary keys of a fixed length,
// mapped to caller-owned data. The table owns copies of its keys and keeps
// every entry on an insertion-order list, so iteration follows the order of
// entry whatever the hash. Its allocations never come back empty: running
// out of memory ends the run with exit code 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

using TabHash = uint16_t (*)(const void* key, int32_t key_length);

struct TabNode;

struct Tab {
  int32_t key_length = 0;  // > 0: binary keys of this many bytes; <= 0: NUL-terminated texts
  uint16_t bucket_count = 0;
  TabHash hash = nullptr;
  TabNode** buckets = nullptr;
  TabNode* first = nullptr;  // insertion order
  TabNode* last = nullptr;
  TabNode* cursor = nullptr;  // next node of the running iteration
};

// Default hashes: texts (shift-and-fold over signed characters) and binary
// keys (byte pairs XORed, so a 32-bit integer hashes alike on both byte orders).
uint16_t tab_hashtext(const void* key, int32_t key_length);
uint16_t tab_hashbinary(const void* key, int32_t key_length);

// bucket_count 0 gives 211 buckets; hash null picks the default for the key kind.
Tab* tab_new(int32_t key_length, uint16_t bucket_count, TabHash hash);
void tab_insert(Tab* t, const void* key, void* data);  // an existing key keeps its data
void* tab_lookup(const Tab* t, const void* key);
void* tab_remove(Tab* t, const void* key);
// Iteration in insertion order: the table's own key copy, or null at the end
// (data then null too). Removing the entry about to be returned is allowed.
const char* tab_first(Tab* t, void** data);
const char* tab_next(Tab* t, void** data);
void tab_free(Tab* t);  // the data are not released
// Zero-filled memory; when there is none, FatalError(2, err, "Not enough memory.\n").
void* tab_alloc(size_t bytes);

struct TabDeleter {
  void operator()(Tab* t) const { tab_free(t); }
};
using TabPtr = std::unique_ptr<Tab, TabDeleter>;
