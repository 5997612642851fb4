// Type tables and type allocation: built-in rows, unit-dependent int sizes,
// derived kinds and sizes, growing tables, bounds of every table read.
#include "debug/typ.h"

#include <gtest/gtest.h>

#include "absform_shared/tgt.h"
#include "tests/debug/dbg_fixture.h"

namespace {

// A base-type record line: record size in the upper 16 bits of the value.
std::string base_line(int desc, int size_bits, const std::string& name) {
  return "sym class=45 desc=" + std::to_string(desc) + " value=" + std::to_string(size_bits << 16) + " name=" + name +
         "\n";
}

struct Unit {
  DbgRun d;
  explicit Unit(std::string_view records, int maus_per_address = 4) : d(records) {
    typ_init(d.run.dbg.typ);
    tgt_setaddrbits(d.run.tgt, maus_per_address * 8);
  }
  TypState& t() { return d.run.dbg.typ; }
  int32_t index_of(uint32_t desc) { return typ_lookup(t(), desc); }
  char kind_of(uint32_t desc) { return static_cast<char>(typ_kind(d.run.dbg.typ, index_of(desc))); }
  int32_t size_of(uint32_t desc) { return typ_size(d.run.dbg.typ, index_of(desc)); }
};

TEST(TypBase, IntFixesItsSizeWithTwoMausPerAddress) {
  Unit u(base_line(1, 16, "int") + base_line(2, 32, "int"), 2);
  typ_base(u.d.run.dbg.typ, u.d.run.tgt, u.d.sym(0), u.d.name(0));
  EXPECT_EQ(u.index_of(1), 16);
  EXPECT_EQ(u.kind_of(1), ' ');
  EXPECT_EQ(u.size_of(1), 16);
  typ_base(u.d.run.dbg.typ, u.d.run.tgt, u.d.sym(1), u.d.name(1));  // fails row 16 (now 16) and row 31: the first 32-bit row
  EXPECT_EQ(u.index_of(2), 256);
  EXPECT_EQ(u.kind_of(2), 'L');
  EXPECT_EQ(u.size_of(2), 32);
}

TEST(TypBase, SixteenBitIntIsDerivedWithFourMausPerAddress) {
  Unit u(base_line(1, 16, "int") + base_line(2, 32, "int") + base_line(3, 16, "unsigned int"), 4);
  typ_base(u.d.run.dbg.typ, u.d.run.tgt, u.d.sym(0), u.d.name(0));
  EXPECT_EQ(u.index_of(1), 256);
  EXPECT_EQ(u.kind_of(1), 'I');
  EXPECT_FALSE(u.t().var_set[0]);
  typ_base(u.d.run.dbg.typ, u.d.run.tgt, u.d.sym(1), u.d.name(1));
  EXPECT_EQ(u.index_of(2), 16);
  EXPECT_EQ(u.size_of(2), 32);
  typ_base(u.d.run.dbg.typ, u.d.run.tgt, u.d.sym(2), u.d.name(2));
  EXPECT_EQ(u.index_of(3), 257);
  EXPECT_EQ(u.kind_of(3), 'H');
}

TEST(TypBase, RowSearchByNameThenBySize) {
  struct Case {
    const char* name;
    int size;
    int32_t index;  // 0: a new derived type
    char kind;
    int32_t size_after;
  };
  const Case cases[] = {
      {"char", 8, 19, ' ', 8},
      {"unsigned short int", 16, 5, 'H', 16},
      {"unsigned", 16, 17, ' ', 16},   // fixes row 17 (2 MAUs per address)
      {"BYTE", 8, 0, 'C', 8},          // alias row: derived, with its own name
      {"real", 64, 0, 'D', 64},        // the second "real" row
      {"signed int", 16, 0, 'I', 16},  // first 16-bit row whose name begins with signed
      {"unsigned long int", 32, 0, 'M', 32},
      {"unsigned x", 8, 0, 'C', 8},
      {"foo", 8, 0, 'B', 8},
      {"foo", 24, 0, 'g', 24},
      {"signed foo", 24, 0, 'g', 24},
      {"foo", 0, 0, '?', 0},
      {"float", 64, 0, 'W', 64},  // name matches, size does not: first 64-bit row
      {"foo", -32768, 0, 'g', -32768},
      {"unsigned int", 32, 18, ' ', 32},  // row 18 fixes its size; the alias row of that name comes later
  };
  for (const Case& c : cases) {
    Unit u(base_line(7, c.size, c.name), 2);
    typ_base(u.d.run.dbg.typ, u.d.run.tgt, u.d.sym(0), u.d.name(0));
    EXPECT_EQ(u.index_of(7), c.index ? c.index : 256) << c.name << " " << c.size;
    EXPECT_EQ(u.kind_of(7), c.kind) << c.name << " " << c.size;
    EXPECT_EQ(u.size_of(7), c.size_after) << c.name << " " << c.size;
  }
  Unit u(base_line(7, 0, "UNKNOWN TYPE"), 2);  // the first row: built-in index 0
  typ_base(u.d.run.dbg.typ, u.d.run.tgt, u.d.sym(0), u.d.name(0));
  EXPECT_EQ(u.index_of(7), 0);
  EXPECT_EQ(u.t().ty_count, 255);
}

TEST(TypDerived, PointerKinds) {
  Unit u("");
  const uint32_t small = 1u << 16, qualified = 1u << 19;
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(38, 1, 0), 'P');
  EXPECT_EQ(u.kind_of(1), 'P');
  EXPECT_EQ(u.size_of(1), 32);  // 4 MAUs of 8 bits
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(38, 2, small), 'P');
  EXPECT_EQ(u.kind_of(2), 'O');
  EXPECT_EQ(u.size_of(2), 16);
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(38, 3, qualified | small), 'P');
  EXPECT_EQ(u.index_of(3), 259);  // the qualifier took 258
  EXPECT_EQ(typ_kind(u.d.run.dbg.typ, 258), 'n');
  EXPECT_EQ(typ_size(u.d.run.dbg.typ, 258), 0);
  EXPECT_EQ(u.kind_of(3), 'O');
}

TEST(TypDerived, SizesByKind) {
  Unit u("");
  typ_compound(u.d.run.dbg.typ, rec(40, 1, 0), rec(18, 0, 48), 'S');
  EXPECT_EQ(u.index_of(1), 256);
  EXPECT_EQ(u.size_of(1), 48);
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(13, 2, 0x00050001), 'T');  // typedef of number 1: its size
  EXPECT_EQ(u.size_of(2), 48);
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(13, 3, 0x0005FFFF), 'f');  // unmapped number: size 0
  EXPECT_EQ(u.size_of(3), 0);
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(44, 4, 0xFFF00001), 's');  // record size, signed
  EXPECT_EQ(u.size_of(4), -16);
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(7, 5, 0x00030000), 'g');
  EXPECT_EQ(u.size_of(5), 3);
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(5, 6, 0x00200001), 'Z');
  EXPECT_EQ(u.size_of(6), 0);
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(37, 1, 0), '(');  // the desc word names the result type: not mapped
  EXPECT_EQ(u.t().ieee_count, 262);
  EXPECT_EQ(typ_kind(u.d.run.dbg.typ, 262), 'x');
  EXPECT_EQ(u.index_of(1), 256);
}

TEST(TypTables, GrowByDoublingAndKeepEntries) {
  Unit u("");
  EXPECT_EQ(u.t().cmap.size(), 1000u);
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(13, 5000, 0), 'T');
  EXPECT_EQ(u.t().cmap.size(), 8000u);
  EXPECT_EQ(u.index_of(5000), 256);
  EXPECT_EQ(u.index_of(4999), 0);
  for (int i = 257; i < 1000; ++i) typ_new(u.t(), 'g', i);
  EXPECT_EQ(u.t().ieee.size(), 1000u);
  EXPECT_EQ(typ_new(u.t(), 'g', 1000), 1000);  // the 745th derived type
  EXPECT_EQ(u.t().ieee.size(), 2000u);
  EXPECT_EQ(typ_size(u.d.run.dbg.typ, 999), 999);
  EXPECT_EQ(typ_size(u.d.run.dbg.typ, 1000), 1000);
}

// The map holds the numbers below its size: the number equal to it (1000 at
// the start of a unit) is the first that makes it grow.
TEST(TypTables, NumberEqualToTheSizeGrowsTheMap) {
  Unit u("");
  ASSERT_EQ(u.t().cmap.size(), 1000u);
  EXPECT_EQ(u.index_of(1000), 0);
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(13, 999, 0), 'T');
  EXPECT_EQ(u.t().cmap.size(), 1000u);
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(13, 1000, 0), 'T');
  EXPECT_EQ(u.index_of(999), 256);
  EXPECT_EQ(u.index_of(1000), 257);
  EXPECT_EQ(u.index_of(1001), 0);
}

TEST(TypTables, ReadsBeyondTheTablesAreZero) {
  Unit u("");
  typ_map(u.t(), 0xFFFF, 300);
  EXPECT_EQ(u.t().cmap.size(), 128000u);
  EXPECT_EQ(u.index_of(0xFFFF), 300);
  EXPECT_EQ(typ_lookup(u.t(), 128000), 0);
  EXPECT_EQ(typ_lookup(u.t(), 0xFFFFFFFF), 0);
  for (int32_t index : {-1, INT32_MIN, 2000, INT32_MAX}) {
    EXPECT_EQ(typ_kind(u.d.run.dbg.typ, index), 0) << index;
    EXPECT_EQ(typ_size(u.d.run.dbg.typ, index), 0) << index;
  }
  DbgRun fresh_run;  // no typ_init yet: empty tables
  DebugPass& fresh = fresh_run.run;
  EXPECT_EQ(typ_index(fresh.dbg.typ, rec(13, 0xFFFF, 0)), 0);
  EXPECT_EQ(typ_kind(fresh.dbg.typ, 16), 0);
}

TEST(TypTables, IndicesAbove32767StayExact) {
  Unit u("");
  for (int i = 0; i < 33000; ++i) typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(13, i % 100, 0), 'T');
  EXPECT_EQ(u.index_of(99), 256 + 32999);
  EXPECT_GT(u.index_of(99), 32767);
}

TEST(TypInit, NextUnitStartsAgainAndKeepsBuiltins) {
  Unit u(base_line(1, 16, "int") + base_line(2, 8, "signed char"), 2);
  typ_base(u.d.run.dbg.typ, u.d.run.tgt, u.d.sym(0), u.d.name(0));
  typ_base(u.d.run.dbg.typ, u.d.run.tgt, u.d.sym(1), u.d.name(1));
  typ_derived(u.d.run.dbg.typ, u.d.run.tgt, rec(13, 3, 0), 'T');
  typ_map(u.t(), 5000, 256);
  typ_init(u.t());
  EXPECT_EQ(u.t().ieee_count, 255);
  EXPECT_EQ(u.t().ty_count, 255);
  EXPECT_EQ(u.index_of(1), 0);
  EXPECT_EQ(u.index_of(5000), 0);  // the whole grown map is emptied
  EXPECT_FALSE(u.t().var_set[0]);
  EXPECT_EQ(typ_kind(u.d.run.dbg.typ, 2), 'B');  // built-in and derived entries stay until overwritten
  EXPECT_EQ(typ_kind(u.d.run.dbg.typ, 256), 'T');
  EXPECT_EQ(typ_new(u.t(), 'P', 32), 256);
}

}  // namespace
