// String-keyed hash table with insertion-order iteration.
#include "support/tab.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/fatal.h"

struct TabNode {
  char* key;       // owned copy: key_length bytes, or the text with its NUL
  void* data;      // the caller's, not owned
  TabNode* chain;  // next node in the same bucket
  TabNode* next;   // insertion order
  TabNode* prev;
};

static constexpr uint16_t kDefaultBuckets = 211;

void* tab_alloc(size_t bytes) {
  // Requests beyond PTRDIFF_MAX can never be satisfied; treat them like any
  // other failure instead of handing them to the allocator.
  void* p = bytes <= static_cast<size_t>(PTRDIFF_MAX) ? std::calloc(1, bytes ? bytes : 1) : nullptr;
  if (!p) throw FatalError(2, FatalError::To::err, "Not enough memory.\n");
  return p;
}

static inline uint16_t hash_text(const void* key) {
  uint32_t h = 0;
  for (const char* s = static_cast<const char*>(key); *s; ++s) {
    int c = static_cast<signed char>(*s);  // characters from 0x80 on count as negative
    h = (16 * h + static_cast<uint32_t>(c)) & 0xFFFF;
    uint32_t g = h & 0xF000;
    if (g) {
      h ^= g >> 12;
      h ^= g;
    }
  }
  return static_cast<uint16_t>(h);
}

uint16_t tab_hashtext(const void* key, int32_t) { return hash_text(key); }

uint16_t tab_hashbinary(const void* key, int32_t key_length) {
  // The first byte of a pair goes high on a little-endian host and low on a
  // big-endian one, so an integer key hashes the same on both.
  constexpr bool little = std::endian::native == std::endian::little;
  const uint8_t* p = static_cast<const uint8_t*>(key);
  uint32_t h = 0;
  int32_t i = 0;
  for (; i + 1 < key_length; i += 2) {
    uint32_t a = p[i], b = p[i + 1];
    h ^= little ? (a << 8 | b) : (b << 8 | a);
  }
  if (i < key_length) h ^= little ? uint32_t{p[i]} << 8 : uint32_t{p[i]};
  return static_cast<uint16_t>(h);
}

static size_t compare_length(const Tab* t, const void* key) {
  if (t->key_length > 0) return static_cast<size_t>(t->key_length);
  return std::strlen(static_cast<const char*>(key)) + 1;
}

// Text keys compare with strcmp: a stored key shorter than the one sought
// ends at its NUL, and reading the full comparison length would run past it.
// Keys are short names: compared in place, without a call.
static bool same_key(const Tab* t, const char* stored, const void* key, size_t len) {
  if (t->key_length > 0) return std::memcmp(stored, key, len) == 0;
  const char* k = static_cast<const char*>(key);
  while (*stored && *stored == *k) ++stored, ++k;
  return *stored == *k;
}

// The link that points at the node holding key, or the empty link that ends
// the key's bucket chain.
static TabNode** find_link(const Tab* t, const void* key, size_t len) {
  // The default text hash is called directly, so it is inlined.
  uint16_t h = t->hash == tab_hashtext ? hash_text(key) : t->hash(key, t->key_length);
  TabNode** link = &t->buckets[h % t->bucket_count];
  while (*link && !same_key(t, (*link)->key, key, len)) link = &(*link)->chain;
  return link;
}

Tab* tab_new(int32_t key_length, uint16_t bucket_count, TabHash hash) {
  Tab* t = static_cast<Tab*>(tab_alloc(sizeof(Tab)));
  t->key_length = key_length;
  t->bucket_count = bucket_count ? bucket_count : kDefaultBuckets;
  t->hash = hash ? hash : key_length > 0 ? tab_hashbinary : tab_hashtext;
  try {
    t->buckets = static_cast<TabNode**>(tab_alloc(sizeof(TabNode*) * t->bucket_count));
  } catch (...) {
    std::free(t);
    throw;
  }
  return t;
}

void tab_insert(Tab* t, const void* key, void* data) {
  size_t len = compare_length(t, key);
  TabNode** link = find_link(t, key, len);
  if (*link) return;
  TabNode* n = static_cast<TabNode*>(tab_alloc(sizeof(TabNode)));
  try {
    n->key = static_cast<char*>(tab_alloc(len));
  } catch (...) {
    std::free(n);
    throw;
  }
  std::memcpy(n->key, key, len);
  n->data = data;
  *link = n;
  n->prev = t->last;
  if (t->last)
    t->last->next = n;
  else
    t->first = n;
  t->last = n;
}

// The comparison length matters to binary keys only: text keys compare up to
// their NUL, so a lookup does not measure them.
static size_t lookup_length(const Tab* t) { return t->key_length > 0 ? static_cast<size_t>(t->key_length) : 0; }

void* tab_lookup(const Tab* t, const void* key) {
  TabNode* n = *find_link(t, key, lookup_length(t));
  return n ? n->data : nullptr;
}

void* tab_remove(Tab* t, const void* key) {
  TabNode** link = find_link(t, key, lookup_length(t));
  TabNode* n = *link;
  if (!n) return nullptr;
  if (t->cursor == n) t->cursor = n->next;
  if (n->prev)
    n->prev->next = n->next;
  else
    t->first = n->next;
  if (n->next)
    n->next->prev = n->prev;
  else
    t->last = n->prev;
  *link = n->chain;
  void* data = n->data;
  std::free(n->key);
  std::free(n);
  return data;
}

const char* tab_first(Tab* t, void** data) {
  t->cursor = t->first;
  return tab_next(t, data);
}

const char* tab_next(Tab* t, void** data) {
  TabNode* n = t->cursor;
  if (!n) {
    if (data) *data = nullptr;
    return nullptr;
  }
  t->cursor = n->next;
  if (data) *data = n->data;
  return n->key;
}

void tab_free(Tab* t) {
  if (!t) return;
  for (TabNode* n = t->first; n;) {
    TabNode* next = n->next;
    std::free(n->key);
    std::free(n);
    n = next;
  }
  std::free(t->buckets);
  std::free(t);
}
