// The module parts on their own, written to memory: part offsets in the
// header, name indices, section type letters, the in-place rewrite that must
// keep every part's length, public symbols, load records around holes, the
// hole walk's checks and the trailer.
#include "ieee/parts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/ieee/model_input.h"
#include "tests/support/aout_builder.h"
#include "tests/support/fatal_text.h"
#include "tests/support/hexstr.h"

namespace {

AoutFile one_section() { return AoutBuilder().flags(1).section("code", 0x100, 2).kind(0x78).build(); }

std::string asw(int n, uint32_t v) {
  char b[40];
  std::snprintf(b, sizeof b, " E2 D7 %02X 84 %02X %02X %02X %02X", n, v >> 24, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
  return b;
}

// ASW2..ASW5 (sections, externals, debug, data) announce an empty part as
// 0; the other four never do. Every offset has the same width, so the
// rewrite with the final offsets keeps the header's length.
TEST(ModuleHeader, OffsetsAndEmptyParts) {
  using Offsets = std::array<uint32_t, 8>;
  constexpr uint32_t X = 0xFFFFFFFF;
  const Offsets distinct = {0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10,
                            0x11121314, 0x15161718, 0x191A1B1C, 0x1D1E1F20};
  const std::pair<Offsets, Offsets> cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},  // the first write
      {distinct, distinct},
      {{1, 2, 3, 3, 5, 6, 7, 8}, {1, 2, 0, 3, 5, 6, 7, 8}},  // no sections
      {{1, 2, 3, 4, 4, 6, 7, 8}, {1, 2, 3, 0, 4, 6, 7, 8}},  // no public symbols
      {{1, 2, 3, 4, 5, 5, 7, 8}, {1, 2, 3, 4, 0, 5, 7, 8}},  // no debug records
      {{1, 2, 3, 4, 5, 6, 6, 8}, {1, 2, 3, 4, 5, 0, 6, 8}},  // no contents
      {{1, 1, 3, 4, 5, 6, 7, 7}, {1, 1, 3, 4, 5, 6, 7, 7}},
      {{X, X, X, X, X, X, X, X}, {X, X, 0, 0, 0, 0, X, X}},
  };
  for (const auto& [parts, announced] : cases) {
    ModuleRun m(one_section());
    std::copy(parts.begin(), parts.end(), m.r.part);
    std::string want = "E0 05 38 30 31 36 36 03 61 62 63 EC 08 04 CD";  // "80166", "abc", order M
    for (int n = 0; n < 8; ++n) want += asw(n, announced[static_cast<size_t>(n)]);
    EXPECT_EQ(m.written([&] { part_header(m.r); }), want) << parts[0];
  }
}

TEST(ModuleEnv, NameIndicesAndTheRewriteInPlace) {
  ModuleRun m(one_section());
  m.r.name_count = 125;
  EXPECT_EQ(m.written([&] { part_adext(m.r); }), "F0 7E 00 F1 CE 7E 00 26 01 F1 CE 7E 00 27 02");
  const uint32_t env = out_tell(m.r.out);
  EXPECT_EQ(m.written([&] { part_env(m.r); }), "F0 7F 00 F1 CE 7F 00 35 02 F1 CE 7F 00 36 84 00 00 00 00 02 07");
  const uint32_t end = out_tell(m.r.out);
  // The debug pass takes names beyond 127 and finds the compiler (tool 407).
  m.r.name_count = 400;
  tgt_setcompiler(m.tgt, 3);
  out_seek(m.r.out, env);
  EXPECT_EQ(m.written([&] { part_env(m.r); }), "F0 7F 00 F1 CE 7F 00 35 02 F1 CE 7F 00 36 84 00 00 01 97 02 07");
  EXPECT_EQ(out_tell(m.r.out), end);
  EXPECT_EQ(m.r.name_count, 400u);
}

struct TypeRow {
  uint16_t type;
  bool stored;
  char letter;
};

// The letters follow the types only once a class-1 record has been seen;
// the first write, before the external pass, is all 'P'. The rewrite keeps
// the part's length and the section table.
TEST(ModuleSections, TypeLettersAndTheRewrite) {
  const TypeRow rows[] = {{1, true, 'P'},  {2, true, 'R'}, {2, false, 'D'}, {3, true, 'D'},
                          {3, false, 'D'}, {0, true, 'P'}, {4, true, 'P'},  {0xFFFF, false, 'P'}};
  AoutBuilder b;
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::string name = "s";
    name += std::to_string(i);  // not "s" + ...: g++ 12 warns falsely (-Wrestrict) about that concatenation
    b.section(name, static_cast<uint32_t>(0x1000 * i), 4).kind(121).stored(rows[i].stored ? "01 02 03 04" : "");
  }
  AoutFile f = b.build();
  f.sections[0] = {0x01020304, 0x0A0B0C0D, 0, 4, 0x99AABBCC};  // every byte of each number
  ModuleRun m(f);
  const uint32_t at = out_tell(m.r.out);
  const std::string first = m.written([&] { part_sections(m.r, true); });
  EXPECT_TRUE(
      first.starts_with("E6 01 C1 D3 D0 02 73 30 E7 01 84 99 AA BB CC E2 D3 01 84 0A 0B 0C 0D E2 CC 01 84 01 02 03 04"))
      << first;
  EXPECT_EQ(sec_index(m.r.sec, 2, 0), 1);
  EXPECT_EQ(sec_start(m.r.sec, 2), 0x01020304u);
  EXPECT_EQ(sec_index(m.r.sec, 9, 0), 8);
  EXPECT_EQ(sec_start(m.r.sec, 9), 0x7000u);

  for (size_t i = 0; i < std::size(rows); ++i) sec_settype(m.m, m.r.sec, rec(static_cast<uint32_t>(i + 2), rows[i].type));
  auto part = [&](std::string_view letters) {  // the whole part with these type letters
    std::string want;
    for (size_t i = 0; i < letters.size(); ++i) {
      char buf[96];
      if (i == 0) {
        std::snprintf(buf, sizeof buf,
                      "E6 01 C1 D3 %02X 02 73 30 E7 01 84 99 AA BB CC E2 D3 01 84 0A 0B 0C 0D E2 CC 01",
                      letters[0] | 0x80);
        want += buf;
        want += " 84 01 02 03 04";
      } else {
        const unsigned n = static_cast<unsigned>(i + 1);
        std::snprintf(buf, sizeof buf, " E6 %02X C1 D3 %02X 02 73 %02X E7 %02X 00 E2 D3 %02X 04 E2 CC %02X 82 %02X 00",
                      n, letters[i] | 0x80, 0x30 + static_cast<unsigned>(i), n, n, n, 0x10 * static_cast<unsigned>(i));
        want += buf;
      }
    }
    return want;
  };
  EXPECT_EQ(first, part("PPPPPPPP"));
  EXPECT_EQ(m.msg.str(), "");
  for (bool known : {false, true, true}) {
    m.r.sec.types_known = known;
    m.msg.str("");
    out_seek(m.r.out, at);
    EXPECT_EQ(m.written([&] { part_sections(m.r, false); }), part(known ? "PRDDDPPP" : "PPPPPPPP")) << known;
    EXPECT_EQ(m.msg.str(), known ? "Warning: Section type of s5 could not be determined, so CODE is selected\n\n"
                                   "Warning: Section type of s6 could not be determined, so CODE is selected\n\n"
                                   "Warning: Section type of s7 could not be determined, so CODE is selected\n\n"
                                 : "");
  }
}

// Public are plain symbols (the whole high byte 0) with bit 6, or bit 7
// while bit 10 of the magic is clear. A symbol of a code section is an
// instruction address (ATI 15), any other one a plain address.
TEST(ModuleExternals, PublicSymbolsAndTheirAttributes) {
  auto file = [](uint16_t magic) {
    AoutBuilder b;
    b.magic(magic);
    b.debug({.cls = 92, .desc = 2, .section = "data"});  // data's type is known before its symbols
    b.symbol("p6", {.flags = 0x40, .value = 0x12345678, .section = "code"});
    b.symbol("p7", {.flags = 0x80, .value = 0xFFFFFFFF, .section = "data"});
    b.symbol("both", {.flags = 0xC0, .section = 0});
    b.symbol("sec1", {.flags = 0x40, .value = 0x7F, .section = 1});
    b.symbol("nosec", {.flags = 0x40, .value = 0x80, .section = 9});  // no such section
    b.symbol("local", {.flags = 0x3F, .section = "code"});
    b.symbol("bit15", {.flags = 0x40, .section = "code", .type = 0x80C0});
    b.symbol("class2", {.cls = 2, .flags = 0xC0, .section = "code"});
    b.section("code", 0x100, 2).kind(0x78);
    b.section("data", 0x200, 2).kind(0x20);
    return b.build();
  };
  const std::string p6 = "E8 7F 02 70 36 F1 C9 7F 0F 13 01 E2 C9 7F 84 12 34 56 78";  // name index 127
  const std::pair<uint16_t, std::string> cases[] = {
      {0x0001, p6 + " E8 81 80 02 70 37 F1 C9 81 80 00 13 E2 C9 81 80 84 FF FF FF FF"
                    " E8 81 81 04 62 6F 74 68 F1 C9 81 81 00 13 E2 C9 81 81 00"
                    " E8 81 82 04 73 65 63 31 F1 C9 81 82 00 13 E2 C9 81 82 7F"
                    " E8 81 83 05 6E 6F 73 65 63 F1 C9 81 83 00 13 E2 C9 81 83 81 80"},
      {0x0401, p6 +  // bit 10: "p7" is not public
                   " E8 81 80 04 62 6F 74 68 F1 C9 81 80 00 13 E2 C9 81 80 00"
                   " E8 81 81 04 73 65 63 31 F1 C9 81 81 00 13 E2 C9 81 81 7F"
                   " E8 81 82 05 6E 6F 73 65 63 F1 C9 81 82 00 13 E2 C9 81 82 81 80"},
  };
  for (const auto& [magic, want] : cases) {
    ModuleRun m(file(magic));
    m.written([&] { part_sections(m.r, true); });
    m.r.name_count = 126;
    EXPECT_EQ(m.written([&] { part_externals(m.r); }), want) << magic;
    EXPECT_EQ(m.r.name_count, magic == 0x0001 ? 131u : 130u);
    EXPECT_TRUE(m.r.sec.types_known);
    EXPECT_EQ(sec_type(m.r.sec, 2), 1);
    EXPECT_EQ(sec_type(m.r.sec, 3), 2);  // the class-92 record wins over the own record
  }
}

// The section records are told apart by the whole high byte of the type
// word: with bit 15 set they are ignored; the flags byte plays no part.
TEST(ModuleExternals, SectionRecordsByTheWholeHighByte) {
  struct Case {
    uint16_t type, desc;
    bool known;
    int sec_type, mvalue;
  };
  const Case cases[] = {
      {0x0100, 0x2000, true, 2, 1},  {0x0178, 0x2000, true, 2, 1},  {0x01C0, 0x7800, true, 1, 1},
      {0x5C00, 0x0003, false, 3, 1}, {0x5D00, 0x0007, false, 1, 7}, {0x8100, 0x2000, false, 1, 1},
      {0x8178, 0x2000, false, 1, 1}, {0xDC00, 0x0003, false, 1, 1}, {0xDD00, 0x0007, false, 1, 1},
  };
  for (const Case& c : cases) {
    AoutBuilder b;
    b.symbol({.desc = c.desc, .section = 2, .type = c.type});
    b.section("a", 0x100, 2).no_own_record();
    ModuleRun m(b.build());
    m.written([&] { part_sections(m.r, true); });
    EXPECT_EQ(m.written([&] { part_externals(m.r); }), "") << c.type;
    EXPECT_EQ(m.r.sec.types_known, c.known) << c.type;
    EXPECT_EQ(sec_type(m.r.sec, 2), c.sec_type) << c.type;
    EXPECT_EQ(sec_mvalue(m.r.sec, 2), c.mvalue) << c.type;
  }
}

// Each run of stored bytes between holes is placed by SB and ASP and
// copied in LD records of at most 127 bytes; adjacent holes and a hole at
// the start leave no record behind. The next section's bytes start where
// the stored bytes of the one before end.
TEST(ModuleData, LoadRecordsAroundHoles) {
  constexpr uint32_t S = 0x12340000;
  std::string image;
  for (int i = 0; i < 509; ++i) image += static_cast<char>(i * 37 + i / 256);
  AoutBuilder b;
  b.section("code", S, 537).stored_bytes(image).kind(0x78);
  b.hole(S, S + 4).hole(S + 131, S + 139).hole(S + 139, S + 147).hole(S + 275, S + 283);
  b.section("vec", 0, 3).stored("FE ED FA").kind(121);
  b.section("none", 0x10, 8).stored("").kind(121);
  ModuleRun m(b.build());
  m.written([&] { part_sections(m.r, true); });
  const uint32_t at = out_tell(m.r.out);
  auto ld = [&](size_t from, size_t n) {
    std::string r = n == 127 ? " ED 7F " : " ED 01 ";
    r += hex(std::string_view(image).substr(from, n));
    return r;
  };
  std::string want = "E5 01 E2 D0 01 84 12 34 00 04";
  want += ld(0, 127);
  want += " E5 01 E2 D0 01 84 12 34 00 93";
  want += ld(127, 127) + ld(254, 1);
  want += " E5 01 E2 D0 01 84 12 34 01 1B";
  want += ld(255, 127) + ld(382, 127);
  want += " E5 02 E2 D0 02 00 ED 03 FE ED FA";
  EXPECT_EQ(m.written([&] { part_data(m.r, m.start_address); }), want);
  EXPECT_EQ(m.r.part[5], at);
}

// The image is read a few thousand bytes at a time; a file that ends in the
// middle of it (cut after the open) still leaves every whole LD record
// before the missing bytes and then fails, as a read per record would: here
// the cut lies in the second block of reads, 5 bytes into a record.
TEST(ModuleData, AnImageCutAfterTheOpenKeepsTheRecordsBeforeTheCut) {
  std::string image(127 * 70 + 3, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 251 + i / 256 + 1);
  AoutBuilder b;
  b.section("code", 0x12345678, static_cast<uint32_t>(image.size())).stored_bytes(image).kind(0x78);
  const std::string path = b.build().write_temp("cut.out");
  std::ostringstream msg;
  Messages m{msg};
  TgtState tgt;
  tgt_init(tgt, -1, "2.7");
  aout::LoadFile hd;
  ASSERT_TRUE(aout::load_open(hd, path));
  aout::load_decode(hd, {});
  ASSERT_FALSE(bool(hd.fault));
  tgt_header(tgt, hd.h);
  ModuleWriter w{m, tgt, hd};
  std::string bytes;
  w.out.sink.open_memory(&bytes);
  part_sections(w, true);
  const size_t kept = 127 * 40;  // whole records kept, the first 32 of them read as one block
  try {
    std::filesystem::resize_file(path, hd.sections[0].image_at + kept + 5);
  } catch (const std::filesystem::filesystem_error&) {
    GTEST_SKIP() << "the system keeps an open file's size";
  }
  const size_t from = out_tell(w.out);
  EXPECT_EQ(fatal_text([&] { part_data(w, 0); }), "unexpected end of file\n");
  w.out.sink.flush();
  std::string want = "E5 01 E2 D0 01 84 12 34 56 78";
  for (size_t at = 0; at < kept; at += 127) want += " ED 7F " + hex(std::string_view(image).substr(at, 127));
  EXPECT_EQ(hex(bytes.substr(from)), want);
}

// The data part checks the stored size against the holes on its own too.
TEST(ModuleData, StoredSizeThatDoesNotFitTheHoles) {
  for (uint32_t stored : {3u, 4u, 13u}) {  // too small at a hole, too small at the end, too large
    AoutBuilder b;
    b.section("code", 0x100, 0x10).hole(0x104, 0x108).fill(0x11).kind(0x78);
    b.section("next", 0x200, 1).stored("22").kind(121);  // the image holds a 13th byte
    AoutFile f = b.build();
    f.sections[0].stored = stored;
    ModuleRun m(f);
    EXPECT_EQ(fatal_text([&] { part_data(m.r, m.start_address); }), "Fatal error: Section code: size mismatch after range records\n")
        << stored;
  }
}

TEST(HoleWalk, RefusesHolesThatGoBackOrLeaveTheSection) {
  struct Case {
    const char* what;
    uint32_t start, size;
    std::vector<std::pair<uint32_t, uint32_t>> holes;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"empty holes at both ends", 0x100, 0x40, {{0x100, 0x100}, {0x140, 0x140}}, true},
      {"adjacent holes", 0x100, 0x40, {{0x100, 0x120}, {0x120, 0x140}}, true},
      {"before the start", 0x100, 0x40, {{0xFF, 0x110}}, false},
      {"ends before it starts", 0x100, 0x40, {{0x110, 0x10F}}, false},
      {"beyond the end", 0x100, 0x40, {{0x130, 0x141}}, false},
      {"goes back", 0x100, 0x40, {{0x110, 0x120}, {0x11F, 0x125}}, false},
      {"at the top of the address space", 0xFFFFFF00, 0x100, {{0xFFFFFF10, 0xFFFFFFFF}}, true},
  };
  for (const Case& c : cases) {
    AoutBuilder b;
    b.section("code", c.start, c.size);
    for (auto [h, e] : c.holes) b.range({.section = "code", .start = h, .end = e});
    const AoutFile f = b.build();
    ModuleRun m(f);
    size_t n = 0;
    const std::string text = fatal_text([&] {
      part_holes(m.hd, m.hd.sections[0], [&](uint32_t, uint32_t e, uint64_t cur) {
        EXPECT_EQ(cur, e);
        ++n;
      });
    });
    EXPECT_EQ(text, c.ok ? kNoFatal : "Fatal error: Section code: range records out of order or outside the section\n")
        << c.what;
    if (c.ok) {
      EXPECT_EQ(n, c.holes.size()) << c.what;
    }
  }
}

TEST(ModuleTrailer, StartAddressAndItsOffsets) {
  ModuleRun m(one_section());
  m.start_address = 0xFFFFFFFF;
  m.written([&] { out_byte(m.r.out, 0); });
  EXPECT_EQ(m.written([&] { part_trailer(m.r, m.start_address); }), "E2 C7 BE 84 FF FF FF FF BF E1");
  EXPECT_EQ(m.r.part[6], 1u);
  EXPECT_EQ(m.r.part[7], 10u);
}

// The parts hand the writer bytes; with two bytes per MAU it writes MAUs:
// the start address, and a section's alignment, size and address.
TEST(ModuleTrailer, TheWriterConvertsTheStartAddressAndTheSectionsToMaus) {
  ModuleRun m(AoutBuilder().section("code", 0x2000, 0x100).align(4).build());
  m.tgt.bytes_per_mau = 2;
  EXPECT_EQ(m.written([&] { part_trailer(m.r, 0x2468); }), "E2 C7 BE 82 12 34 BF E1");
  EXPECT_EQ(m.written([&] { part_sections(m.r, true); }),
            "E6 01 C1 D3 D0 04 63 6F 64 65 E7 01 02 E2 D3 01 81 80 E2 CC 01 82 10 00");
}

// The pass order of a conversion, then the rewrite of the header, the
// environment and the sections in place, as the driver does it: what
// changed in between (offsets, name indices, compiler, section types) must
// not change any of their lengths.
TEST(ModuleRewrite, KeepsEveryLength) {
  AoutBuilder b;
  b.debug({.cls = 92, .desc = 3, .section = "data"});
  for (int i = 0; i < 150; ++i) b.symbol("pub", {.flags = 0x40, .value = 0x200 + i, .section = "data"});
  b.section("code", 0x100, 0x300).fill(0x11).kind(0x78);
  b.section("data", 0x200, 0x20).hole(0x208, 0x210).kind(0x20);
  ModuleRun m(b.build());
  part_header(m.r);
  m.r.part[0] = out_tell(m.r.out);
  part_adext(m.r);
  m.r.part[1] = out_tell(m.r.out);
  part_env(m.r);
  m.r.part[2] = out_tell(m.r.out);
  part_sections(m.r, true);
  m.r.part[3] = out_tell(m.r.out);
  part_externals(m.r);
  m.r.part[4] = out_tell(m.r.out);
  tgt_setcompiler(m.tgt, 1);
  part_data(m.r, m.start_address);
  part_trailer(m.r, m.start_address);
  const uint32_t end = out_tell(m.r.out);
  ASSERT_GT(m.r.name_count, 0x80u);

  out_seek(m.r.out, 0);
  part_header(m.r);
  EXPECT_EQ(out_tell(m.r.out), m.r.part[0]);
  out_seek(m.r.out, m.r.part[1]);
  part_env(m.r);
  EXPECT_EQ(out_tell(m.r.out), m.r.part[2]);
  part_sections(m.r, false);
  EXPECT_EQ(out_tell(m.r.out), m.r.part[3]);
  out_seek(m.r.out, end);
  m.r.out.sink.flush();
  ASSERT_EQ(m.bytes.size(), end);
  EXPECT_TRUE(contains_hex(m.bytes, "E6 02 C1 D3 C4 04 64 61 74 61"));  // data is now D
  EXPECT_TRUE(contains_hex(m.bytes, "36 84 00 00 01 98"));              // tool 408
  EXPECT_EQ(m.msg.str(), "");
}

// The section index of a load address is the one its ST record gives, also
// beyond 16 signed bits: the 32768th section's data goes under "SB 32768".
TEST(ModuleData, SectionIndexBeyond32767) {
  AoutBuilder b;
  for (int i = 0; i < 32767; ++i) b.section("s", 0, 0).kind(121);
  b.section("last", 0x100, 1).kind(121).stored("AB");
  ModuleRun m(b.build());
  const std::string sections = m.written([&] { part_sections(m.r, true); });
  EXPECT_TRUE(sections.ends_with(
      "E6 82 80 00 C1 D3 D0 04 6C 61 73 74 E7 82 80 00 00 E2 D3 82 80 00 01 E2 CC 82 80 00 82 01 00"));
  EXPECT_EQ(m.written([&] { part_data(m.r, m.start_address); }), "E5 82 80 00 E2 D0 82 80 00 82 01 00 ED 01 AB");
}

}  // namespace
