// Register names: codes of every operand class, the table's size and order,
// and names that must not resolve.
#include "target/reg.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Checks the register table that reg_initnames builds in a RegNames and reg_codeof searches. Codes
// are compared with fixed values, near misses must give -1, and a walk over the table counts
// distinct entries. Lookups find names only after the build.
TEST(RegCodeof, CodesOfEveryClass) {
  RegNames n;
  reg_initnames(n);
  // Register numbers are doubled, and a pair adds 32 times its second number: R3R4 is 0x4000 + 6 +
  // 4 * 32 = 0x4086. Bits 8 to 15 set the lowest bit: R2.8 is 0x5000 + 4 + 1.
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
  for (const char* name : {"r4", "R16", "RL8", "RH8", "R16R0", "R0.16", "R", "", "R4 ", "USR1", "ien"})
    EXPECT_EQ(reg_codeof(n, name), -1) << '"' << name << '"';
}

TEST(RegInitnames, FiveHundredFiftyOneDistinctNamesAndCodesInTableOrder) {
  RegNames n;
  reg_initnames(n);
  EXPECT_EQ(n.tab->bucket_count, 1021);
  std::set<std::string> names;
  std::set<int32_t> codes;
  std::string first_four, last;
  for (const char* k = tab_first(n.tab.get(), nullptr); k; k = tab_next(n.tab.get(), nullptr)) {
    if (names.size() < 4) first_four += std::string(k) + " ";
    last = k;
    names.insert(k);
    codes.insert(reg_codeof(n, k));
  }
  // 16 word, 16 byte, 256 pair and 256 bit names plus 7 flags make 551. Two names sharing a code
  // would leave the second set smaller.
  EXPECT_EQ(names.size(), 551u);
  EXPECT_EQ(codes.size(), 551u);
  EXPECT_EQ(first_four, "R0 R0R0 R0.0 R0R1 ");
  EXPECT_EQ(last, "IEN");
  reg_initnames(n);  // a second build replaces the first
  EXPECT_EQ(reg_codeof(n, "R1"), 0x1002);
}
