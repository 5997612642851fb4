// hexform's reader of the load file: the magic word, both layouts and the
// header sizes, the range part's position, cut files and piped input.
#include <gtest/gtest.h>

#include <set>

#include "support/fatal.h"
#include "tests/hexform/hex_test_util.h"

namespace {

const std::string kTwoBytes = ":020100000102FA";
const std::string kEof = ":00000001FF";

TEST(HdMagic, FlagBitsAreNotPartOfTheMagic) {
  for (uint16_t magic : {0x0001, 0x0002, 0x0401, 0x0602, 0x0201}) {
    HexResult r = convert(AoutBuilder().magic(magic).section("a", 0x100, 2).stored("01 02").build());
    EXPECT_EQ(r.code, 0) << std::hex << magic << ": " << r.err;
    EXPECT_EQ(lines_of(r.hex), (std::vector<std::string>{kTwoBytes, kEof}));
  }
  for (uint16_t magic : {0x0003, 0x0000, 0x0101}) {
    HexResult r = convert(AoutBuilder().magic(magic).section("a", 0x100, 2).build());
    EXPECT_EQ(r.code, 1) << std::hex << magic;
    EXPECT_EQ(r.err, "Fatal: \"" + r.in_path + "\" is not a valid a.out file.\n");
  }
}

// Files in which the range part can only be found when the header's size,
// the layout and the counts are all read right.
struct LayoutCase {
  const char* name;
  AoutFile file;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class HdLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(HdLayouts, FindTheRangePart) {
  HexResult r = convert(GetParam().file);
  ASSERT_EQ(r.code, 0) << r.err;
  Image expected;
  image_put(expected, 0x1000, std::string("\x00\x01\x02\x03", 4));
  image_put(expected, 0x1008, std::string("\x04\x05\x06\x07", 4));
  expect_srec_image(r.hex_path, expected);
}

AoutBuilder holes_of_80166() {
  return AoutBuilder()
      .section("a", 0x1000, 12)
      .hole(0x1004, 0x1008)
      .symbol("x", {.value = 1, .section = "a"})
      .symbol("a_longer_name", {.value = 2, .section = "a"});
}

AoutBuilder runs_of_another_processor() {
  return AoutBuilder()
      .narrow()
      .magic(0x0401)
      .section("a", 0x1000, 12)
      .stored("00 01 02 03 04 05 06 07")
      .range({.section = "a", .start = 0x1000, .end = 0x1004})
      .range({.section = "a", .start = 0x1008, .end = 0x100C})
      .symbol("x", {.value = 1, .section = "a"});
}

const LayoutCase kLayouts[] = {
    {"WideWithCountExtension", holes_of_80166().build()},
    {"WideWithSkippedRecords", holes_of_80166().skipped(3).build()},
    // More than 65535 skipped records: the surplus is in the count extension.
    {"WideCountBeyond16Bits", holes_of_80166().skipped(0x10002).build()},
    // Version byte with bit 1: wide records, but no count extension.
    {"WideTwentyByteHeader", holes_of_80166().version(2).build()},
    {"Narrow", runs_of_another_processor().skipped(2).build()},
    // Version 4 with another processor: narrow records after a 22-byte header.
    {"NarrowTwentyTwoByteHeader", runs_of_another_processor().version(4).build()},
};

INSTANTIATE_TEST_SUITE_P(Hexform, HdLayouts, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

TEST(HdLayouts, NarrowSectionCountIsOneByte) {
  AoutFile f = AoutBuilder().narrow().section("a", 0x100, 2).stored("01 02").build();
  f.header.sections_hi = 1;  // not part of the count in the narrow layout
  HexResult r = convert(f);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(lines_of(r.hex), (std::vector<std::string>{kTwoBytes, kEof}));
}

TEST(HdLayouts, WithoutRangeRecordsNoRangePartIsNeeded) {
  AoutFile f = AoutBuilder().narrow().section("a", 0x100, 2).stored("01 02").build();
  f.range_part = false;
  HexResult r = convert(f);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(lines_of(r.hex), (std::vector<std::string>{kTwoBytes, kEof}));
}

// ---- cut files ----

// Every proper prefix of a valid file ends with exit code 1, an end-of-input
// message and no end-of-file record. A file without range records may end
// after its name area: that prefix is a whole file.
void expect_every_prefix_fails(const AoutFile& f, const std::vector<std::string>& opts, bool piped) {
  const std::string whole = f.bytes();
  HexResult full = piped ? convert_piped(whole, opts) : convert_bytes(whole, opts);
  ASSERT_EQ(full.code, 0) << full.err;
  const bool has_ranges = (f.header.magic & 0x0400) || f.header.processor == 6;
  for (size_t n = 0; n < whole.size(); ++n) {
    if (!has_ranges && n == f.layout().ranges_at) continue;
    HexResult r = piped ? convert_piped(whole.substr(0, n), opts) : convert_bytes(whole.substr(0, n), opts);
    const std::string name = piped ? "stdin" : r.in_path;
    std::set<std::string> expected = {
        "Fatal: unexpected end of inputfile \"" + name + "\"\n",
        "Fatal: -p flag: unexpected end of inputfile.\n",
    };
    for (int j = 0; j < 3; ++j) {
      expected.insert(format("Fatal: unexpected end of inputfile while reading contents of section %d.\n", j));
      expected.insert(format("Fatal: skipping section %d: unexpected end of inputfile.\n", j));
    }
    EXPECT_EQ(r.code, 1) << "prefix of " << n << " bytes";
    EXPECT_TRUE(expected.count(r.err)) << "prefix of " << n << " bytes: " << r.err;
    EXPECT_EQ(r.hex.find(kEof), std::string::npos) << "prefix of " << n << " bytes";
  }
}

AoutFile three_sections() {
  return AoutBuilder()
      .section("a", 0x1000, 0x20)
      .hole(0x1008, 0x1010)
      .section("b", 0x2000, 0x10)
      .section("c", 0x3000, 0x10)
      .hole(0x3000, 0x3004)
      .skipped(1)
      .symbol("x", {.value = 1, .section = "a"})
      .build();
}

TEST(HdCutFiles, EveryPrefixFails) {
  expect_every_prefix_fails(three_sections(), {}, false);
  expect_every_prefix_fails(three_sections(), {"-s0,2"}, false);
  expect_every_prefix_fails(three_sections(), {"-p4", "-e4"}, false);
  expect_every_prefix_fails(runs_of_another_processor().build(), {}, false);
}

TEST(HdCutFiles, EveryPrefixFailsOnAPipe) {
  AoutFile f = AoutBuilder()
                   .narrow()
                   .section("a", 0x1000, 0x10)
                   .section("b", 0x2000, 0x10)
                   .section("c", 0x3000, 0x10)
                   .symbol("x", {.value = 1, .section = "a"})
                   .build();
  expect_every_prefix_fails(f, {}, true);
  expect_every_prefix_fails(f, {"-s0,2"}, true);
  // 80166 files without holes need no repositioning either.
  expect_every_prefix_fails(
      AoutBuilder().section("a", 0x1000, 0x10).section("b", 0x2000, 0x10).section("c", 0x3000, 0x10).build(), {"-s2"},
      true);
}

TEST(HdCutFiles, EndInsideTheSectionRecordsNamesTheInput) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 0x10).section("b", 0x2000, 0x10).build();
  const std::string cut = f.bytes().substr(0, aout::kHeaderWide + 30);
  HexResult r = convert_bytes(cut, {});
  EXPECT_EQ(r.err, "Fatal: unexpected end of inputfile \"" + r.in_path + "\"\n");
  EXPECT_EQ(r.hex, "");
  EXPECT_EQ(convert_piped(cut).err, "Fatal: unexpected end of inputfile \"stdin\"\n");
}

TEST(HdCutFiles, AnOptionalRangePartMustBeWhole) {
  // No range records are read from this file, yet a range part that is
  // there but cut short means a cut file.
  AoutFile f = AoutBuilder()
                   .narrow()
                   .section("a", 0x100, 2)
                   .stored("01 02")
                   .range({.section = "a", .start = 0x100, .end = 0x102})
                   .build();
  std::string bytes = f.bytes();
  EXPECT_EQ(convert_bytes(bytes, {}).code, 0);
  bytes.pop_back();
  HexResult r = convert_bytes(bytes, {});
  EXPECT_EQ(r.err, "Fatal: unexpected end of inputfile \"" + r.in_path + "\"\n");
}

}  // namespace
