// The attribute, block and part tables: the numbers every module written so
// far carries, and the lookups that the writers and the dump tools use.
#include "ieee/ieee_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lists every row of the table, so that adding, removing or renumbering an attribute fails here.
// The numbers are stored in modules, and a changed one would alter the meaning of files that
// already exist.
TEST(IeeeTables, AttributeNumbersKeepTheirValues) {
  const struct {
    IeeeAttr attr;
    uint32_t number;
    IeeePart part;
    uint8_t least, most, asn;
  } cases[] = {
      {IeeeAttr::Auto, 1, IeeePart::Debug, 1, 1, 0},  // first row
      {IeeeAttr::Static, 3, IeeePart::Debug, 0, 0, 1},
      {IeeeAttr::ExtFunc, 4, IeeePart::Debug, 0, 0, 0},
      {IeeeAttr::ExtVar, 5, IeeePart::Debug, 0, 0, 0},
      {IeeeAttr::Line, 7, IeeePart::Debug, 2, 2, 1},
      {IeeeAttr::Global, 8, IeeePart::Debug, 0, 0, 1},
      {IeeeAttr::Register, 10, IeeePart::Debug, 1, 2, 0},
      {IeeeAttr::Based, 12, IeeePart::Debug, 4, 5, 1},
      {IeeeAttr::Constant, 16, IeeePart::Debug, 1, 1, 1},
      {IeeeAttr::Assembler, 19, IeeePart::Debug, 0, 1, 1},
      {IeeeAttr::FormatType, 38, IeeePart::AdExtension, 1, 1, 0},
      {IeeeAttr::CaseSensitivity, 39, IeeePart::AdExtension, 1, 1, 0},
      {IeeeAttr::Host, 53, IeeePart::Environment, 1, 1, 0},
      {IeeeAttr::Tool, 54, IeeePart::Environment, 3, 3, 0},
      {IeeeAttr::MiscVariable, 63, IeeePart::Debug, 2, 2, 0},
      {IeeeAttr::MiscModule, 64, IeeePart::Debug, 2, 2, 0},  // last row
  };
  // With equal sizes and a row found for each distinct number below, no row of the table can go
  // unlisted here.
  ASSERT_EQ(std::size(cases), std::size(kIeeeAttributes));
  for (const auto& c : cases) {
    EXPECT_EQ(ieee_num(c.attr), c.number);
    const IeeeAttrRow* row = ieee_attr_row(c.number);
    // Must stop the test on failure, because the row is dereferenced next.
    ASSERT_NE(row, nullptr) << c.number;
    EXPECT_EQ(row->attr, c.attr);
    EXPECT_EQ(row->part, c.part) << c.number;
    EXPECT_EQ(row->least, c.least) << c.number;
    EXPECT_EQ(row->most, c.most) << c.number;
    EXPECT_EQ(row->asn, c.asn) << c.number;
  }
  // Zero, a gap inside the table, the number after the last row and the largest value: the lookup
  // must answer null for gaps as well as for numbers out of range.
  for (uint32_t none : {0u, 2u, 65u, 0xFFFFFFFFu}) EXPECT_EQ(ieee_attr_row(none), nullptr) << none;
}

// A row is found by attribute and code together. Code 70 exists under 63 but not under 64, code 50
// the other way round, and attribute 7 is in the attribute table yet has no such codes at all.
TEST(IeeeTables, MiscCodesBelongToTheirAttribute) {
  EXPECT_EQ(ieee_misc_row(63, 70)->count, 3u);
  EXPECT_STREQ(ieee_misc_row(63, 70)->meaning, "lifetime range");
  EXPECT_EQ(ieee_misc_row(64, 50)->count, 3u);
  EXPECT_STREQ(ieee_misc_row(64, 50)->meaning, "module information");
  EXPECT_EQ(ieee_misc_row(64, 51)->count, 2u);
  EXPECT_STREQ(ieee_misc_row(64, 51)->meaning, "stack adjustment");
  EXPECT_EQ(ieee_misc_row(64, 70), nullptr);  // a code of the other attribute
  EXPECT_EQ(ieee_misc_row(63, 50), nullptr);
  EXPECT_EQ(ieee_misc_row(7, 50), nullptr);
}

TEST(IeeeTables, BlockTypesAndWhereTheyNest) {
  const struct {
    IeeeBlock block;
    uint32_t type;
    bool at_top, be_number;
    // With 0 the loop makes no check of the enclosing blocks for that row.
    uint32_t parent;  // one block type it may stand in, 0 for none
  } cases[] = {
      {IeeeBlock::Types, 1, true, false, 0},
      {IeeeBlock::HllModule, 3, true, false, 0},
      {IeeeBlock::GlobalProc, 4, false, true, 3},
      {IeeeBlock::Source, 5, true, false, 5},
      {IeeeBlock::LocalProc, 6, false, true, 6},
      {IeeeBlock::AsmModule, 10, true, false, 0},
      {IeeeBlock::SectionRange, 11, false, true, 10},
  };
  ASSERT_EQ(std::size(cases), std::size(kIeeeBlocks));
  for (const auto& c : cases) {
    const IeeeBlockRow* row = ieee_block_row(c.type);
    ASSERT_NE(row, nullptr) << c.type;
    EXPECT_EQ(row->block, c.block);
    EXPECT_EQ(ieee_num(c.block), c.type);
    // The parents field is a bit mask: bit n allows the block inside block type n, and kAtTop is a
    // further bit for standing outside any block.
    EXPECT_EQ((row->parents & kAtTop) != 0, c.at_top) << c.type;
    EXPECT_EQ(row->be_number, c.be_number) << c.type;
    if (c.parent != 0) {
      // The shift binds tighter than the &, so this tests one bit: for block type 4 with parent 3
      // it is bit 3.
      EXPECT_TRUE(row->parents >> c.parent & 1) << c.type;
    }
  }
  // Comparing the whole mask also rules out every other parent and the top level, which the
  // single-bit check above can't do.
  EXPECT_EQ(ieee_block_row(11)->parents, 1u << 10);  // a section range only inside BB10
  // Together with the parents checked above, equal masks mean that global and local procedures may
  // each stand in block types 3 and 6.
  EXPECT_EQ(ieee_block_row(4)->parents, ieee_block_row(6)->parents);
  // Gaps in the numbering (2, 7) and values outside it must give null, not a neighbouring row.
  for (uint32_t none : {0u, 2u, 7u, 12u, 255u}) EXPECT_EQ(ieee_block_row(none), nullptr) << none;
}

TEST(IeeeTables, PartsInAswOrder) {
  const char* texts[] = {"AD extension", "environment", "section", "external",
                         "debug information", "data", "trailer", "module end"};
  // Checked before the loop, which indexes the eight texts up to this count.
  ASSERT_EQ(kIeeePartCount, 8);
  for (int n = 0; n < kIeeePartCount; ++n) {
    EXPECT_STREQ(ieee_part_text(n), texts[n]);
    EXPECT_EQ(kIeeeParts[n].empty_is_zero, n >= 2 && n <= 5) << n;  // ASW2..ASW5 give 0 for an empty part
  }
  EXPECT_EQ(ieee_part_number(IeeePart::AdExtension), 0);
  EXPECT_EQ(ieee_part_number(IeeePart::ModuleEnd), 7);
  // A number just outside either end gives "header" instead of reading past the table.
  EXPECT_STREQ(ieee_part_text(-1), "header");
  EXPECT_STREQ(ieee_part_text(8), "header");
}

}  // namespace
