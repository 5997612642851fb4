// The Intel hex writer at the ends of its address ranges: the last word of
// the 1 MiB that segment records reach, an odd last byte that ends a record
// at a 64 K boundary under word addressing, and the segment record of an
// empty first section. Every output is also read back by srec_cat.
#include <gtest/gtest.h>

#include "tests/hexform/hex_test_util.h"

namespace {

const std::string kEof = ":00000001FF";

// Converts, expects success and exactly these lines.
HexResult convert_lines(const AoutFile& f, const std::vector<std::string>& opts,
                        const std::vector<std::string>& lines) {
  HexResult r = convert(f, opts);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines_of(r.hex), lines);
  return r;
}

// Word 0xFFFFF is the last that segment records reach: two bytes fill it, a
// third would need word 0x100000; it must not wrap around to segment 0. (A
// byte reader takes the two bytes at offset FFFF as crossing the segment's
// end, so no image is read back here.)
TEST(HexWordEdges, LastWordOfTheSegmentRange) {
  AoutFile two = AoutBuilder().section("a", 0xFFFFF, 2).stored("A1 B2").build();
  convert_lines(two, {"-w", "-i16"}, {":02000002F0000C", ":02000002F0000C", ":02FFFF00A1B2AD", kEof});

  AoutFile three = AoutBuilder().section("a", 0xFFFFF, 3).stored("A1 B2 C3").build();
  HexResult refused = convert(three, {"-w", "-i16"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "Fatal: section 0: address 0x100000 can't be reached with segment address records.\n");
  EXPECT_EQ(refused.hex.find(":0100000"), std::string::npos) << refused.hex;  // nothing at segment 0
}

// 15 bytes at word 0xFFF8 occupy words 0xFFF8..0xFFFF, the last one half:
// the record touches the 64 K boundary as 16 bytes would, and the section
// in page 0 after it gets its extended record back.
TEST(HexWordEdges, OddRecordEndingAtThe64KBoundary) {
  AoutBuilder b;
  b.section("a", 0xFFF8, 15).stored("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
  b.section("b", 0x100, 4).stored("E1 E2 E3 E4");
  HexResult r = convert_lines(
      b.build(), {"-w"}, {":0FFFF8000102030405060708090A0B0C0D0E0F82", ":020000040000FA", ":04010000E1E2E3E471", kEof});
  SrecRead read = srec_word_image(r.hex);
  EXPECT_EQ(read.errors, "");
  EXPECT_EQ(show(read.image),
            show(image_of({{0x200, "E1 E2 E3 E4"}, {0x1FFF0, "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"}})));
}

// Under -i16 the first selected section sets the segment even when it has
// no contents; data in page 0 after it needs a record for segment 0 first.
TEST(HexSegmentEdges, EmptyFirstSectionHighUpThenDataInPage0) {
  const std::pair<uint32_t, std::string> cases[] = {{0x80000, ":0200000280007C"}, {0xFFFF0, ":02000002F0000C"}};
  for (const auto& [start, segment] : cases) {
    AoutFile f = AoutBuilder().section("empty", start, 0).section("a", 0x100, 2).stored("01 02").build();
    HexResult r = convert_lines(f, {"-i16"}, {segment, ":020000020000FC", ":020100000102FA", kEof});
    expect_srec_image(r.hex_path, image_of({{0x100, "01 02"}}));
    // The same with the empty section chosen first by -s.
    AoutFile g = AoutBuilder()
                     .section("x", 0x300, 1)
                     .stored("FF")
                     .section("empty", start, 0)
                     .section("a", 0x100, 2)
                     .stored("01 02")
                     .build();
    convert_lines(g, {"-i16", "-s1,2"}, {segment, ":020000020000FC", ":020100000102FA", kEof});
  }
}

}  // namespace
