// The section table on its own: entries and their defaults, the lookups of
// sections without an entry, the rules of the type and M-value records and
// their warnings, and the fatal errors for records of unknown sections.
#include "ieee/sec.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ieee/out.h"
#include "tests/ieee/model_input.h"
#include "tests/support/fatal_text.h"

namespace {

// Collects the warnings in memory next to the table they concern. The members are initialized in
// declaration order, so msg has to stay above m, which is built from it.
struct Table {
  std::ostringstream msg;
  Messages m{msg};
  SecTable sec;
};

TEST(SecTable, SectionsWithoutAnEntryReadAsZero) {
  SecTable t;
  // The table is still empty here, so even section 0 is past its end; the lookups have to check
  // the range before they index.
  for (uint32_t sn : {0u, 2u, 1000u}) {
    EXPECT_EQ(sec_entry(t, sn), nullptr) << sn;
    EXPECT_EQ(sec_type(t, sn), 0) << sn;
    EXPECT_EQ(sec_mvalue(t, sn), 0) << sn;
    EXPECT_EQ(sec_index(t, sn, 0), 0) << sn;
    EXPECT_EQ(sec_start(t, sn), 0u) << sn;
  }
  // Only section 5 gets an entry, although the table has to reach up to that number.
  sec_new(t, 5, 3, 0x11223344);
  for (uint32_t sn : {0u, 1u, 2u, 4u, 6u}) {  // the table grew past 2..4; they still have no entry
    EXPECT_EQ(sec_entry(t, sn), nullptr) << sn;
    EXPECT_EQ(sec_type(t, sn), 0) << sn;
    // The address is the start of section 5. A lookup that went by address would answer 3 here
    // instead of 0.
    EXPECT_EQ(sec_index(t, sn, 0x11223344), 0) << sn;
  }
}

TEST(SecTable, NewEntryTakesItsIndexAndStartAndIsCodeWithMvalueOne) {
  SecTable t;
  sec_new(t, 2, 1, 0);
  sec_new(t, 65535, 32767, 0xFFFFFFFF);  // the last section number and the largest index
  // An assertion rather than an expectation, because the loop below dereferences the entry.
  ASSERT_NE(sec_entry(t, 65535), nullptr);
  EXPECT_EQ(sec_index(t, 2, 0), 1);
  EXPECT_EQ(sec_start(t, 2), 0u);
  EXPECT_EQ(sec_index(t, 65535, 0), 32767);
  EXPECT_EQ(sec_start(t, 65535), 0xFFFFFFFFu);
  for (uint32_t sn : {2u, 65535u}) {
    EXPECT_EQ(sec_type(t, sn), 1) << sn;
    EXPECT_EQ(sec_mvalue(t, sn), 1) << sn;
    // Type and M-value already read as 1, but the flags stay false: a default is not a given
    // value, so the first record may replace it without a mismatch warning.
    EXPECT_FALSE(sec_entry(t, sn)->type_set);
    EXPECT_FALSE(sec_entry(t, sn)->mvalue_set);
  }
}

TEST(SecTable, IndexIsTheSectionsWhateverTheAddress) {
  SecTable t;
  sec_new(t, 3, 7, 0x1000);
  sec_new(t, 4, 9, 0x2000);
  // The addresses lie below, at and above both starts. 0x2000 is where section 4 starts, yet
  // section 3 still answers 7 for it.
  for (uint32_t addr : {0u, 0xFFFu, 0x1000u, 0x2000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(sec_index(t, 3, addr), 7) << addr;
    EXPECT_EQ(sec_index(t, 4, addr), 9) << addr;
    EXPECT_EQ(sec_index(t, 5, addr), 0) << addr;
  }
}

// Calling sec_new again for a number that has an entry must reset every field, not just index and
// start.
TEST(SecTable, NewEntryForgetsWhatTheOldOneWasGiven) {
  Table x;
  sec_new(x.sec, 2, 1, 0x100);
  sec_settype(x.m, x.sec, rec(2, 3));
  sec_setmvalue(x.m, x.sec, rec(2, 4));
  // The entries are indexed directly by section number. This field is set by hand so that the
  // reset to 0 below has something to clear.
  x.sec.e[2].block_addr = 0x120;
  sec_new(x.sec, 2, 5, 0x200);
  const SecEntry& e = *sec_entry(x.sec, 2);
  EXPECT_EQ(e.type, 1);
  EXPECT_EQ(e.mvalue, 1);
  EXPECT_FALSE(e.type_set);
  EXPECT_FALSE(e.mvalue_set);
  EXPECT_EQ(e.block_addr, 0u);
  EXPECT_EQ(e.index, 5);
  EXPECT_EQ(e.start, 0x200u);
  // Had type_set survived the second sec_new, this type 2 would be compared with the old type 3
  // and warn.
  sec_settype(x.m, x.sec, rec(2, 2));  // no mismatch with the type the old entry had
  EXPECT_EQ(x.msg.str(), "");
}

// A section type record (class 1) makes a section code exactly when the
// whole high byte of its desc word is 0x78; it never warns and never
// overrides a type given by a class-92 record.
TEST(SecSetSecType, CodeOnlyForKind0x78) {
  // 0x78FF shows that the low byte is ignored, 0x0078 that 0x78 counts only in the high byte, and
  // 0xF800 that bit 15 is not masked off before the comparison.
  const std::pair<uint16_t, int> cases[] = {
      {0x7800, 1}, {0x78FF, 1}, {0x0078, 2}, {0x7900, 2}, {0x7700, 2}, {0xF800, 2}, {0x0000, 2}, {0xFFFF, 2},
  };
  for (auto [desc, type] : cases) {
    Table x;
    sec_new(x.sec, 2, 1, 0);
    sec_setsectype(x.sec, rec(2, desc));
    EXPECT_EQ(sec_type(x.sec, 2), type) << std::hex << desc;
    // The flag stays false so that a later class-92 record can replace this type silently.
    EXPECT_FALSE(sec_entry(x.sec, 2)->type_set);
    EXPECT_EQ(x.msg.str(), "");
  }
}

// One record to apply; desc is the word that carries its type, kind or M-value.
struct Step {
  enum Kind { sectype, type, mvalue } kind;
  uint16_t desc;
};

// The expected type and M-value are those after the last step. The warnings are the complete
// message text, so an empty string also demands silence.
struct RuleCase {
  const char* what;
  std::vector<Step> steps;
  int type, mvalue;
  const char* warnings;
};

TEST(SecRecords, TypeAndMvalueRules) {
  using enum Step::Kind;
  // Traced for 0x7800, then types 3 and 1: the class-1 record sets type 1 without marking it as
  // given, type 3 replaces it silently and marks it, and type 1 then differs from 3, which gives
  // one warning and a final type of 1.
  const RuleCase cases[] = {
      {"type record", {{type, 3}}, 3, 1, ""},
      {"same type twice", {{type, 3}, {type, 3}}, 3, 1, ""},
      {"type mismatch: the last wins", {{type, 3}, {type, 2}}, 2, 1, "Warning: section type mismatch for section #7\n"},
      {"type records after a class-1 record", {{sectype, 0x7800}, {type, 2}, {type, 2}}, 2, 1, ""},
      {"class-1 record after a type record", {{type, 2}, {sectype, 0x7800}}, 2, 1, ""},
      {"class-1 records: the last wins", {{sectype, 0x7800}, {sectype, 0x2000}}, 2, 1, ""},
      {"class-1 record, then a type mismatch",
       {{sectype, 0x7800}, {type, 3}, {type, 1}},
       1,
       1,
       "Warning: section type mismatch for section #7\n"},
      {"type 0xFFFF is -1", {{type, 0xFFFF}, {type, 0xFFFF}}, -1, 1, ""},
      {"M-value", {{mvalue, 5}}, 1, 5, ""},
      {"same M-value twice", {{mvalue, 5}, {mvalue, 5}}, 1, 5, ""},
      {"M-value mismatch: the last wins",
       {{mvalue, 5}, {mvalue, 6}},
       1,
       6,
       "Warning: M-value mismatch for section #7\n"},
      {"M-value 0x8000", {{mvalue, 0x8000}, {mvalue, 0x7FFF}}, 1, 0x7FFF, "Warning: M-value mismatch for section #7\n"},
      {"a first M-value 1 is set, not the default",
       {{mvalue, 1}, {mvalue, 2}},
       1,
       2,
       "Warning: M-value mismatch for section #7\n"},
      {"a first type 1 is set, not the default",
       {{type, 1}, {type, 2}},
       2,
       1,
       "Warning: section type mismatch for section #7\n"},
      {"types and M-values apart",
       {{type, 3}, {mvalue, 3}, {mvalue, 4}, {type, 3}},
       3,
       4,
       "Warning: M-value mismatch for section #7\n"},
  };
  for (const RuleCase& c : cases) {
    Table x;
    // The number 7 and the index 1 differ, so a warning that printed the index would fail the
    // comparison.
    sec_new(x.sec, 7, 1, 0);
    for (const Step& s : c.steps) {
      switch (s.kind) {
        // This setter is not handed the Messages object, unlike the other two.
        case sectype: sec_setsectype(x.sec, rec(7, s.desc)); break;
        case type: sec_settype(x.m, x.sec, rec(7, s.desc)); break;
        case mvalue: sec_setmvalue(x.m, x.sec, rec(7, s.desc)); break;
      }
    }
    EXPECT_EQ(sec_type(x.sec, 7), c.type) << c.what;
    EXPECT_EQ(sec_mvalue(x.sec, 7), c.mvalue) << c.what;
    EXPECT_EQ(x.msg.str(), c.warnings) << c.what;
  }
}

TEST(SecRecords, WarningsNameTheSectionNumber) {
  Table x;
  sec_new(x.sec, 65535, 1, 0);
  sec_new(x.sec, 2, 2, 0);
  // The first record of each pair only sets the value; the second one differs and warns. 65535
  // must be printed unsigned, not as -1.
  sec_settype(x.m, x.sec, rec(65535, 2));
  sec_settype(x.m, x.sec, rec(65535, 3));
  sec_setmvalue(x.m, x.sec, rec(2, 2));
  sec_setmvalue(x.m, x.sec, rec(2, 3));
  EXPECT_EQ(x.msg.str(),
            "Warning: section type mismatch for section #65535\n"
            "Warning: M-value mismatch for section #2\n");
}

TEST(SecRecords, RecordOfASectionWithoutAnEntryIsFatal) {
  // 0 and 1 lie below the first entry, 4 in the gap between the two, 6 just past the last one and
  // 65535 far beyond it.
  for (uint32_t sn : {0u, 1u, 4u, 6u, 65535u}) {  // 4 lies inside the grown table
    Table x;
    sec_new(x.sec, 2, 1, 0);
    sec_new(x.sec, 5, 2, 0);
    // fatal_text hands the fatal error back as text, so the same table can go on to the next two
    // setters.
    EXPECT_EQ(fatal_text([&] { sec_setsectype(x.sec, rec(sn, 0x7800)); }),
              "Fatal error: invalid section number in sec_setsectype()\n")
        << sn;
    EXPECT_EQ(fatal_text([&] { sec_settype(x.m, x.sec, rec(sn, 1)); }),
              "Fatal error: invalid section number in sec_settype()\n")
        << sn;
    EXPECT_EQ(fatal_text([&] { sec_setmvalue(x.m, x.sec, rec(sn, 1)); }),
              "Fatal error: invalid section number in sec_setmvalue()\n")
        << sn;
    // The refused records must not have changed the entries that do exist: both still have the
    // default type.
    EXPECT_EQ(sec_type(x.sec, 2), 1);
    EXPECT_EQ(sec_type(x.sec, 5), 1);
  }
}

}  // namespace
