// Registers: codes of every operand class, the table's size and order, and
// names that must not resolve; the register numbers of a unit and the
// local-to-register map of a procedure.
#include "absform_shared/reg.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "support/fatal.h"
#include "absform_shared/msg.h"
#include "absform_shared/tgt.h"

namespace {

// m writes into msg, so msg must be declared, and thus constructed, before it.
struct RegRun {
  std::ostringstream msg;
  Messages m{msg};
  TgtState tgt;
  RegMapState regs;
  RegRun() { tgt_select(tgt, 6); }  // 80166: r0..r15
  RegMapState& map() { return regs; }
};

}  // namespace

// Codes follow a rule per class. R15 is 0x1000 + 2*15 = 0x101E; RL and RH step by 2 as well. A
// pair adds twice the first index and 32 times the second, so R3R4 is 0x4000 + 6 + 128 = 0x4086
// and the order matters. A bit adds twice the register, 32 times the bit modulo 8, and 1 from bit
// 8 up: R15.15 is 0x5000 + 30 + 224 + 1 = 0x50FF.
TEST(RegCodeof, CodesOfEveryClass) {
  RegNames n;
  reg_initnames(n);
  const struct {
    const char* name;
    int32_t code;
  } cases[] = {
      {"R0", 0x1000},     {"R15", 0x101E},  {"RL0", 0x2000},  {"RL7", 0x200E},    {"RH0", 0x3001},  {"RH7", 0x300F},
      {"R3R4", 0x4086},   {"R4R3", 0x4068}, {"R0R0", 0x4000}, {"R15R15", 0x41FE}, {"R2.0", 0x5004}, {"R2.8", 0x5005},
      {"R15.15", 0x50FF}, {"R0.7", 0x50E0}, {"N", 0x7110},    {"C", 0x7310},      {"V", 0x7510},    {"Z", 0x7710},
      {"E", 0x7910},      {"USR0", 0x7D10}, {"IEN", 0x7711},
  };
  for (const auto& c : cases) EXPECT_EQ(reg_codeof(n, c.name), c.code) << c.name;
}

TEST(RegCodeof, UnknownNamesGiveMinusOne) {
  RegNames n;
  EXPECT_EQ(reg_codeof(n, "R0"), -1);  // not built yet
  reg_initnames(n);
  // Near misses: wrong case, an index one past its range, a cut-off or empty name, and a trailing
  // blank, which is not trimmed.
  for (const char* name : {"r4", "R16", "RL8", "RH8", "R16R0", "R0.16", "R", "", "R4 ", "USR1", "ien"})
    EXPECT_EQ(reg_codeof(n, name), -1) << '"' << name << '"';
}

// 551 is 16 word registers, 16 byte halves, 256 pairs, 256 bits and 7 flags. The sets drop
// repeats, so a shared name or code would make a count fall short.
TEST(RegInitnames, FiveHundredFiftyOneDistinctNamesAndCodesInTableOrder) {
  RegNames n;
  reg_initnames(n);
  EXPECT_EQ(n.tab->bucket_count, 1021);
  std::set<std::string> names;
  std::set<int32_t> codes;
  std::string first_four, last;
  // The loop passes no position to tab_next, so the reg_codeof call in the body must not disturb
  // the walk.
  for (const char* k = tab_first(n.tab.get(), nullptr); k; k = tab_next(n.tab.get(), nullptr)) {
    if (names.size() < 4) first_four += std::string(k) + " ";
    last = k;
    names.insert(k);
    codes.insert(reg_codeof(n, k));
  }
  EXPECT_EQ(names.size(), 551u);
  EXPECT_EQ(codes.size(), 551u);
  EXPECT_EQ(first_four, "R0 R0R0 R0.0 R0R1 ");
  EXPECT_EQ(last, "IEN");
  reg_initnames(n);  // a second build replaces the first
  EXPECT_EQ(reg_codeof(n, "R1"), 0x1002);
}

TEST(RegNumbers, EveryNamedRegisterStartsAtZeroSoNumberZeroIsR0) {
  RegRun r;
  EXPECT_EQ(reg_findnum(r.tgt, 0), 0);
  EXPECT_EQ(reg_findnum(r.tgt, 5), -1);  // stops at the first unnamed entry (-1)
  // No reg_setnum is needed first: number 0 already finds entry 0, and the map stores that entry
  // for offset -4.
  reg_maplocal(r.m, r.tgt, r.map(), -4, 0);
  EXPECT_EQ(reg_getmap(r.map(), -4), 0);
  EXPECT_EQ(r.msg.str(), "");
}

TEST(RegNumbers, TheLowerEntryWinsAndClearingResets) {
  RegRun r;
  reg_setnum(r.m, r.tgt, 9, "r0");  // the first entry of the table
  EXPECT_EQ(reg_findnum(r.tgt, 9), 0);
  reg_clrnums(r.tgt);
  reg_setnum(r.m, r.tgt, 9, "r7");
  // Now entries 7 and 3 both hold number 9; the lookup gives 3 although r7 was set first.
  reg_setnum(r.m, r.tgt, 9, "r3");
  EXPECT_EQ(reg_findnum(r.tgt, 9), 3);
  reg_setnum(r.m, r.tgt, 12, "r15");
  EXPECT_EQ(reg_findnum(r.tgt, 12), 15);
  reg_clrnums(r.tgt);
  EXPECT_EQ(reg_findnum(r.tgt, 9), -1);
  EXPECT_EQ(reg_findnum(r.tgt, 0), 0);
  EXPECT_EQ(r.tgt.reg_number[16], -1);  // unnamed entries keep -1
}

TEST(RegNumbers, UnknownNamesAndNumbersWarn) {
  RegRun r;
  reg_setnum(r.m, r.tgt, 3, "R3");  // names match exactly, case included
  reg_setnum(r.m, r.tgt, 3, "r16");
  // Both failed calls left number 3 unassigned, so this one warns too and stores no mapping.
  reg_maplocal(r.m, r.tgt, r.map(), 8, 3);
  EXPECT_EQ(reg_getmap(r.map(), 8), -1);
  EXPECT_EQ(r.msg.str(),
            "Warning: unknown register name: R3\n"
            "Warning: unknown register name: r16\n"
            "Warning: cannot map local to register #3\n");
}

// The home slot is the key modulo 37: 5, 42 and 79 all give 5. Key 42 finds slot 5 taken and lands
// in slot 6. Adding a key again returns false and keeps its old value.
TEST(RegMap, FivesAndFortyTwosShareAHomeSlot) {
  RegRun r;
  EXPECT_TRUE(reg_addmap(r.map(), 5, 1));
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
  // 73 % 37 is 36, already taken by key 36, so the probe goes on at slot 0.
  EXPECT_TRUE(reg_addmap(r.map(), 73, 2));
  EXPECT_EQ(r.map().slot[0].key, 73);
  EXPECT_EQ(reg_getmap(r.map(), 73), 2);
  // Negative offsets hash as unsigned: -1 is 4294967295, home slot 4294967295 % 37.
  EXPECT_TRUE(reg_addmap(r.map(), -1, 3));
  // The remainder is 6. A signed -1 % 37 would be -1, an index outside the table.
  EXPECT_TRUE(r.map().slot[4294967295u % 37].used);
  EXPECT_EQ(reg_getmap(r.map(), -1), 3);
}

TEST(RegMap, FrameOffsetZeroIsMappedLikeAnyOther) {
  RegRun r;
  reg_maplocal(r.m, r.tgt, r.map(), 0, 0);
  EXPECT_EQ(reg_getmap(r.map(), 0), 0);
  // Binding an offset again warns even when the register is the same.
  reg_maplocal(r.m, r.tgt, r.map(), 0, 0);
  EXPECT_EQ(r.msg.str(), "Warning: register #0 mapped to more than one local\n");
  EXPECT_EQ(reg_getmap(r.map(), 37), -1);  // shares slot 0 with key 0 but is not it
}

// The warning names the rejected register, 6, while the map still holds 4.
TEST(RegMap, SecondBindingOfAnOffsetKeepsTheFirstAndNamesTheIndex) {
  RegRun r;
  reg_setnum(r.m, r.tgt, 4, "r4");
  reg_setnum(r.m, r.tgt, 6, "r6");
  reg_maplocal(r.m, r.tgt, r.map(), -2, 4);
  reg_maplocal(r.m, r.tgt, r.map(), -2, 6);
  EXPECT_EQ(reg_getmap(r.map(), -2), 4);
  EXPECT_EQ(r.msg.str(), "Warning: register #6 mapped to more than one local\n");
}

TEST(RegMap, MappingsEndWithTheProcedure) {
  RegRun r;
  reg_maplocal(r.m, r.tgt, r.map(), 10, 0);
  reg_clrmap(r.map());
  EXPECT_EQ(reg_getmap(r.map(), 10), -1);
  // A true result shows that the key is really gone; a leftover entry would make this a refused
  // duplicate.
  EXPECT_TRUE(reg_addmap(r.map(), 10, 5));
}

TEST(RegMap, ThirtyEighthMappingIsFatal) {
  RegRun r;
  // 100 and 37 share no factor, so these keys have 37 different home slots and fill the table
  // without a collision.
  for (int k = 0; k < kRegSlots; ++k) ASSERT_TRUE(reg_addmap(r.map(), k * 100, 0));
  for (int k = 0; k < kRegSlots; ++k) EXPECT_EQ(reg_getmap(r.map(), k * 100), 0);
  EXPECT_EQ(reg_getmap(r.map(), 1), -1);  // a full table: 37 probes, then not found
  try {
    // Key 1 is new and finds no free slot, which ends in a FatalError instead of a false result.
    reg_addmap(r.map(), 1, 0);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.text(), "Fatal error: register hash table full\n");
    EXPECT_EQ(e.exit_code(), 1);
  }
}
