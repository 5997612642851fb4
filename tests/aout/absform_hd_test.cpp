// absform's reader of the load file on its own: the header and what it sets
// in the target, the section records and their own records, names, range
// records, the end check and the exact fatal errors.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "tests/aout/hd_fixture.h"
#include "tests/support/fatal_text.h"
#include "tests/support/temp_file.h"

namespace {

const std::string kInvalid = "Fatal error: input is not a valid a.out load-file\n";

TEST(HdOpen, HeaderSetsTheTargetsByteOrderAndBit10) {
  struct Case {
    uint16_t magic, flags;
    char order;
    uint32_t flag10;
  };
  const Case cases[] = {
      {0x0001, 0x0000, 'L', 0}, {0x0201, 0x0001, 'M', 0}, {0x0401, 0x0002, 'M', 0x400}, {0x0601, 0xFFFC, 'L', 0x400}};
  for (const Case& c : cases) {
    Reader in(AoutBuilder()
                  .magic(c.magic)
                  .flags(c.flags)
                  .section("a", 0x100, 2)
                  .section("b", 0x200, 2)
                  .symbol("x", {.value = 1})
                  .build());
    EXPECT_EQ(in.tgt.code, 6) << c.magic;
    EXPECT_STREQ(in.tgt.name, "80166");
    EXPECT_EQ(in.tgt.order, c.order) << c.magic;
    EXPECT_EQ(in.tgt.flag10, c.flag10) << c.magic;
    EXPECT_EQ(hd_seccount(in.hd), 2u);
    EXPECT_EQ(hd_symcount(in.hd), 3u);
  }
}

TEST(HdOpen, OnlyAWideLoadFileOf80166IsValid) {
  auto file = [] { return AoutBuilder().section("a", 0x100, 2); };
  const std::pair<const char*, AoutBuilder> cases[] = {
      {"magic 2", file().magic(0x0002)},
      {"magic 3", file().magic(0x0003)},
      {"magic bit 11", file().magic(0x0801)},
      {"magic bit 15", file().magic(0x8001)},
      {"version 3", file().version(3)},
      {"version 2: wide records after a 20-byte header", file().version(2)},
      {"processor 9", file().processor(9)},
      {"narrow layout", file().narrow()},
      {"narrow layout of 80166", file().narrow().processor(6)},
  };
  for (const auto& [what, b] : cases) EXPECT_EQ(fatal_text([&] { Reader in(b.build()); }), kInvalid) << what;

  // A processor chosen before the file is read stays; the file's 6 is then not 80166.
  std::string path = file().build().write_temp("in.out");
  TgtState t;
  tgt_select(t, 1);
  HdState h;
  EXPECT_EQ(fatal_text([&] { hd_open(h, t, path); }), kInvalid);
  EXPECT_EQ(t.code, 1);
}

TEST(HdOpen, MissingFilesAndShortHeaders) {
  const std::string dir = make_temp_dir();
  for (const std::string& path : {dir + "/none.out", dir}) {
    TgtState t;
    HdState h;
    EXPECT_EQ(fatal_text([&] { hd_open(h, t, path); }), "Fatal error: cannot open input file \"" + path + "\"\n");
  }
  const std::string valid = AoutBuilder().build().bytes();
  const std::string invalid = AoutBuilder().version(3).build().bytes();
  const std::pair<std::string, std::string> cases[] = {
      {"", kEof},
      {valid.substr(0, 19), kEof},
      {valid.substr(0, 20), kEof},  // no count extension
      {valid.substr(0, 21), kEof},
      {invalid.substr(0, 20), kInvalid},  // checked before the count extension is read
      {valid.substr(0, 22), "(no fatal error)"},
  };
  for (const auto& [bytes, message] : cases) {
    std::string path = write_temp_file("short.out", bytes);
    EXPECT_EQ(fatal_text([&] { Reader in(path); }), message) << bytes.size();
  }
  try {
    Reader in(write_temp_file("empty.out", ""));
    ADD_FAILURE() << "an empty file was read";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.exit_code(), 1);
    EXPECT_EQ(e.to(), FatalError::To::out);
  }
}

// The last N symbol records are the sections' own records, whatever their
// class: their name is the section's, desc bits 8-15 its kind.
TEST(HdSections, RecordsAndOwnRecords) {
  AoutBuilder b;
  b.symbol("first", {.value = 1});
  b.section("code", 0x100, 2).own_record({.cls = 1, .desc = 0xFF34, .name = "wide_kind"});
  b.section("data", 0x200, 2).own_record({.cls = 0, .desc = 0x0100});  // no name: offset 0
  b.section("vec", 0x300, 2).kind(121);
  AoutFile f = b.build();
  f.sections[0] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF01, 0x0F1E2D3C};
  Reader in(f);
  const std::tuple<uint32_t, const char*, int> want[] = {
      {0x11223344, "wide_kind", 0xFF}, {0x200, "", 1}, {0x300, "vec", 121}};
  for (int pass = 0; pass < 2; ++pass) {  // after the last section the next call starts again
    aout::SectionRec s;
    const char* name = nullptr;
    int kind = -1;
    for (const auto& [start, wname, wkind] : want) {
      ASSERT_TRUE(hd_nextsection(in.hd, s, &name, &kind)) << pass;
      EXPECT_EQ(s.start, start);
      EXPECT_STREQ(name, wname);
      EXPECT_EQ(kind, wkind) << wname;
    }
    EXPECT_FALSE(hd_nextsection(in.hd, s, &name, &kind)) << pass;
  }
  aout::SectionRec s;
  ASSERT_TRUE(hd_nextsection(in.hd, s, nullptr, nullptr));  // name and kind not wanted
  EXPECT_EQ(s.start, 0x11223344u);
  EXPECT_EQ(s.size, 0x55667788u);
  EXPECT_EQ(s.unused, 0x99AABBCCu);
  EXPECT_EQ(s.stored, 0xDDEEFF01u);
  EXPECT_EQ(s.align, 0x0F1E2D3Cu);

  Reader none(AoutBuilder().symbol("x", {}).build());
  EXPECT_FALSE(hd_nextsection(none.hd, s, nullptr, nullptr));
  EXPECT_FALSE(hd_nextsection(none.hd, s, nullptr, nullptr));
}

// With fewer symbol records than sections, the first sections have no own
// record: they are named "sect_" and their place from 0, of kind 0.
TEST(HdSections, FallbackNameWithoutAnOwnRecord) {
  AoutBuilder b;
  b.section("a", 0x100, 2).kind(0x78).no_own_record();
  b.section("b", 0x200, 2).kind(0x78).no_own_record();
  b.section("c", 0x300, 2).kind(0x22);
  Reader in(b.build());
  aout::SectionRec s;
  const char* name = nullptr;
  int kind = -1;
  for (auto [wname, wkind] : {std::pair{"sect_0", 0}, {"sect_1", 0}, {"c", 0x22}}) {
    ASSERT_TRUE(hd_nextsection(in.hd, s, &name, &kind));
    EXPECT_STREQ(name, wname);
    EXPECT_EQ(kind, wkind) << wname;
  }
  // A plain symbol in the place of a missing own record is taken as one.
  Reader plain(AoutBuilder().symbol("plain", {.desc = 0x2211}).section("a", 0x100, 2).no_own_record().build());
  ASSERT_TRUE(hd_nextsection(plain.hd, s, &name, &kind));
  EXPECT_STREQ(name, "plain");
  EXPECT_EQ(kind, 0x22);
}

// Names read one after the other never seek: the reader knows where each
// one ended, long names (cut to 127 characters) included.
TEST(HdNames, LongNamesAndTheEndOfTheNameArea) {
  const std::string names[] = {
      std::string(126, 'a'), std::string(127, 'b'), std::string(128, 'c'), std::string(200, 'd'), "x", "last"};
  AoutBuilder b;
  for (const std::string& n : names) b.symbol(n, {});
  AoutFile f = b.build();
  ASSERT_EQ(f.symbols.size(), std::size(names));
  for (int round = 0; round < 3; ++round) {
    Reader in(f);
    for (size_t i = 0; i < std::size(names); ++i) {
      const uint32_t at = f.symbols[i].name;
      if (round == 1) {
        EXPECT_STREQ(hd_name(in.hd, 0), "");  // offset 0 touches nothing
      }
      EXPECT_EQ(hd_name(in.hd, at), names[i].substr(0, 127)) << i;
      if (round == 2) {
        EXPECT_STREQ(hd_name(in.hd, at + static_cast<uint32_t>(names[i].size())), "") << i;  // its NUL
      }
    }
  }
  Reader in(f);
  EXPECT_STREQ(hd_name(in.hd, f.symbols[3].name + 190), "dddddddddd");  // inside a name: its tail

  // The last name without its NUL ends at the range part's first byte, 0 here.
  AoutFile open_end = f;
  open_end.names.pop_back();
  open_end.header.names_size -= 1;
  Reader r1(open_end);
  EXPECT_STREQ(hd_name(r1.hd, f.symbols[5].name), "last");
  // Without a range part the file ends right after the last name.
  AoutFile no_ranges = f;
  no_ranges.range_part = false;
  Reader r2(no_ranges);
  EXPECT_STREQ(hd_name(r2.hd, f.symbols[5].name), "last");
  open_end.range_part = false;
  Reader r3(open_end);
  EXPECT_EQ(fatal_text([&] { hd_name(r3.hd, f.symbols[5].name); }), kEof);
}

// Range records come in file order: a record for another section waits
// until that section asks, so a record behind another section's records is
// never reached by its own section until the next rewind.
TEST(HdRanges, PendingRecordsAndRewind) {
  AoutBuilder b;
  b.section("a", 0x100, 0x40).hole(0x108, 0x110).hole(0x120, 0x130);
  b.section("b", 0x200, 0x20).hole(0x200, 0x204);
  b.range({.section = "a", .start = 0x11223344, .end = 0xFFEEDDCC, .f0 = 0xFFFF, .f1 = 0xFFFF});
  AoutFile f = b.build();
  f.range_header = {0xFFFF, 0xFFFF, 4, 0xFFFF};  // only the third field counts
  Reader in(f);
  struct Call {
    uint16_t section;
    bool found;
    uint32_t start, end;
  };
  const Call calls[] = {
      {3, false, 0, 0}, {2, true, 0x108, 0x110}, {2, true, 0x120, 0x130}, {2, false, 0, 0},
      {2, false, 0, 0}, {3, true, 0x200, 0x204}, {3, false, 0, 0},        {2, true, 0x11223344, 0xFFEEDDCC},
      {2, false, 0, 0}, {3, false, 0, 0},
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < std::size(calls); ++i) {
      uint32_t start = 0, end = 0;
      ASSERT_EQ(hd_range(in.hd, calls[i].section, start, end), calls[i].found) << pass << " " << i;
      if (calls[i].found) {
        EXPECT_EQ(start, calls[i].start) << i;
        EXPECT_EQ(end, calls[i].end) << i;
      }
    }
    hd_rangerewind(in.hd);
  }
  Reader empty(AoutBuilder().section("a", 0x100, 2).build());
  uint32_t start, end;
  EXPECT_FALSE(hd_range(empty.hd, 2, start, end));
}

TEST(HdCheckEnd, TheFileMustReachItsLastRangeRecord) {
  AoutFile f = AoutBuilder().section("a", 0x100, 0x40).hole(0x108, 0x110).build();  // one range record
  Reader in(f);
  uint32_t start, end;
  ASSERT_TRUE(hd_range(in.hd, 2, start, end));
  EXPECT_EQ(fatal_text([&] { hd_checkend(in.hd); }), "(no fatal error)");
  ASSERT_TRUE(hd_range(in.hd, 2, start, end));  // the range stream starts again
  EXPECT_EQ(start, 0x108u);

  const std::string bytes = f.bytes();
  AoutFile more = f;
  more.range_header[2] = 2;
  AoutFile no_ranges = AoutBuilder().section("a", 0x100, 2).build();
  no_ranges.range_part = false;
  const std::pair<std::string, std::string> cases[] = {
      {bytes + "\x01\x02", "(no fatal error)"},  // bytes after the range part are not read
      {bytes.substr(0, bytes.size() - 1), kEof},
      {more.bytes(), kEof},
      {AoutBuilder().section("a", 0x100, 2).build().bytes(), "(no fatal error)"},  // no range records
      {no_ranges.bytes(), kEof},
  };
  for (const auto& [file, message] : cases) {
    Reader r(write_temp_file("end.out", file));
    EXPECT_EQ(fatal_text([&] { hd_checkend(r.hd); }), message) << file.size();
  }
}

// Each read that meets the end of the file is fatal; the reads before it are not.
TEST(HdFatal, EveryReadPastTheEnd) {
  AoutBuilder b;
  b.section("a", 0x100, 0x10).hole(0x104, 0x108).stored_bytes(noise(12, 3));
  b.symbol("sym", {.value = 5});
  AoutFile f = b.build();
  const aout::Layout l = f.layout();
  const std::string bytes = f.bytes();
  const uint32_t own_name = f.symbols[1].name;
  aout::SectionRec s;
  aout::SymRec r;
  uint8_t buf[12];
  uint32_t start, end;
  struct Case {
    const char* what;
    uint64_t cut;
    std::function<void(HdState&)> ok, fails;
  };
  const Case cases[] = {
      {"section record", l.image_at - 1, [](HdState&) {}, [&](HdState& h) { hd_nextsection(h, s, nullptr, nullptr); }},
      {"image", l.image_at + 11, [&](HdState& h) { hd_image(h, buf, 11); }, [&](HdState& h) { hd_image(h, buf, 12); }},
      {"symbol record", l.names_at - 1, [&](HdState& h) { hd_symbol(h, 0, r); },
       [&](HdState& h) { hd_symbol(h, 1, r); }},
      {"name", own_name + 1, [&](HdState& h) { hd_name(h, own_name - 1); }, [&](HdState& h) { hd_name(h, own_name); }},
      {"range header", l.ranges_at + 7, [](HdState&) {}, [&](HdState& h) { hd_range(h, 2, start, end); }},
      {"range record", bytes.size() - 1, [](HdState&) {}, [&](HdState& h) { hd_range(h, 2, start, end); }},
  };
  for (const Case& c : cases) {
    Reader in(write_temp_file("cut.out", bytes.substr(0, c.cut)));
    EXPECT_EQ(fatal_text([&] { c.ok(in.hd); }), "(no fatal error)") << c.what;
    EXPECT_EQ(fatal_text([&] { c.fails(in.hd); }), kEof) << c.what;
  }
}

}  // namespace
