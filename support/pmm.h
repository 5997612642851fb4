// Pool memory: pools of equal-sized elements handed out from large blocks
// and taken back onto per-block free lists, and a size-class allocator
// (mmi_) that serves registered sizes from pools and all others from the heap.
//
// All pools, blocks and size classes belong to one Pmm, which releases them
// when it is destroyed; its error routine is shared by all of its pools.
#pragma once

#include <cstdint>
#include <functional>

// Error codes passed to the error routine.
inline constexpr int kPmmBadElement = 0;  // free element without its check mark, or a misplaced address
inline constexpr int kPmmNoBlock = 1;     // no memory for a new block
inline constexpr int kPmmNoPool = 2;      // no memory for a new pool or size class
inline constexpr int kPmmFull = 3;        // every block full and no growth count
inline constexpr int kPmmNullPool = 4;    // an operation was given no pool

inline constexpr uint32_t kPmmRelease = 1;  // block flag: release when it becomes empty
inline constexpr uint32_t kPmmFixed = 2;    // block flag: fixed-size elements (always set)

// A block header; the element area (total 32-bit words) follows it. A free
// element holds the word index of the next free element (-1 at the end) in
// its first word and the pool's element size as a check mark in its second.
struct alignas(16) PmmBlock {
  PmmBlock* next = nullptr;
  uint32_t flags = 0;
  int32_t total = 0;        // words in the element area
  int32_t allocated = 0;    // words handed out
  int32_t first_free = -1;  // word index of the first free element, -1 when none
  uint32_t* area() { return reinterpret_cast<uint32_t*>(this + 1); }
};

struct Pool {
  int32_t words = 2;           // element size in 32-bit words, at least 2
  int32_t grow = 0;            // elements per additional block
  PmmBlock* blocks = nullptr;  // newest first
  Pool* next_pool = nullptr;   // the owner's list of pools
};

struct MmiClass {
  int32_t size;
  Pool* pool;
  MmiClass* next;
};

inline constexpr int kMmiBuckets = 511;

struct Pmm {
  Pmm() = default;
  Pmm(const Pmm&) = delete;
  Pmm& operator=(const Pmm&) = delete;
  ~Pmm();
  std::function<void(int code)> err;  // may end the run; when it returns, the operation fails
  Pool* pools = nullptr;
  // Size-class registry: the bucket of a size is size % 511, newest first.
  MmiClass* classes[kMmiBuckets] = {};
  bool mmi_ready = false;
  int32_t smallest = INT32_MAX;  // bounds of the sizes handed out so far
  int32_t largest = INT32_MIN;
};

void pmm_seterr(Pmm& m, std::function<void(int code)> routine);
// A pool of elements of elem_bytes (rounded up to words, at least 2 words).
// initial > 0 gives it a first block that stays even when empty.
Pool* pmm_new(Pmm& m, int32_t elem_bytes, int32_t initial, int32_t grow);
inline void* pmm_alloc(Pmm& m, Pool* p);        // null after an error
inline int pmm_free(Pmm& m, Pool* p, void* addr);  // 0 when the address belonged to the pool, else -1
// The whole of pmm_alloc and pmm_free: every check, the search through the
// blocks, growth, release and the error reports.
void* pmm_alloc_slow(Pmm& m, Pool* p);
int pmm_free_slow(Pmm& m, Pool* p, void* addr);
void pmm_grow(Pmm& m, Pool* p, int32_t count);  // raises the growth count
// A new block of count elements of words each, all on its free list in
// address order; null when there is no memory. Released with std::free.
PmmBlock* pmm_block(int32_t count, int32_t words);

int32_t mmi_round(int32_t size);                                    // up to 8 bytes -> 8, else up to a multiple of 4
int mmi_pool(Pmm& m, int32_t size, int32_t initial, int32_t grow);  // -1 for a negative size
Pool* mmi_find(const Pmm& m, int32_t rounded_size);                 // the pool of a size class
void* mmi_alloc(Pmm& m, int32_t size);
int mmi_free(Pmm& m, void* addr, int32_t size);

// The common case inline: the newest block has a sound free element, or
// holds the address and stays in use. Anything else goes the whole way from
// the start, which sees the same state, so errors are reported as before.
inline void* pmm_alloc(Pmm& m, Pool* p) {
  if (p) {
    if (PmmBlock* b = p->blocks) {
      const int32_t ff = b->first_free;
      if (ff >= 0 && ff < b->total && ff % p->words == 0) {
        uint32_t* e = b->area() + ff;
        if (e[1] == static_cast<uint32_t>(p->words)) {
          b->first_free = static_cast<int32_t>(e[0]);
          b->allocated += p->words;
          return e;
        }
      }
    }
  }
  return pmm_alloc_slow(m, p);
}

inline int pmm_free(Pmm& m, Pool* p, void* addr) {
  if (p) {
    if (PmmBlock* b = p->blocks) {
      const auto a = reinterpret_cast<uintptr_t>(addr), start = reinterpret_cast<uintptr_t>(b->area());
      const uintptr_t off = a - start, bytes = static_cast<uintptr_t>(p->words) * 4;
      // In the block, on an element boundary, and not the last element of a
      // block that goes back to the heap when it empties.
      if (a >= start && off < static_cast<uintptr_t>(b->total) * 4 && off % bytes == 0 &&
          (b->allocated != p->words || !(b->flags & kPmmRelease))) {
        auto* e = static_cast<uint32_t*>(addr);
        e[0] = static_cast<uint32_t>(b->first_free);
        e[1] = static_cast<uint32_t>(p->words);
        b->first_free = static_cast<int32_t>(off / 4);
        b->allocated -= p->words;
        return 0;
      }
    }
  }
  return pmm_free_slow(m, p, addr);
}
