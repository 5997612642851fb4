// The load-file model: the shape composed from a header of either layout,
// the stored stretches of a section (between holes, runs, whole) with their
// file offsets, the fault the open records for a damaged file, and the same
// model over a file, over memory and over a pipe.
#include "aout/load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef __linux__
#include <unistd.h>
#endif

#include "tests/support/aout_builder.h"
#include "tests/support/fatal_text.h"

namespace {

struct Model {
  std::string bytes;
  aout::LoadFile f;
  explicit Model(const AoutFile& file, aout::LoadWords words = {}) : bytes(file.bytes()) {
    aout::load_open_memory(f, bytes);
    aout::load_decode(f, std::move(words));
    EXPECT_FALSE(bool(f.fault));
    EXPECT_EQ(f.ranges_read, f.has_ranges);
  }
};

// The header's fields decide the header size, the record layout and what
// the range records are; the counts take the extension's bytes.
TEST(LoadShape, HeaderSizeLayoutAndRangePart) {
  struct Case {
    const char* what;
    AoutBuilder b;
    uint32_t header_size;
    bool wide, has_ranges, holes;
  };
  const Case cases[] = {
      {"80166, version 4", AoutBuilder(), 22, true, true, true},
      {"narrow, processor 1", AoutBuilder().narrow(), 20, false, false, false},
      {"narrow with bit 10: runs", AoutBuilder().narrow().magic(0x0401), 20, false, true, false},
      {"version 4 of another processor: narrow records, wide header", AoutBuilder().narrow().version(4), 22, false,
       false, false},
      {"version bit 1: wide records after a 20-byte header", AoutBuilder().version(2).processor(1), 20, true, false,
       false},
      {"magic 2 of the 80166", AoutBuilder().magic(0x0002), 22, true, true, true},
  };
  for (const Case& c : cases) {
    const std::string bytes = c.b.build().bytes();
    const aout::Shape s = aout::shape_of(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(s.header_size, c.header_size) << c.what;
    EXPECT_EQ(s.wide, c.wide) << c.what;
    EXPECT_EQ(s.has_ranges, c.has_ranges) << c.what;
    EXPECT_EQ(s.holes, c.holes) << c.what;
    EXPECT_EQ(s.lay.image_at, s.header_size) << c.what;  // no sections
    EXPECT_TRUE(aout::magic_known(s.h)) << c.what;
  }
  AoutFile f = AoutBuilder().symbol("x", {}).build();
  f.header.symbols = 0x1234;
  f.header.count_ext = 0xAB56;  // symbols 0x56xxxx, skipped 0xABxxxx
  f.header.skipped = 0x789A;
  const std::string bytes = f.bytes();
  const aout::Shape s = aout::shape_of(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(s.lay.symbols, 0x561234u);
  EXPECT_EQ(s.lay.skipped, 0xAB789Au);
  for (uint16_t magic : {0x0000, 0x0003, 0x0801}) {
    aout::Header h;
    h.magic = magic;
    EXPECT_FALSE(aout::magic_known(h)) << magic;
  }
}

// Stored bytes between holes, after the stored bytes of the sections before.
TEST(LoadStretches, BetweenHolesRunsAndWholeSections) {
  struct Want {
    uint64_t address, offset, length;  // offset from the image's start
  };
  struct Case {
    const char* what;
    AoutBuilder b;
    size_t section;
    std::vector<Want> want;
  };
  constexpr uint32_t S = 0xFFFFFF00;
  const Case cases[] = {
      {"holes at both ends, adjacent holes",
       AoutBuilder().section("a", 0x100, 0x40).fill(1).hole(0x100, 0x104).hole(0x110, 0x118).hole(0x118, 0x120)
           .hole(0x13C, 0x140),
       0,
       {{0x104, 0, 0xC}, {0x120, 0xC, 0x1C}}},
      {"the top of the address space", AoutBuilder().section("top", S, 0xFF).fill(2).hole(S + 0x10, S + 0x20), 0,
       {{S, 0, 0x10}, {S + 0x20, 0x10, 0xDF}}},
      {"after the sections before it",
       AoutBuilder().section("a", 0, 3).stored("01 02 03").kind(121).section("b", 0x10, 8).fill(3).hole(0x12, 0x14),
       1,
       {{0x10, 3, 2}, {0x14, 5, 4}}},
      {"kind 121: its stored bytes whole", AoutBuilder().section("v", 0x40, 4).stored("01 02 03 04").kind(121), 0,
       {{0x40, 0, 4}}},
      {"kind 121 without stored bytes", AoutBuilder().section("v", 0x40, 4).stored("").kind(121), 0, {}},
      {"no range part", AoutBuilder().narrow().section("n", 0x40, 4).stored("01 02 03"), 0, {{0x40, 0, 3}}},
      {"runs", AoutBuilder().narrow().magic(0x0401).section("r", 0x40, 0x20).fill(4).hole(0x48, 0x50).hole(0x58, 0x5C),
       0,
       {{0x48, 0, 8}, {0x58, 8, 4}}},
  };
  for (const Case& c : cases) {
    AoutFile file = c.b.build();
    if (std::string_view(c.what) == "runs") file.sections[0].stored = 12;  // the runs hold the stored bytes
    Model m(file);
    const std::vector<aout::Stretch> got = aout::load_stretches(m.f, c.section);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].address, c.want[i].address) << c.what << " " << i;
      EXPECT_EQ(got[i].file_offset, m.f.lay.image_at + c.want[i].offset) << c.what << " " << i;
      EXPECT_EQ(got[i].length, c.want[i].length) << c.what << " " << i;
    }
  }
}

// The open records the first fault it meets as {offset, kind, part} and
// keeps what the file gave before it: a header as far as it goes, the
// section records it holds, the range records it holds. A bad magic word is
// recorded first and the open goes on.
TEST(LoadOpen, RecordsTheFirstFaultOfADamagedFile) {
  using K = aout::LoadFaultKind;
  using P = aout::LoadPart;
  AoutBuilder b;
  b.section("a", 0x100, 0x10).hole(0x104, 0x108).hole(0x10C, 0x10C).stored_bytes(std::string(12, '\x5A'));
  b.symbol("sym", {.value = 5});
  const AoutFile f = b.build();
  const aout::Layout l = f.layout();
  const std::string bytes = f.bytes();
  const uint64_t size = bytes.size();
  AoutFile far_name = f;
  far_name.symbols[1].name = 0xFFFFFFFF;  // the section's own record names the last offset there is
  AoutFile bad_magic = f;
  bad_magic.header.magic = 0xFFFF;
  AoutFile many = f;  // the most sections a header can announce, one of them in the file
  many.header.sections_lo = many.header.sections_hi = 0xFF;
  const std::string many_bytes = many.bytes().substr(0, many.header_size() + aout::kSectionSize + 5);
  struct Case {
    const char* what;
    std::string file;
    aout::LoadFault want;
    size_t sections, ranges;
    bool own, ranges_read;
  };
  const Case cases[] = {
      {"whole", bytes, {0, K::none, P::header, 0}, 1, 2, true, true},
      {"empty", "", {0, K::cut, P::header, 0}, 0, 0, false, false},
      {"inside the count extension", bytes.substr(0, aout::kHeaderWide - 1), {21, K::cut, P::header, 0}, 0, 0, false,
       false},
      {"a bad magic word", bad_magic.bytes(), {0, K::bad_magic, P::header, 0}, 1, 2, true, true},
      {"bad magic, then cut in the sections", bad_magic.bytes().substr(0, l.image_at - 1),
       {0, K::bad_magic, P::header, 0}, 0, 0, false, false},
      {"inside the section record", bytes.substr(0, l.image_at - 1), {l.image_at - 1, K::cut, P::sections, 0}, 0, 0,
       false, false},
      {"65535 sections announced, one held", many_bytes, {many_bytes.size(), K::cut, P::sections, 0}, 1, 0, false,
       false},
      {"inside the own record", bytes.substr(0, l.names_at - 1), {l.names_at - 1, K::cut, P::own_records, 0}, 1, 0,
       false, false},
      {"inside the range header", bytes.substr(0, l.ranges_at + 7), {l.ranges_at + 7, K::cut, P::ranges, 0}, 1, 0,
       true, false},
      {"inside the last range record", bytes.substr(0, size - 1), {size - 1, K::cut, P::ranges, 0}, 1, 1, true, false},
      {"an own record's name at offset 0xFFFFFFFF", far_name.bytes(), {0xFFFFFFFF, K::cut, P::names, 0}, 1, 2, true,
       true},
  };
  for (const Case& c : cases) {
    aout::LoadFile m;
    aout::load_open_memory(m, c.file);
    aout::load_decode(m, {});
    EXPECT_EQ(m.fault.offset, c.want.offset) << c.what;
    EXPECT_EQ(m.fault.kind, c.want.kind) << c.what;
    EXPECT_EQ(m.fault.part, c.want.part) << c.what;
    EXPECT_EQ(m.fault.err, 0) << c.what;
    EXPECT_EQ(m.sections.size(), c.sections) << c.what;
    EXPECT_EQ(m.ranges.size(), c.ranges) << c.what;
    EXPECT_EQ(m.ranges_read, c.ranges_read) << c.what;
    if (!m.sections.empty()) {
      EXPECT_EQ(m.sections[0].rec.start, 0x100u) << c.what;
      EXPECT_EQ(m.sections[0].own, c.own) << c.what;
    }
  }
}

// An input read once in order stops after the section records; its range
// part comes through the main cursor, after the image.
TEST(LoadOpen, AnInputReadInOrderGivesItsRangePartLast) {
#ifndef __linux__
  GTEST_SKIP() << "a pipe stands for an input read once in order on Linux";
#else
  const AoutFile f = AoutBuilder().section("a", 0x100, 0x10).hole(0x104, 0x108).stored_bytes("0123456789AB").build();
  const std::string bytes = f.bytes();
  for (size_t cut : {bytes.size(), bytes.size() - 1}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], bytes.data(), cut), static_cast<ssize_t>(cut));
    close(fds[1]);
    aout::LoadFile m;
    aout::load_adopt(m, fds[0]);
    aout::load_decode(m, {});
    EXPECT_FALSE(bool(m.fault)) << cut;
    EXPECT_EQ(m.sections.size(), 1u);
    EXPECT_FALSE(m.sections[0].own);  // nothing by position
    EXPECT_FALSE(m.ranges_read);
    uint8_t image[12];
    ASSERT_EQ(m.in.read(image, sizeof image), sizeof image);
    EXPECT_EQ(image[11], 'B');
    const bool whole = cut == bytes.size();
    EXPECT_EQ(aout::load_rest(m), whole) << cut;
    EXPECT_EQ(m.ranges_read, whole) << cut;
    EXPECT_EQ(m.fault.kind, whole ? aout::LoadFaultKind::none : aout::LoadFaultKind::cut) << cut;
    if (whole) {
      ASSERT_EQ(m.ranges.size(), 1u);
      EXPECT_EQ(m.ranges[0].end, 0x108u);
    }
    close(fds[0]);
  }
#endif
}

// A file and the same bytes in memory give the same model and bytes; a read
// beyond the end throws the error the program chose.
TEST(LoadFile, FromAFileAndFromMemory) {
  const AoutFile file =
      AoutBuilder().section("code", 0x1000, 6).stored("DE AD BE EF 01 02").kind(0x78).symbol("main", {}).build();
  const std::string bytes = file.bytes();
  const aout::LoadWords cut = [](const aout::LoadFault&) { return FatalError(1, FatalError::To::err, "cut\n"); };
  aout::LoadFile on_disk;
  ASSERT_TRUE(aout::load_open(on_disk, file.write_temp("model.out")));
  aout::load_decode(on_disk, cut);
  ASSERT_FALSE(bool(on_disk.fault));
  Model mem(file, cut);
  for (aout::LoadFile* f : {&on_disk, &mem.f}) {
    ASSERT_EQ(f->sections.size(), 1u);
    EXPECT_EQ(f->sections[0].name, "code");
    EXPECT_EQ(f->sections[0].kind, aout::kKindCode);
    uint8_t b[6];
    aout::load_read(*f, f->lay.image_at, b, sizeof b);
    EXPECT_EQ(b[0], 0xDE);
    EXPECT_EQ(b[5], 0x02);
    EXPECT_STREQ(aout::load_name(*f, file.symbols[0].name), "main");
    EXPECT_EQ(fatal_text([&] { aout::load_read(*f, bytes.size() - 1, b, 2); }), "cut\n");
  }
  aout::LoadFile empty;
  aout::load_open_memory(empty, "");
  aout::load_decode(empty, {});
  EXPECT_TRUE(bool(empty.fault));
}

// Names of every length from 1 to 140 bytes, over more bytes than one read
// buffer holds, so that names end at every place of the eight bytes copied
// at a time and some cross the buffer's end: each as the file has it, or its
// first 127 bytes; in order and from the last to the first.
TEST(LoadFile, NamesOfEveryLengthAcrossTheReadBuffer) {
  AoutBuilder b;
  b.section("code", 0x1000, 0);
  std::vector<std::string> names;
  for (size_t total = 0; total < 3 * 64 * 1024;) {
    const size_t len = names.size() % 140 + 1;
    std::string name;
    for (size_t k = 0; k < len; ++k) name += static_cast<char>('!' + (names.size() * 7 + k) % 94);
    b.symbol(name, {});
    total += len + 1;
    names.push_back(std::move(name));
  }
  const AoutFile file = b.build();
  aout::LoadFile on_disk;
  ASSERT_TRUE(aout::load_open(on_disk, file.write_temp("names.out")));
  aout::load_decode(on_disk, {});
  ASSERT_FALSE(bool(on_disk.fault));
  Model mem(file);
  for (aout::LoadFile* f : {&on_disk, &mem.f}) {
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string want = names[i].substr(0, 127);
      ASSERT_EQ(aout::load_name(*f, file.symbols.at(i).name), want) << i;
      char room[128];
      ASSERT_EQ(aout::load_name_to(*f, file.symbols.at(i).name, room), want.size()) << i;
      ASSERT_EQ(std::string(room), want) << i;
    }
    for (size_t i = names.size(); i-- > 0;)
      ASSERT_EQ(aout::load_name(*f, file.symbols.at(i).name), names[i].substr(0, 127)) << i;
  }
}

}  // namespace
