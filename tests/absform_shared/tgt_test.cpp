// Target settings: processor rows, compiler kinds, address widths, MAUs.
#include "absform_shared/tgt.h"

#include <iostream>

#include "ieee/out.h"

#include <gtest/gtest.h>

#include "support/fatal.h"

// A second tgt_select changes nothing once a processor is set. An unknown code is stored as given,
// but it gets the name "unknown" and no registers, so its numbers stay -1.
TEST(TgtSelect, FirstSelectionWinsAndUnknownCodesKeepTheirCode) {
  TgtState t;
  tgt_select(t, 3);
  tgt_select(t, 6);
  EXPECT_EQ(t.code, 3);
  EXPECT_STREQ(t.name, "68000");

  TgtState u;
  tgt_select(u, 9);
  EXPECT_EQ(u.code, 9);
  EXPECT_STREQ(u.name, "unknown");
  EXPECT_EQ(u.reg_name[0], nullptr);
  EXPECT_EQ(u.reg_number[0], -1);
}

// The first and the last row of the processor table, and a code between.
TEST(TgtSelect, ProcessorRows) {
  const struct {
    int code;
    const char* name;
    int maus_per_address;
  } rows[] = {{1, "8051", 2}, {4, "Z80", 2}, {6, "80166", 4}, {5, "unknown", 2}, {0, "unknown", 2}};
  for (const auto& row : rows) {
    // Each row needs a fresh state, because a later selection on the same one would be ignored.
    TgtState t;
    tgt_select(t, row.code);
    EXPECT_STREQ(t.name, row.name) << row.code;
    EXPECT_EQ(t.bits_per_mau, 8) << row.code;
    EXPECT_EQ(t.maus_per_address, row.maus_per_address) << row.code;
    EXPECT_STREQ(t.reg_name[0], row.code == 6 ? "r0" : nullptr) << row.code;
  }
}

TEST(TgtSelect, The80166LoadsSixteenRegisters) {
  TgtState t;
  tgt_select(t, 6);
  EXPECT_EQ(t.maus_per_address, 4);
  EXPECT_EQ(t.bytes_per_mau, 1);
  EXPECT_STREQ(t.reg_name[15], "r15");
  // A named entry starts at number 0 and an unnamed one at -1; register lookups rely on this
  // difference to find the end of the names.
  EXPECT_EQ(t.reg_number[15], 0);
  EXPECT_EQ(t.reg_name[16], nullptr);
  EXPECT_EQ(t.reg_number[36], -1);
}

TEST(TgtSetcompiler, ToolNumberAndFlag) {
  TgtState t;
  tgt_select(t, 6);
  const struct {
    int kind;
    uint32_t tool;
    bool flag;
  } cases[] = {{0, 0, false}, {1, 408, false}, {2, 0, false}, {3, 407, true}, {7, 0, true}};
  // All kinds run on one state, so each call must overwrite both fields: kind 2 after kind 1 has
  // to bring the tool number back from 408 to 0.
  for (auto c : cases) {
    tgt_setcompiler(t, c.kind);
    EXPECT_EQ(t.tool_number, c.tool) << c.kind;
    EXPECT_EQ(t.compiler_flag, c.flag) << c.kind;
  }
}

// The width in bits is divided by the 8 bits of a MAU: 24 gives 3 and 32 gives 4. A rejected width
// throws before the stored one changes, so 4 remains.
TEST(TgtSetaddrbits, WidthInMausAndWidthsThatWouldMoveBytesAreFatal) {
  TgtState t;
  tgt_select(t, 6);
  tgt_setaddrbits(t, 24);
  EXPECT_EQ(t.maus_per_address, 3);
  tgt_setaddrbits(t, 32);
  EXPECT_EQ(t.maus_per_address, 4);
  EXPECT_THROW(tgt_setaddrbits(t, 1024), FatalError);
  EXPECT_THROW(tgt_setaddrbits(t, -8), FatalError);
  EXPECT_EQ(t.maus_per_address, 4);
}

TEST(TgtInit, VersionHostValueAndMaus) {
  TgtState t;
  tgt_select(t, 6);
  // The text splits at the dot into 2 and 13, and text without a number gives version 0. With -1,
  // atn53 becomes 2, while 7 is taken as it is.
  tgt_init(t, -1, "2.13");
  EXPECT_EQ(t.version, 2);
  EXPECT_EQ(t.revision, 13);
  EXPECT_EQ(t.atn53, 2);
  tgt_init(t, 7, "x");
  EXPECT_EQ(t.version, 0);
  EXPECT_EQ(t.atn53, 7);
  Messages m{std::cout};
  aout::LoadFile hd;
  EXPECT_EQ((ModuleWriter{m, t, hd}.maus(-8)), -8);  // the module writer's conversion over these settings
}
