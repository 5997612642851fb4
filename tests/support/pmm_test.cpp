// Pool memory: element sizes, block growth and release, free-list order,
// corruption and error codes, and the size classes of the mmi_ allocator.
#include "support/pmm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

int block_count(const Pool* p) {
  int n = 0;
  for (const PmmBlock* b = p->blocks; b; b = b->next) ++n;
  return n;
}

// A Pmm whose error routine records the codes it is given.
struct Recorder {
  Pmm m;
  std::vector<int> codes;
  Recorder() {
    pmm_seterr(m, [this](int c) { codes.push_back(c); });
  }
};

}  // namespace

TEST(PmmNew, ElementSizeInWords) {
  Pmm m;
  const struct { int32_t bytes, words; } cases[] = {{12, 3}, {5, 2}, {4, 2}, {1, 2}, {0, 2}, {8, 2}, {9, 3}, {56, 14}};
  for (auto c : cases) EXPECT_EQ(pmm_new(m, c.bytes, 0, 1)->words, c.words) << c.bytes;
}

TEST(PmmAlloc, HandsOutInAddressOrderAndReusesTheLastReleasedFirst) {
  Pmm m;
  Pool* p = pmm_new(m, 12, 4, 0);
  auto* a = static_cast<char*>(pmm_alloc(m, p));
  auto* b = static_cast<char*>(pmm_alloc(m, p));
  auto* c = static_cast<char*>(pmm_alloc(m, p));
  EXPECT_EQ(b - a, 12);
  EXPECT_EQ(c - b, 12);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);  // element area is aligned for pointers
  EXPECT_EQ(pmm_free(m, p, b), 0);
  EXPECT_EQ(pmm_alloc(m, p), b);
  EXPECT_EQ(pmm_free(m, p, a), 0);
  EXPECT_EQ(pmm_free(m, p, c), 0);
  EXPECT_EQ(pmm_alloc(m, p), c);  // newest release first
  EXPECT_EQ(pmm_alloc(m, p), a);
  EXPECT_EQ(p->blocks->allocated, 9);
}

TEST(PmmAlloc, GrowthBlockGoesInFrontAndIsReleasedWhenEmptyWhileTheFirstStays) {
  Pmm m;
  Pool* p = pmm_new(m, 8, 10, 10);
  std::vector<void*> first;
  for (int i = 0; i < 10; ++i) first.push_back(pmm_alloc(m, p));
  EXPECT_EQ(block_count(p), 1);
  PmmBlock* initial = p->blocks;
  EXPECT_EQ(initial->flags, kPmmFixed);

  void* eleventh = pmm_alloc(m, p);
  ASSERT_EQ(block_count(p), 2);
  EXPECT_NE(p->blocks, initial);  // the new block is at the front
  EXPECT_EQ(p->blocks->flags, kPmmFixed | kPmmRelease);
  EXPECT_EQ(static_cast<void*>(p->blocks->area()), eleventh);

  EXPECT_EQ(pmm_free(m, p, eleventh), 0);
  EXPECT_EQ(block_count(p), 1);
  EXPECT_EQ(p->blocks, initial);
  for (void* e : first) EXPECT_EQ(pmm_free(m, p, e), 0);
  EXPECT_EQ(block_count(p), 1);  // the first block stays although empty
  EXPECT_EQ(p->blocks->allocated, 0);
}

TEST(PmmAlloc, PoolWithoutInitialBlockGrowsOnFirstUse) {
  Pmm m;
  Pool* p = pmm_new(m, 16, 0, 3);
  EXPECT_EQ(block_count(p), 0);
  void* e = pmm_alloc(m, p);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(block_count(p), 1);
  EXPECT_EQ(pmm_free(m, p, e), 0);
  EXPECT_EQ(block_count(p), 0);  // a growth block goes as soon as it is empty
}

TEST(PmmErrors, FullPoolWithoutGrowthAndMissingPool) {
  Recorder r;
  Pool* p = pmm_new(r.m, 4, 2, 0);
  EXPECT_NE(pmm_alloc(r.m, p), nullptr);
  EXPECT_NE(pmm_alloc(r.m, p), nullptr);
  EXPECT_EQ(pmm_alloc(r.m, p), nullptr);
  EXPECT_EQ(pmm_alloc(r.m, nullptr), nullptr);
  EXPECT_EQ(pmm_free(r.m, nullptr, p), -1);
  pmm_grow(r.m, p, 5);
  EXPECT_NE(pmm_alloc(r.m, p), nullptr);  // growth now allowed
  EXPECT_EQ(r.codes, (std::vector<int>{kPmmFull, kPmmNullPool, kPmmNullPool}));
}

TEST(PmmErrors, GrowOnlyRaisesTheGrowthCount) {
  Pmm m;
  Pool* p = pmm_new(m, 4, 1, 10);
  pmm_grow(m, p, 5);
  EXPECT_EQ(p->grow, 10);
  pmm_grow(m, p, 20);
  EXPECT_EQ(p->grow, 20);
}

TEST(PmmErrors, ForeignAndMisplacedAddressesAreRefused) {
  Recorder r;
  Pool* p = pmm_new(r.m, 12, 4, 0);
  auto* a = static_cast<char*>(pmm_alloc(r.m, p));
  int outside = 0;
  EXPECT_EQ(pmm_free(r.m, p, &outside), -1);  // not the pool's: no error
  EXPECT_TRUE(r.codes.empty());
  EXPECT_EQ(pmm_free(r.m, p, a + 2), -1);  // not a word boundary
  EXPECT_EQ(pmm_free(r.m, p, a + 4), -1);  // word boundary inside an element
  EXPECT_EQ(r.codes, (std::vector<int>{kPmmBadElement, kPmmBadElement}));
  EXPECT_EQ(p->blocks->allocated, 3);  // nothing was released
  EXPECT_EQ(pmm_alloc(r.m, p), a + 12);
}

TEST(PmmErrors, OverwrittenFreeElementIsSkippedForTheNextBlock) {
  Recorder r;
  Pool* p = pmm_new(r.m, 8, 2, 2);
  auto* a = static_cast<uint32_t*>(pmm_alloc(r.m, p));
  a[3] = 0xDEAD;  // the second (free) element loses its check mark
  void* e = pmm_alloc(r.m, p);
  EXPECT_EQ(r.codes, (std::vector<int>{kPmmBadElement}));
  ASSERT_EQ(block_count(p), 2);
  EXPECT_EQ(e, static_cast<void*>(p->blocks->area()));
}

TEST(PmmErrors, ErrorRoutineMayEndTheRun) {
  Pmm m;
  pmm_seterr(m, [](int code) { throw code; });
  Pool* p = pmm_new(m, 4, 1, 0);
  pmm_alloc(m, p);
  EXPECT_THROW(pmm_alloc(m, p), int);
}

TEST(Mmi, SizeRounding) {
  EXPECT_EQ(mmi_round(1), 8);
  EXPECT_EQ(mmi_round(5), 8);
  EXPECT_EQ(mmi_round(8), 8);
  EXPECT_EQ(mmi_round(9), 12);
  EXPECT_EQ(mmi_round(13), 16);
  EXPECT_EQ(mmi_round(16), 16);
}

TEST(Mmi, RequestsOfOneFiveAndEightBytesShareTheEightByteClass) {
  Pmm m;
  EXPECT_EQ(mmi_pool(m, 8, 10, 10), 0);
  Pool* eight = mmi_find(m, 8);
  ASSERT_NE(eight, nullptr);
  void* a = mmi_alloc(m, 1);
  void* b = mmi_alloc(m, 5);
  void* c = mmi_alloc(m, 8);
  EXPECT_EQ(eight->blocks->allocated, 6);  // three 2-word elements
  EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 8);
  EXPECT_EQ(mmi_free(m, b, 5), 0);
  EXPECT_EQ(mmi_free(m, a, 1), 0);
  EXPECT_EQ(mmi_free(m, c, 8), 0);
  EXPECT_EQ(eight->blocks->allocated, 0);
}

TEST(Mmi, ThirteenBytesUseTheSixteenByteClassAndOtherSizesTheHeap) {
  Pmm m;
  EXPECT_EQ(mmi_pool(m, 13, 4, 0), 0);
  EXPECT_EQ(mmi_pool(m, 16, 4, 7), 0);  // the same class: only the growth count rises
  Pool* sixteen = mmi_find(m, 16);
  ASSERT_NE(sixteen, nullptr);
  EXPECT_EQ(sixteen->grow, 7);
  EXPECT_EQ(sixteen->words, 4);
  EXPECT_EQ(mmi_find(m, 13), nullptr);  // classes are kept by rounded size
  void* a = mmi_alloc(m, 13);
  EXPECT_EQ(a, static_cast<void*>(sixteen->blocks->area()));
  void* heap = mmi_alloc(m, 100);  // no class: heap storage
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(sixteen->blocks->allocated, 4);
  EXPECT_EQ(mmi_free(m, heap, 100), 0);
  EXPECT_EQ(mmi_free(m, a, 16), 0);
  EXPECT_EQ(mmi_alloc(m, -1), nullptr);
  EXPECT_EQ(mmi_pool(m, -1, 1, 1), -1);
}

TEST(Mmi, FreeOutsideTheBoundsReleasesNothing) {
  Pmm m;
  EXPECT_EQ(mmi_free(m, &m, 8), -1);  // nothing allocated yet: every size is outside
  void* a = mmi_alloc(m, 20);
  EXPECT_EQ(m.smallest, 20);
  EXPECT_EQ(m.largest, 20);
  int local = 0;
  EXPECT_EQ(mmi_free(m, &local, 8), -1);   // below the bounds
  EXPECT_EQ(mmi_free(m, &local, 24), -1);  // above them
  EXPECT_EQ(mmi_free(m, nullptr, 20), -1);
  EXPECT_EQ(mmi_free(m, a, 0), -1);
  EXPECT_EQ(mmi_free(m, a, 20), 0);
}

TEST(Mmi, MisplacedAddressInsideAPoolBlockNeverReachesTheHeap) {
  Recorder r;
  mmi_pool(r.m, 16, 4, 0);
  auto* a = static_cast<char*>(mmi_alloc(r.m, 16));
  EXPECT_EQ(mmi_free(r.m, a + 4, 16), -1);
  EXPECT_EQ(r.codes, (std::vector<int>{kPmmBadElement}));
  EXPECT_EQ(mmi_free(r.m, a, 16), 0);
}
