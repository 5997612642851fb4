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
    EXPECT_EQ(in.hd.lay.sections, 2u);
    EXPECT_EQ(in.hd.lay.symbols, 3u);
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
  aout::LoadFile h;
  EXPECT_EQ(fatal_text([&] { hd_open(h, t, path); }), kInvalid);
  EXPECT_EQ(t.code, 1);
}

TEST(HdOpen, MissingFilesAndShortHeaders) {
  const std::string dir = make_temp_dir();
  for (const std::string& path : {dir + "/none.out", dir}) {
    TgtState t;
    aout::LoadFile h;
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
  for (const auto& [bytes, message] : cases)
    EXPECT_EQ(fatal_text([&] { Reader::of_bytes(bytes); }), message) << bytes.size();
  try {
    Reader::of_bytes("");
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
  hd_load(in.hd);
  const std::tuple<uint32_t, const char*, int> want[] = {
      {0x11223344, "wide_kind", 0xFF}, {0x200, "", 1}, {0x300, "vec", 121}};
  ASSERT_EQ(in.hd.sections.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const auto& [start, wname, wkind] = want[i];
    EXPECT_EQ(in.hd.sections[i].rec.start, start);
    EXPECT_EQ(in.hd.sections[i].name, wname);
    EXPECT_EQ(in.hd.sections[i].kind, wkind) << wname;
  }
  const aout::SectionRec& s = in.hd.sections[0].rec;
  EXPECT_EQ(s.start, 0x11223344u);
  EXPECT_EQ(s.size, 0x55667788u);
  EXPECT_EQ(s.unused, 0x99AABBCCu);
  EXPECT_EQ(s.stored, 0xDDEEFF01u);
  EXPECT_EQ(s.align, 0x0F1E2D3Cu);
  // Each section's stored bytes follow those of the sections before it.
  EXPECT_EQ(in.hd.sections[1].image_at, in.hd.lay.image_at + 0xDDEEFF01u);

  Reader none(AoutBuilder().symbol("x", {}).build());
  hd_load(none.hd);
  EXPECT_TRUE(none.hd.sections.empty());
}

// With fewer symbol records than sections, the first sections have no own
// record: they are named "sect_" and their place from 0, of kind 0.
TEST(HdSections, FallbackNameWithoutAnOwnRecord) {
  AoutBuilder b;
  b.section("a", 0x100, 2).kind(0x78).no_own_record();
  b.section("b", 0x200, 2).kind(0x78).no_own_record();
  b.section("c", 0x300, 2).kind(0x22);
  Reader in(b.build());
  hd_load(in.hd);
  size_t i = 0;
  for (auto [wname, wkind] : {std::pair{"sect_0", 0}, {"sect_1", 0}, {"c", 0x22}}) {
    EXPECT_EQ(in.hd.sections[i].name, wname);
    EXPECT_EQ(in.hd.sections[i].own, wkind != 0) << wname;
    EXPECT_EQ(in.hd.sections[i++].kind, wkind) << wname;
  }
  // A plain symbol in the place of a missing own record is taken as one.
  Reader plain(AoutBuilder().symbol("plain", {.desc = 0x2211}).section("a", 0x100, 2).no_own_record().build());
  hd_load(plain.hd);
  EXPECT_EQ(plain.hd.sections[0].name, "plain");
  EXPECT_EQ(plain.hd.sections[0].kind, 0x22);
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

// Range records come in file order: each section takes the records under
// its number that follow where the section before it stopped, so a record
// behind another section's records is never its section's.
TEST(HdRanges, EachSectionTakesTheRecordsThatFollowUnderItsNumber) {
  AoutBuilder b;
  b.section("a", 0x100, 0x40).hole(0x108, 0x110).hole(0x120, 0x130);
  b.section("b", 0x200, 0x20).hole(0x200, 0x204);
  b.range({.section = "a", .start = 0x11223344, .end = 0xFFEEDDCC, .f0 = 0xFFFF, .f1 = 0xFFFF});
  b.section("c", 0x300, 0x20).hole(0x300, 0x304).kind(121);  // kind 121 takes none
  AoutFile f = b.build();
  f.range_header = {0xFFFF, 0xFFFF, 5, 0xFFFF};  // only the third field counts
  Reader in(f);
  hd_load(in.hd);
  ASSERT_EQ(in.hd.ranges.size(), 5u);
  EXPECT_EQ(in.hd.ranges[4].start, 0x11223344u);  // the explicit record comes last
  EXPECT_EQ(in.hd.ranges[4].end, 0xFFEEDDCCu);
  const std::vector<std::vector<std::pair<uint32_t, uint32_t>>> want = {
      {{0x108, 0x110}, {0x120, 0x130}}, {{0x200, 0x204}}, {}};
  for (size_t i = 0; i < want.size(); ++i) {
    const aout::LoadSection& s = in.hd.sections[i];
    ASSERT_EQ(s.range_count, want[i].size()) << i;
    for (size_t k = 0; k < want[i].size(); ++k) {
      EXPECT_EQ(aout::section_ranges(in.hd, s)[k].start, want[i][k].first) << i;
      EXPECT_EQ(aout::section_ranges(in.hd, s)[k].end, want[i][k].second) << i;
    }
  }
  Reader empty(AoutBuilder().section("a", 0x100, 2).build());
  hd_load(empty.hd);
  EXPECT_EQ(empty.hd.sections[0].range_count, 0u);
}

TEST(LoadCheckEnd, TheFileMustReachItsLastRangeRecord) {
  AoutFile f = AoutBuilder().section("a", 0x100, 0x40).hole(0x108, 0x110).build();  // one range record
  Reader in(f);
  hd_load(in.hd);
  EXPECT_EQ(fatal_text([&] { aout::load_check_end(in.hd); }), "(no fatal error)");
  EXPECT_EQ(in.hd.ranges.at(0).start, 0x108u);  // what was read stays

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
    Reader r = Reader::of_bytes(file);
    EXPECT_EQ(fatal_text([&] { aout::load_check_end(r.hd); }), message) << file.size();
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
  aout::SymRec r;
  uint8_t buf[12];
  using F = aout::LoadFile;
  struct Case {
    const char* what;
    uint64_t cut;
    std::function<void(F&)> ok, fails;
  };
  const uint64_t image = l.image_at;
  const Case cases[] = {
      {"section record", l.image_at - 1, [](F&) {}, [&](F& h) { hd_load(h); }},
      {"image", l.image_at + 11, [&](F& h) { aout::load_read(h, image, buf, 11); },
       [&](F& h) { aout::load_read(h, image, buf, 12); }},
      {"symbol record", l.names_at - 1, [&](F& h) { hd_symbol(h, 0, r); }, [&](F& h) { hd_symbol(h, 1, r); }},
      {"name", own_name + 1, [&](F& h) { hd_name(h, own_name - 1); }, [&](F& h) { hd_name(h, own_name); }},
      {"range header", l.ranges_at + 7, [](F&) {}, [&](F& h) { hd_load(h); }},
      {"range record", bytes.size() - 1, [](F&) {}, [&](F& h) { hd_load(h); }},
  };
  for (const Case& c : cases) {
    Reader in = Reader::of_bytes(bytes.substr(0, c.cut));
    EXPECT_EQ(fatal_text([&] { c.ok(in.hd); }), "(no fatal error)") << c.what;
    EXPECT_EQ(fatal_text([&] { c.fails(in.hd); }), kEof) << c.what;
  }
}

}  // namespace
