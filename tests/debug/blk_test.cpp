// Block records with back-patched sizes, and section blocks.
#include "debug/blk.h"

#include <gtest/gtest.h>

#include <climits>

#include "ieee/sec.h"
#include "tests/debug/dbg_fixture.h"
#include "tests/support/fatal_text.h"

namespace {

// The size field of the BB record that starts at pos.
uint32_t size_at(const std::string& bytes, size_t pos) {
  // The field follows F8, the block number and the length byte 84, so its four bytes start at pos
  // + 3, high byte first.
  EXPECT_EQ(static_cast<uint8_t>(bytes.at(pos)), 0xF8);
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes.at(pos + 3 + i));
  return v;
}

TEST(BlkModule, EmptyTypeBlockIsTenBytes) {
  DbgRun d("sym class=4 name=m");
  blk_module(d.run.dbg.blk, d.run.w, RecName(d.keep("m")));
  blk_end(d.run.dbg.blk, d.run.w);
  // The size 0A is patched in by blk_end and counts the whole block, from its F8 up to and
  // including the closing F9.
  EXPECT_EQ(d.out(), "F8 01 84 00 00 00 0A 01 6D F9");
  EXPECT_EQ(d.run.dbg.blk.depth, 0u);
}

// Block starts and sizes are 32-bit fields: the ten bytes of this block may
// end at offset 0xFFFFFFFF, not one byte later.
TEST(BlkModule, BlockPastTheLastOffsetIsFatal) {
  // 0xFFFFFFF5 + 10 is 0xFFFFFFFF and still fits 32 bits; from 0xFFFFFFF6 the end would be
  // 0x100000000.
  for (uint64_t start : {0xFFFFFFF5ull, 0xFFFFFFF6ull}) {
    DbgRun d("sym class=4 name=m");
    out_seek(d.run.w.out, start);  // the memory never gets the bytes: nothing flushes them
    const std::string text = fatal_text([&] {
      blk_module(d.run.dbg.blk, d.run.w, RecName(d.keep("m")));
      blk_end(d.run.dbg.blk, d.run.w);
    });
    EXPECT_EQ(text, start == 0xFFFFFFF5 ? "(no fatal error)"
                                        : "Fatal error: module exceeds 4 GiB, the limit of its 32-bit file offsets\n");
  }
}

TEST(BlkModule, NameIsCutAtTheLastDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"main.obj.c", "08 6D 61 69 6E 2E 6F 62 6A"},  // main.obj
      {"main", "04 6D 61 69 6E"},
      {".c", "00"},
  };
  for (auto [name, want] : cases) {
    DbgRun d(std::string("sym class=4 name=") + name);
    blk_module(d.run.dbg.blk, d.run.w, d.name(0));
    // Seven bytes come before the name: F8, the block number, 84 and the four size bytes. The
    // block stays open, so the output ends with the name.
    EXPECT_EQ(d.out_from(7), want) << name;
  }
}

TEST(BlkHllModule, WritesModuleInformation) {
  DbgRun d("sym class=4 name=m.c");
  tgt_setcompiler(d.run.tgt, 3);  // tool number 407
  blk_hll_module(d.run.dbg.blk, d.run.w, d.name(0));
  blk_end(d.run.dbg.blk, d.run.w);
  EXPECT_EQ(d.out(),
            "F8 03 84 00 00 00 22 01 6D "
            "F0 20 00 "
            "F1 CE 20 00 40 32 03 "
            "E2 CE 20 82 01 97 "
            "E2 CE 20 01 "
            "E2 CE 20 04 "
            "F9");
  // The record F0 20 00 took name index 0x20, the same index the F1 and E2 records refer to, and
  // the counter now stands at 32.
  EXPECT_EQ(d.run.w.name_count, 32u);
}

TEST(BlkFunction, GlobalProcedureEndsWithEndAddressMinusOne) {
  DbgRun d(
      "sym class=37 value=0x1000 name=f\n"
      "sym class=8 desc=2");
  blk_function(d.run.dbg.blk, d.run.w, d.sym(0), d.name(0), d.sym(1), 300, 8);
  blk_end_function(d.run.dbg.blk, d.run.w, 0x1234);
  // The size 0x14 covers the end address too: 16 bytes up to the start address, F9, and the three
  // bytes 82 12 33 for 0x1234 - 1.
  EXPECT_EQ(d.out(), "F8 04 84 00 00 00 14 01 66 08 82 01 2C 82 10 00 F9 82 12 33");
}

TEST(BlkFunction, LocalProcedureAndBlockAreBB6) {
  DbgRun d(
      "sym class=37 value=0x1000 name=f\n"
      "sym class=8 desc=0x10\n"
      "sym class=9 value=0x1008 name=blk");
  blk_function(d.run.dbg.blk, d.run.w, d.sym(0), d.name(0), d.sym(1), 256, 0);
  blk_block(d.run.dbg.blk, d.run.w, d.sym(2), d.name(2));
  // Ends pair with starts last in, first out: 0x1010 closes the inner block (20 bytes), 0x1020 the
  // procedure, whose 0x28 bytes are its own 20 plus the inner 20.
  blk_end_function(d.run.dbg.blk, d.run.w, 0x1010);
  blk_end_function(d.run.dbg.blk, d.run.w, 0x1020);
  EXPECT_EQ(d.out(),
            "F8 06 84 00 00 00 28 01 66 00 82 01 00 82 10 00 "
            "F8 06 84 00 00 00 14 03 62 6C 6B 00 00 82 10 08 F9 82 10 0F "
            "F9 82 10 1F");
}

TEST(BlkAsmModule, HasAnEmptyNameAndZero) {
  DbgRun d("sym class=4 name=m.c");
  blk_asm_module(d.run.dbg.blk, d.run.w, d.name(0));
  blk_end(d.run.dbg.blk, d.run.w);
  EXPECT_EQ(d.out(), "F8 0A 84 00 00 00 0C 01 6D 00 00 F9");
}

TEST(BlkOpen, The257thNestedBlockKeepsSizeZero) {
  DbgRun d;
  const RecName unnamed;
  for (int i = 0; i < 257; ++i) blk_module(d.run.dbg.blk, d.run.w, unnamed);  // 8 bytes each
  // The block too deep to be patched must still count in depth. Otherwise its end would close
  // block 255, giving that one 17 bytes instead of 18, and shift every outer size.
  for (int i = 0; i < 257; ++i) blk_end(d.run.dbg.blk, d.run.w);
  // Flushes the sink, so that bytes holds the whole output before the sizes are read from it.
  d.out();
  EXPECT_EQ(d.msg.str(), "Warning: BB<n> blocks nested too deep: blocksize set to 0\n");
  EXPECT_EQ(size_at(d.bytes, 256 * 8), 0u);
  // Block k starts at 8 * k. All 257 starts take 257 * 8 bytes, and its own F9 is number 257 - k
  // after them, so its size is 257 * 8 + 257 - k - 8 * k. For k = 255 that is 18: two starts and
  // two ends.
  for (uint32_t k = 0; k < 256; ++k) ASSERT_EQ(size_at(d.bytes, 8 * k), 257 * 8 + 257 - 9 * k) << k;
  EXPECT_EQ(d.run.dbg.blk.depth, 0u);
}

TEST(BlkClose, WithoutAnOpenBlockWarnsAndPatchesNothing) {
  DbgRun d;
  blk_end(d.run.dbg.blk, d.run.w);
  // The end byte is written even though no block is open, and depth stays 0 instead of wrapping
  // below it.
  EXPECT_EQ(d.out(), "F9");
  EXPECT_EQ(d.msg.str(), "Warning: invalid BB<n> block nesting\n");
  EXPECT_EQ(d.run.dbg.blk.depth, 0u);
}

TEST(BlkEndFunction, AddressExtremesWrapWithoutOverflow) {
  DbgRun d;
  blk_block(d.run.dbg.blk, d.run.w, rec(9, 0, 0xFFFFFFFF), RecName());
  blk_end_function(d.run.dbg.blk, d.run.w, 0);
  // End address 0 minus 1 wraps to 0xFFFFFFFF in unsigned arithmetic.
  EXPECT_EQ(d.out(), "F8 06 84 00 00 00 15 00 00 00 84 FF FF FF FF F9 84 FF FF FF FF");
}

TEST(BlkFunction, FieldExtremes) {
  DbgRun d;
  blk_function(d.run.dbg.blk, d.run.w, rec(37, 0xFFFF, 0x80000000), RecName(), rec(8, 0xFFFF, 0), INT32_MIN, INT32_MIN);
  blk_end_function(d.run.dbg.blk, d.run.w, 0x80000000);
  EXPECT_EQ(d.out(), "F8 04 84 00 00 00 1D 00 84 80 00 00 00 84 80 00 00 00 84 80 00 00 00 F9 84 7F FF FF FF");
}

struct SecBlock : ::testing::Test {
  DbgRun d;
  void rangeblock(const aout::SymRec& s) {  // as the grammar's class-93 action
    // An empty range yields no value, and then no block is written at all.
    if (auto range = sec_rangeblock(d.run.w.sec, s)) blk_section(d.run.dbg.blk, d.run.w, *range);
  }
  void SetUp() override {
    // Sections 2 and 3 are the only ones entered here; SectionWithoutEntryIsFatal relies on 0, 1,
    // 4 and 0xFFFF having no entry.
    sec_new(d.run.w.sec, 2, 1, 0x1000);
    sec_new(d.run.w.sec, 3, 2, 0x2000);
    d.run.w.sec.e[3].type = 2;
  }
};

TEST_F(SecBlock, RangeRunsFromTheBlockAddress) {
  sec_setaddr(d.run.w.sec, rec(92, 0, 0x2000, 3));
  rangeblock(rec(93, 0, 0x2010, 3));
  // Both ranges start at 0x2000, so the lengths after F9 are 0x10 and 0x20, not 0x10 twice.
  rangeblock(rec(93, 0, 0x2020, 3));  // the block address does not move
  EXPECT_EQ(d.out(),
            "F8 0B 84 00 00 00 0F 00 02 02 82 20 00 F9 10 "
            "F8 0B 84 00 00 00 0F 00 02 02 82 20 00 F9 20");
}

TEST_F(SecBlock, NoBlockWhenTheRangeIsEmpty) {
  rangeblock(rec(93, 0, 0, 2));  // block address starts at 0
  EXPECT_EQ(d.out(), "");
}

TEST_F(SecBlock, AddressExtremes) {
  sec_setaddr(d.run.w.sec, rec(92, 0, 0xFFFFFFFF, 2));
  rangeblock(rec(93, 0, 0, 2));
  // The length is the 32-bit difference 0 - 0xFFFFFFFF, which wraps to 1.
  EXPECT_EQ(d.out(), "F8 0B 84 00 00 00 11 00 01 01 84 FF FF FF FF F9 01");
}

TEST_F(SecBlock, SectionWithoutEntryIsFatal) {
  for (uint16_t section : {0, 1, 4, 0xFFFF}) {
    EXPECT_EQ(fatal_text([&] { sec_setaddr(d.run.w.sec, rec(92, 0, 1, section)); }),
              "Fatal error: invalid section number in sec_setaddr()\n");
    EXPECT_EQ(fatal_text([&] { rangeblock(rec(93, 0, 1, section)); }),
              "Fatal error: invalid section number in sec_rangeblock()\n");
  }
  // The fatal error comes before blk_section is reached, so no partial block is left in the
  // output.
  EXPECT_EQ(d.out(), "");
}

}  // namespace
