// Pool memory and the size-class allocator.
#include "support/pmm.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

static void report(Pmm& m, int code) {
  if (m.err) m.err(code);
}

void pmm_seterr(Pmm& m, std::function<void(int code)> routine) { m.err = std::move(routine); }

PmmBlock* pmm_block(int32_t count, int32_t words) {
  if (count <= 0 || words < 2) return nullptr;
  int64_t total = int64_t{count} * words;
  if (total > INT32_MAX - 1) return nullptr;  // word indices must stay 32-bit
  void* mem = std::malloc(sizeof(PmmBlock) + static_cast<size_t>(total) * 4);
  if (!mem) return nullptr;
  PmmBlock* b = new (mem) PmmBlock;
  b->flags = kPmmFixed;
  b->total = static_cast<int32_t>(total);
  b->first_free = 0;
  uint32_t* a = b->area();
  for (int32_t k = 0; k < count; ++k) {
    uint32_t* e = a + int64_t{k} * words;
    e[0] = k + 1 < count ? static_cast<uint32_t>((k + 1) * words) : UINT32_MAX;  // -1 ends the list
    e[1] = static_cast<uint32_t>(words);
  }
  return b;
}

static void free_blocks(PmmBlock* b) {
  while (b) {
    PmmBlock* next = b->next;
    b->~PmmBlock();
    std::free(b);
    b = next;
  }
}

Pool* pmm_new(Pmm& m, int32_t elem_bytes, int32_t initial, int32_t grow) {
  int32_t words = elem_bytes > 8 ? static_cast<int32_t>((int64_t{elem_bytes} + 3) / 4) : 2;
  void* mem = std::malloc(sizeof(Pool));
  if (!mem) {
    report(m, kPmmNoPool);
    return nullptr;
  }
  Pool* p = new (mem) Pool;
  p->words = words;
  p->grow = grow > 0 ? grow : 0;
  if (initial > 0) {
    p->blocks = pmm_block(initial, words);  // release flag clear: the first block stays
    if (!p->blocks) {
      std::free(p);
      report(m, kPmmNoBlock);
      return nullptr;
    }
  }
  p->next_pool = m.pools;
  m.pools = p;
  return p;
}

void pmm_grow(Pmm& m, Pool* p, int32_t count) {
  if (!p) return report(m, kPmmNullPool);
  if (count > p->grow) p->grow = count;
}

void* pmm_alloc_slow(Pmm& m, Pool* p) {
  if (!p) {
    report(m, kPmmNullPool);
    return nullptr;
  }
  for (;;) {
    for (PmmBlock* b = p->blocks; b; b = b->next) {
      int32_t ff = b->first_free;
      if (ff < 0 || ff >= b->total) continue;
      uint32_t* e = b->area() + ff;
      // A free element sits on an element boundary and carries the check
      // mark; anything else means the free list was overwritten.
      if (ff % p->words != 0 || e[1] != static_cast<uint32_t>(p->words)) {
        report(m, kPmmBadElement);
        continue;
      }
      b->first_free = static_cast<int32_t>(e[0]);
      b->allocated += p->words;
      return e;
    }
    if (p->grow <= 0) {
      report(m, kPmmFull);
      return nullptr;
    }
    PmmBlock* b = pmm_block(p->grow, p->words);
    if (!b) {
      report(m, kPmmNoBlock);
      return nullptr;
    }
    b->flags |= kPmmRelease;
    b->next = p->blocks;
    p->blocks = b;
  }
}

// The block whose element area holds addr, with its link in the chain.
static PmmBlock** block_of(Pool* p, const void* addr) {
  auto a = reinterpret_cast<uintptr_t>(addr);
  for (PmmBlock** link = &p->blocks; *link; link = &(*link)->next) {
    auto start = reinterpret_cast<uintptr_t>((*link)->area());
    if (a >= start && a < start + static_cast<uintptr_t>((*link)->total) * 4) return link;
  }
  return nullptr;
}

// 1: released into the pool; 0: not the pool's; -1: inside a block but not on
// an element boundary (reported as error 0).
static int release(Pmm& m, Pool* p, void* addr) {
  PmmBlock** link = block_of(p, addr);
  if (!link) return 0;
  PmmBlock* b = *link;
  uintptr_t off = reinterpret_cast<uintptr_t>(addr) - reinterpret_cast<uintptr_t>(b->area());
  // Only an element's first word may come back: any other word index would
  // put the middle of a live element on the free list.
  if (off % (static_cast<uintptr_t>(p->words) * 4) != 0) {
    report(m, kPmmBadElement);
    return -1;
  }
  auto* e = static_cast<uint32_t*>(addr);
  e[0] = static_cast<uint32_t>(b->first_free);
  e[1] = static_cast<uint32_t>(p->words);
  b->first_free = static_cast<int32_t>(off / 4);
  b->allocated -= p->words;
  if (b->allocated == 0 && (b->flags & kPmmRelease)) {
    *link = b->next;
    b->~PmmBlock();
    std::free(b);
  }
  return 1;
}

int pmm_free_slow(Pmm& m, Pool* p, void* addr) {
  if (!p) {
    report(m, kPmmNullPool);
    return -1;
  }
  return release(m, p, addr) == 1 ? 0 : -1;
}

Pmm::~Pmm() {
  for (int i = 0; i < kMmiBuckets; ++i) {
    for (MmiClass* c = classes[i]; c;) {
      MmiClass* next = c->next;
      std::free(c);
      c = next;
    }
  }
  for (Pool* p = pools; p;) {
    Pool* next = p->next_pool;
    free_blocks(p->blocks);
    p->~Pool();
    std::free(p);
    p = next;
  }
}

int32_t mmi_round(int32_t size) {
  if (size <= 8) return 8;
  int64_t r = (int64_t{size} + 3) & ~int64_t{3};
  return r > INT32_MAX ? INT32_MAX & ~3 : static_cast<int32_t>(r);
}

static MmiClass** class_link(MmiClass* const* bucket_array, int32_t rounded) {
  auto** link = const_cast<MmiClass**>(&bucket_array[rounded % kMmiBuckets]);
  while (*link && (*link)->size != rounded) link = &(*link)->next;
  return link;
}

Pool* mmi_find(const Pmm& m, int32_t rounded) {
  if (!m.mmi_ready || rounded < 0) return nullptr;
  MmiClass* c = *class_link(m.classes, rounded);
  return c ? c->pool : nullptr;
}

int mmi_pool(Pmm& m, int32_t size, int32_t initial, int32_t grow) {
  if (size < 0) return -1;
  m.mmi_ready = true;  // the buckets start cleared
  int32_t rounded = mmi_round(size);
  MmiClass** link = class_link(m.classes, rounded);
  if (*link) {
    pmm_grow(m, (*link)->pool, grow);
    return 0;
  }
  Pool* p = pmm_new(m, rounded, initial, grow);
  if (!p) return -1;
  auto* c = static_cast<MmiClass*>(std::malloc(sizeof(MmiClass)));
  if (!c) {
    report(m, kPmmNoPool);
    return -1;  // the pool stays on the owner's list and goes with it
  }
  int32_t bucket = rounded % kMmiBuckets;
  *c = MmiClass{rounded, p, m.classes[bucket]};
  m.classes[bucket] = c;
  return 0;
}

void* mmi_alloc(Pmm& m, int32_t size) {
  if (size < 0) return nullptr;
  int32_t rounded = mmi_round(size);
  Pool* p = mmi_find(m, rounded);
  void* a = p ? pmm_alloc(m, p) : std::malloc(static_cast<size_t>(rounded));
  if (rounded < m.smallest) m.smallest = rounded;
  if (rounded > m.largest) m.largest = rounded;
  return a;
}

int mmi_free(Pmm& m, void* addr, int32_t size) {
  if (!addr || size <= 0) return -1;
  int32_t rounded = mmi_round(size);
  if (rounded < m.smallest || rounded > m.largest) return -1;
  if (Pool* p = mmi_find(m, rounded)) {
    int r = release(m, p, addr);
    if (r == 1) return 0;
    if (r < 0) return -1;  // inside a pool block: never hand it to the heap
  }
  std::free(addr);
  return 0;
}
