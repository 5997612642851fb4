// Register numbers of a unit and the local-to-register map of a procedure.
#include "debug/regmap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "debug/run.h"
#include "support/fatal.h"

namespace {

// Checks two linked tables: the numbers given to registers, and a 37-slot hash map from a local's
// frame offset to a register index. reg_setnum and reg_findnum work on the first, reg_addmap and
// reg_getmap on the second, and reg_maplocal joins them by turning a number into an index before
// it adds the offset. Warnings collect in msg, which must stay declared before run because run
// takes it at construction.
struct RegRun {
  std::ostringstream msg;
  Run run{msg};
  RegRun() { tgt_select(run.tgt, 6); }  // 80166: r0..r15
  RegMapState& map() { return run.dbg.regs; }
};

}  // namespace

TEST(RegNumbers, EveryNamedRegisterStartsAtZeroSoNumberZeroIsR0) {
  RegRun r;
  EXPECT_EQ(reg_findnum(r.run.tgt, 0), 0);
  EXPECT_EQ(reg_findnum(r.run.tgt, 5), -1);  // stops at the first unnamed entry (-1)
  reg_maplocal(r.run, -4, 0);
  EXPECT_EQ(reg_getmap(r.map(), -4), 0);
  EXPECT_EQ(r.msg.str(), "");
}

TEST(RegNumbers, TheLowerEntryWinsAndClearingResets) {
  RegRun r;
  reg_setnum(r.run, 9, "r0");  // the first entry of the table
  EXPECT_EQ(reg_findnum(r.run.tgt, 9), 0);
  reg_clrnums(r.run.tgt);
  reg_setnum(r.run, 9, "r7");
  // r7 and r3 now both hold 9, and the lookup gives 3, the lower index, although r3 was set last.
  reg_setnum(r.run, 9, "r3");
  EXPECT_EQ(reg_findnum(r.run.tgt, 9), 3);
  reg_setnum(r.run, 12, "r15");
  EXPECT_EQ(reg_findnum(r.run.tgt, 12), 15);
  reg_clrnums(r.run.tgt);
  EXPECT_EQ(reg_findnum(r.run.tgt, 9), -1);
  EXPECT_EQ(reg_findnum(r.run.tgt, 0), 0);
  EXPECT_EQ(r.run.tgt.reg_number[16], -1);  // unnamed entries keep -1
}

TEST(RegNumbers, UnknownNamesAndNumbersWarn) {
  RegRun r;
  reg_setnum(r.run, 3, "R3");  // names match exactly, case included
  reg_setnum(r.run, 3, "r16");
  // Neither call above gave number 3 to a register, so this finds none, warns and leaves offset 8
  // unmapped.
  reg_maplocal(r.run, 8, 3);
  EXPECT_EQ(reg_getmap(r.map(), 8), -1);
  EXPECT_EQ(r.msg.str(),
            "Warning: unknown register name: R3\n"
            "Warning: unknown register name: r16\n"
            "Warning: cannot map local to register #3\n");
}

TEST(RegMap, FivesAndFortyTwosShareAHomeSlot) {
  RegRun r;
  EXPECT_TRUE(reg_addmap(r.map(), 5, 1));
  // 42 % 37 is 5, where key 5 already sits, so the probe moves on to slot 6.
  EXPECT_TRUE(reg_addmap(r.map(), 42, 2));
  EXPECT_TRUE(r.map().slot[5].used);
  EXPECT_EQ(r.map().slot[6].key, 42);
  EXPECT_EQ(reg_getmap(r.map(), 5), 1);
  EXPECT_EQ(reg_getmap(r.map(), 42), 2);
  EXPECT_EQ(reg_getmap(r.map(), 79), -1);  // same home, probes past both to a free slot
  EXPECT_FALSE(reg_addmap(r.map(), 42, 7));
  EXPECT_EQ(reg_getmap(r.map(), 42), 2);
}

TEST(RegMap, ProbingWrapsFromTheLastSlotToTheFirst) {
  RegRun r;
  EXPECT_TRUE(reg_addmap(r.map(), 36, 1));
  // 73 % 37 is 36, taken by the first key, so the probe wraps round to slot 0.
  EXPECT_TRUE(reg_addmap(r.map(), 73, 2));
  EXPECT_EQ(r.map().slot[0].key, 73);
  EXPECT_EQ(reg_getmap(r.map(), 73), 2);
  // Negative offsets hash as unsigned: -1 is 4294967295, home slot 4294967295 % 37.
  EXPECT_TRUE(reg_addmap(r.map(), -1, 3));
  EXPECT_TRUE(r.map().slot[4294967295u % 37].used);
  EXPECT_EQ(reg_getmap(r.map(), -1), 3);
}

TEST(RegMap, FrameOffsetZeroIsMappedLikeAnyOther) {
  RegRun r;
  reg_maplocal(r.run, 0, 0);
  EXPECT_EQ(reg_getmap(r.map(), 0), 0);
  reg_maplocal(r.run, 0, 0);
  EXPECT_EQ(r.msg.str(), "Warning: register #0 mapped to more than one local\n");
  EXPECT_EQ(reg_getmap(r.map(), 37), -1);  // shares slot 0 with key 0 but is not it
}

TEST(RegMap, SecondBindingOfAnOffsetKeepsTheFirstAndNamesTheIndex) {
  RegRun r;
  reg_setnum(r.run, 4, "r4");
  reg_setnum(r.run, 6, "r6");
  reg_maplocal(r.run, -2, 4);
  // Offset -2 is already bound, so register 6 is refused: the warning names the refused one and
  // the lookup still gives 4.
  reg_maplocal(r.run, -2, 6);
  EXPECT_EQ(reg_getmap(r.map(), -2), 4);
  EXPECT_EQ(r.msg.str(), "Warning: register #6 mapped to more than one local\n");
}

TEST(RegMap, MappingsEndWithTheProcedure) {
  RegRun r;
  reg_maplocal(r.run, 10, 0);
  reg_clrmap(r.map());
  EXPECT_EQ(reg_getmap(r.map(), 10), -1);
  EXPECT_TRUE(reg_addmap(r.map(), 10, 5));
}

TEST(RegMap, ThirtyEighthMappingIsFatal) {
  RegRun r;
  // The keys run 0, 100, 200 up to 3600. As 100 and 37 share no factor, their home slots differ
  // and the 37 keys fill the table exactly.
  for (int k = 0; k < kRegSlots; ++k) ASSERT_TRUE(reg_addmap(r.map(), k * 100, 0));
  for (int k = 0; k < kRegSlots; ++k) EXPECT_EQ(reg_getmap(r.map(), k * 100), 0);
  EXPECT_EQ(reg_getmap(r.map(), 1), -1);  // a full table: 37 probes, then not found
  try {
    reg_addmap(r.map(), 1, 0);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.text(), "Fatal error: register hash table full\n");
    EXPECT_EQ(e.exit_code(), 1);
  }
}
