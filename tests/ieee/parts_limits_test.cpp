// The module's 32-bit limits: the data part measured before it is written,
// the check that the module end record still has an offset, sections that
// pass the top of the address space, and write positions past 4 GiB.
#include <gtest/gtest.h>

#include "ieee/out.h"
#include "ieee/parts.h"
#include "tests/ieee/model_input.h"
#include "tests/support/fatal_text.h"

namespace {

const std::string kTooLarge = "Fatal error: module exceeds 4 GiB, the limit of its 32-bit file offsets\n";

// What part_data really writes.
uint64_t data_part_bytes(ModuleRun& m) {
  const uint64_t from = out_pos(m.r.out);
  part_data(m.r, m.start_address);
  return out_pos(m.r.out) - from;
}

// Record counts and number widths at the ends of their ranges: contents of
// 1, 126, 127, 128, 254 and 255 bytes, addresses of one to five bytes, holes
// at a section's start and end, sections without ranges, and section
// indices of one and two bytes.
TEST(ModuleDataSize, IsExactlyWhatTheDataPartWrites) {
  struct Case {
    const char* what;
    AoutBuilder b;
  };
  std::vector<Case> cases;
  cases.push_back({"no sections", AoutBuilder()});
  {
    AoutBuilder b;
    uint32_t at = 0;
    for (uint32_t n : {1u, 126u, 127u, 128u, 254u, 255u, 0u}) {
      b.section("s", at, n).kind(0x78);
      at += 0x100;
    }
    cases.push_back({"record counts", b});
  }
  {
    AoutBuilder b;
    const std::pair<uint32_t, uint32_t> spans[] = {{0x7F, 1},         {0x80, 1},      {0xFF00, 0x100},    {0x10000, 1},
                                                   {0xFFFF00, 0x100}, {0x1000000, 1}, {0xFFFFFF00, 0x100}};
    for (auto [start, size] : spans) b.section("a", start, size).kind(0x78);
    cases.push_back({"address widths", b});
  }
  {
    AoutBuilder b;
    b.section("holes", 0x12340000, 537).kind(0x78).hole(0x12340000, 0x12340004).hole(0x12340083, 0x1234008B);
    b.hole(0x1234008B, 0x12340093).hole(0x12340200, 0x12340219);
    b.section("covered", 0x500, 0x10).hole(0x500, 0x510).kind(0x20);
    b.section("vec", 0, 300).kind(121).fill(0xFE);
    b.section("none", 0x10, 8).stored("").kind(121);
    cases.push_back({"holes and sections without ranges", b});
  }
  {
    AoutBuilder b;
    for (int i = 0; i < 129; ++i) b.section("s", 0, 0).kind(121);
    b.section("last", 0x100, 3).kind(121).stored("01 02 03");
    cases.push_back({"section index 130", b});
  }
  for (Case& c : cases) {
    ModuleRun m(c.b.build());
    part_sections(m.r, true);
    const uint64_t measured = part_data_size(m.r);
    EXPECT_EQ(measured, data_part_bytes(m)) << c.what;
    EXPECT_EQ(m.msg.str(), "") << c.what;
  }
}

// A broken section is reported by the data part as before, after the
// sections in front of it were written; the measure counts only those.
TEST(ModuleDataSize, StopsAtABrokenSectionAndLeavesItsReportToTheDataPart) {
  AoutBuilder b;
  b.section("good", 0x100, 200).kind(0x78);
  b.section("vec", 0x400, 8).fill(0x11).kind(121);
  b.section("after", 0x800, 1).stored("22").kind(121);
  AoutFile f = b.build();
  f.sections[1].stored = 4;  // a section without ranges holds all its bytes or none
  ModuleRun m(f);
  part_sections(m.r, true);
  const uint64_t good = 2 + 6 + 200 + 2 * 2;  // SB, ASP at 0x100, two LD records
  EXPECT_EQ(part_data_size(m.r), good);
  const size_t from = static_cast<size_t>(out_pos(m.r.out));
  EXPECT_EQ(fatal_text([&] { part_data(m.r, m.start_address); }), "Fatal error: Section vec: stored size does not match its size\n");
  m.r.out.sink.flush();
  EXPECT_EQ(m.bytes.size() - from, good);
  EXPECT_EQ(m.bytes.substr(from, 8), std::string("\xE5\x01\xE2\xD0\x01\x82\x01\x00", 8));  // from the first section on
}

// The module end record is the module's last byte: its offset, ASW7, is the
// largest that must fit. data_at is where the data part begins; the trailer
// is ASG (4 bytes and the start address in number form) and ME.
TEST(ModuleSize, EndRecordAtTheLastOffsetIsTheLimit) {
  struct Case {
    uint32_t start_address;  // 1 and 5 bytes in number form
    uint64_t data_at, data_size;
    bool fits;
  };
  const Case cases[] = {
      {0, 0x01020304, 0xFFFFFFFF - 0x01020304 - 5, true},  // ME at 0xFFFFFFFF
      {0, 0x01020304, 0xFFFFFFFF - 0x01020304 - 4, false},
      {0xFFFFFFFF, 0x01020304, 0xFFFFFFFF - 0x01020304 - 9, true},
      {0xFFFFFFFF, 0x01020304, 0xFFFFFFFF - 0x01020304 - 8, false},
      {0, 0xFFFFFFFA, 0, true},  // an empty data part just below the limit
      {0, 0xFFFFFFFB, 0, false},
      {0, 0x100, 0xFFFFFFFF, false},  // the largest image alone
  };
  AoutFile f = AoutBuilder().build();
  for (const Case& c : cases) {
    ModuleRun m(f);
    m.start_address = c.start_address;
    m.r.data_size = c.data_size;
    EXPECT_EQ(fatal_text([&] { part_checksize(m.r, m.start_address, c.data_at); }), c.fits ? kNoFatal : kTooLarge)
        << c.data_at << " + " << c.data_size;
  }
}

// Every address of a section is a 32-bit number: one that ends exactly at
// the top of the address space is fine, one byte more is not.
TEST(ModuleSections, NoSectionPassesTheTopOfTheAddressSpace) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0x100, "(no fatal error)"},
      {0x101, "Fatal error: Section top: reaches beyond address 0xFFFFFFFF, the limit of 32-bit addresses\n"},
  };
  for (auto [size, want] : cases) {
    ModuleRun m(AoutBuilder().section("top", 0xFFFFFF00, size).kind(121).build());
    EXPECT_EQ(fatal_text([&] { part_sections(m.r, true); }), want) << size;
  }
}

// Positions go into the module as 32-bit fields; out_pos still tells the
// real position, for moving back to the end after the patches.
TEST(OutTell, PositionsBeyond32BitsAreFatal) {
  OutState o;
  std::string bytes;
  o.sink.open_memory(&bytes);  // nothing is written: the seeks only move the position
  out_seek(o, 0xFFFFFFFF);
  EXPECT_EQ(out_tell(o), 0xFFFFFFFFu);
  out_seek(o, 0x100000000);
  EXPECT_EQ(fatal_text([&] { out_tell(o); }), kTooLarge);
  EXPECT_EQ(out_pos(o), 0x100000000u);
  EXPECT_EQ(bytes, "");
}

}  // namespace
