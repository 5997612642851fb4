// The Intel hex record writer: record lines, 64 K boundaries, extended and
// start address records, zero suppression, partial conversion, section
// selection, address offsets and segment conversion. Every output is also
// read back by srec_cat.
#include <gtest/gtest.h>

#include "tests/hexform/hex_write_fixture.h"

namespace {

// ---- worked lines ----

struct LineCase {
  // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  AoutFile file;
  std::vector<std::string> opts;
  // The complete expected output, closing record included, without line ends.
  std::vector<std::string> lines;
};

// googletest finds this by argument-dependent lookup when it reports a parameter; without it a
// failure would dump the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// Needs no state of its own: each case brings its load file and options along in the parameter.
class WorkedLines : public testing::TestWithParam<LineCase> {};

// The text is compared first, then srec_cat reads the same file to confirm form and checksums
// independently. The image is not compared, since exact lines already fix it. Cases with only
// closing records pass because srec_image turns the "no data" complaint into status 0.
TEST_P(WorkedLines, AreWrittenExactly) {
  const LineCase& c = GetParam();
  HexResult r = convert(c.file, c.opts);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(lines_of(r.hex), c.lines);
  SrecRead read = srec_image(r.hex_path);
  EXPECT_EQ(read.status, 0) << read.errors;
  EXPECT_EQ(read.errors, "");
}

// The last byte of a record makes the sum of all its bytes zero modulo 256: for :020100000102FA,
// 02+01+00+00+01+02 is 06, and FA is its complement. A data record holds 32 bytes (20 in hex)
// unless -l says otherwise, so 40 bytes give records of 32 and 8.
const LineCase kWorkedLines[] = {
    {"TwoBytesAt0100", AoutBuilder().section("a", 0x100, 2).stored("01 02").build(), {}, {":020100000102FA", kEof}},
    {"FortyBytesGiveAFullAndAShortRecord",
     AoutBuilder().section("a", 0x2000, 40).build(),
     {},
     {":20200000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FD0", ":0820200020212223242526279C",
      kEof}},
    {"Page1NeedsAnExtendedLinearRecord",
     AoutBuilder().section("a", 0x10000, 2).stored("01 02").build(),
     {},
     {":020000040001F9", ":020000000102FB", kEof}},
    // The one extended segment record of hex16 output comes at the first
    // selected section; a run above 64 K then has its own before it.
    {"Hex16Page1",
     AoutBuilder().section("a", 0x10000, 2).stored("01 02").build(),
     {"-i16"},
     {":020000021000EC", ":020000021000EC", ":020000000102FB", kEof}},
    {"StartLinearAddress", AoutBuilder().section("a", 0x100, 0).build(), {"-c1,1234"}, {":0400000500011234B0", kEof}},
    {"StartSegmentAddress",
     AoutBuilder().section("a", 0x100, 0).build(),
     {"-c1,1234", "-i16"},
     {":020000020000FC", ":0400000300011234B2", kEof}},
    {"StartAddressLowerPartOnly",
     AoutBuilder().section("a", 0x100, 0).build(),
     {"-cFFFF"},
     {":040000050000FFFFF9", kEof}},
    {"OnlyEmptySections", AoutBuilder().section("a", 0x100, 0).section("b", 0x200, 0).build(), {}, {kEof}},
    {"OnlyEmptySectionsHex16",
     AoutBuilder().section("a", 0x100, 0).section("b", 0x200, 0).build(),
     {"-i16"},
     {":020000020000FC", kEof}},
    {"NoSectionsAtAll", AoutBuilder().build(), {}, {kEof}},
    // Under -i32 every run has an extended linear record before it.
    {"Hex32RecordBeforeEveryRun",
     AoutBuilder().section("a", 0x100, 4).stored("01 02").hole(0x101, 0x103).build(),
     {"-i32"},
     {":020000040000FA", ":0101000001FD", ":020000040000FA", ":0101030002F9", kEof}},
    // -i16 stays in force after -i8: the record kind is 8, the extended
    // records are of the segment kind.
    {"Hex16SurvivesI8",
     AoutBuilder().section("a", 0x100, 2).stored("01 02").build(),
     {"-i16", "-i8"},
     {":020000020000FC", ":020100000102FA", kEof}},
};

INSTANTIATE_TEST_SUITE_P(Hexform, WorkedLines, testing::ValuesIn(kWorkedLines),
                         [](const testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

// ---- 64 K boundaries ----

TEST(HexBoundary, FullRecordEndingAtFFFFIsFollowedByTheNextPage) {
  // 0xFFE0 + 0x20 is 0x10000, so a full record of 32 bytes ends on the last byte of page 0. The
  // extended record follows even though no data comes after it, and it leaves the image unchanged.
  AoutFile f = AoutBuilder().section("a", 0xFFE0, 0x20).build();
  HexResult r = convert_ok(f, {}, placed({{0xFFE0, 0, 0, 0x20}}));
  EXPECT_EQ(lines_of(r.hex),
            (std::vector<std::string>{":20FFE000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F11",
                                      ":020000040001F9", kEof}));
}

// The data also ends at 0xFFFF, but its 16 bytes are less than a full record, so no extended
// record follows.
TEST(HexBoundary, ShortRecordEndingAtFFFFIsNot) {
  AoutFile f = AoutBuilder().section("a", 0xFFF0, 0x10).build();
  HexResult r = convert_ok(f, {}, placed({{0xFFF0, 0, 0, 0x10}}));
  EXPECT_EQ(lines_of(r.hex), (std::vector<std::string>{":10FFF000000102030405060708090A0B0C0D0E0F89", kEof}));
}

// Of the 32 bytes, 16 fit below 0x10000. The other 16 need page 1 announced first, or a reader
// would put them at address 0.
TEST(HexBoundary, CrossingRecordIsSplitWithAnExtendedRecordBetween) {
  AoutFile f = AoutBuilder().section("a", 0xFFF0, 0x20).build();
  HexResult r = convert_ok(f, {}, placed({{0xFFF0, 0, 0, 0x20}}));
  EXPECT_EQ(lines_of(r.hex), (std::vector<std::string>{":10FFF000000102030405060708090A0B0C0D0E0F89", ":020000040001F9",
                                                       ":10000000101112131415161718191A1B1C1D1E1F78", kEof}));
}

// The 0x50 bytes are cut at 0xFFF0, 0x10010 and 0x10030, as if there were no boundary. Only the
// first record is split, into FFF0 and 0000 with 16 bytes each; the next one starts at 0010 and is
// full again, not shifted to a grid that begins at 0x10000.
TEST(HexBoundary, RecordsAfterASplitKeepTheirGrid) {
  AoutFile f = AoutBuilder().section("a", 0xFFF0, 0x50).build();
  HexResult r = convert_ok(f, {}, placed({{0xFFF0, 0, 0, 0x50}}));
  EXPECT_EQ(addresses_of_data(r.hex), (std::vector<std::string>{"FFF0", "0000", "0010", "0030"}));
}

TEST(HexBoundary, LaterSectionsBelow64KGetTheirPageBack) {
  // Once a boundary was crossed, every run has an extended record before it.
  AoutFile f = AoutBuilder().section("a", 0xFFF0, 0x20).section("b", 0x100, 4).build();
  // Section b lies in page 0, but page 1 is still in force after section a. Without the second 04
  // record its bytes would be read at 0x10100.
  HexResult r = convert_ok(f, {}, placed({{0xFFF0, 0, 0, 0x20}, {0x100, 1, 0, 4}}));
  EXPECT_EQ(types(r.hex), (std::vector<std::string>{"00", "04", "00", "04", "00", "01"}));
  EXPECT_EQ(lines_of(r.hex)[3], ":020000040000FA");
}

TEST(HexBoundary, SplitUnderHex16UsesSegmentRecords) {
  AoutFile f = AoutBuilder().section("a", 0x2FFF0, 0x20).build();
  HexResult r = convert_ok(f, {"-i16"}, placed({{0x2FFF0, 0, 0, 0x20}}));
  EXPECT_EQ(lines_of(r.hex)[0], ":020000022000DC");
  EXPECT_EQ(lines_of(r.hex)[3], ":020000023000CC");
}

// The address in the message is that of the section's last byte, 0x100000 + 4 - 1.
TEST(HexBoundary, Hex16CannotReachBeyondOneMegabyte) {
  AoutFile f = AoutBuilder().section("a", 0x100000, 4).build();
  HexResult r = convert(f, {"-i16"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Fatal: section 0: address 0x100003 can't be reached with segment address records.\n");
}

// ---- record length and zero suppression ----

TEST(HexRecordLength, UpTo252BytesFitOneRecord) {
  // The argument of -l is decimal: 252 appears as FC in the length field. Two lines in all mean
  // that the data was not split.
  AoutFile f = AoutBuilder().section("a", 0x100, 252).build();
  HexResult r = convert_ok(f, {"-l252"}, placed({{0x100, 0, 0, 252}}));
  EXPECT_EQ(lines_of(r.hex)[0].substr(0, 9), ":FC010000");
  EXPECT_EQ(lines_of(r.hex).size(), 2u);
}

TEST(HexRecordLength, A253ByteRecordIsRefused) {
  HexResult r = convert(AoutBuilder().section("a", 0x100, 253).build(), {"-l253"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Fatal: recordlength to large.\n");
  // No record, not even the closing one, may be left behind by a refused conversion.
  EXPECT_EQ(r.hex, "");
}

// The limit applies to the bytes a record really holds, not to the option: 20 bytes pass under
// -l1000.
TEST(HexRecordLength, ShortRecordsOfALongLengthAreFine) {
  convert_ok(AoutBuilder().section("a", 0x100, 20).build(), {"-l1000"}, placed({{0x100, 0, 0, 20}}));
}

TEST(HexZeros, ZeroRecordsAreLeftOutAndTheNextKeepsItsAddress) {
  // The zeros fill exactly the second record of 16 bytes, at 0x110. The patterns around them run
  // from 0x10 and from 0x20, so neither holds a zero byte and a dropped record can only be the
  // middle one.
  std::string bytes = pattern(1, 0, 16) + std::string(16, '\0') + pattern(2, 0, 16);
  AoutFile f = AoutBuilder().section("a", 0x100, 48).stored_bytes(bytes).build();
  Image expected;
  image_put(expected, 0x100, pattern(1, 0, 16));
  image_put(expected, 0x120, pattern(2, 0, 16));
  HexResult r = convert_ok(f, {"-z", "-l16"}, expected);
  EXPECT_EQ(addresses_of_data(r.hex), (std::vector<std::string>{"0100", "0120"}));
}

// With -z a record of zeros is dropped before its length matters. The second conversion shows that
// the same 300 bytes are refused without -z.
TEST(HexZeros, LongZeroRecordIsLeftOutWithoutError) {
  HexResult r = convert_ok(AoutBuilder().section("a", 0x100, 300).fill(0).build(), {"-z", "-l300"}, {});
  EXPECT_EQ(lines_of(r.hex), std::vector<std::string>{kEof});
  EXPECT_EQ(convert(AoutBuilder().section("a", 0x100, 300).fill(0).build(), {"-l300"}).err,
            "Fatal: recordlength to large.\n");
}

// ---- section selection ----

TEST(HexSelection, UnlistedSectionsAreSkippedInTheInput) {
  // The stored bytes of section k start at 16 * k, so a skip that left the input at a wrong
  // position would show up as wrong data, not only as wrong addresses. Both separators, comma and
  // semicolon, are tried, and the list need not ascend.
  AoutFile f = AoutBuilder()
                   .section("a", 0x100, 0x30)
                   .section("b", 0x200, 0x30)
                   .section("c", 0x300, 0x30)
                   .section("d", 0x400, 0x30)
                   .build();
  convert_ok(f, {"-s3,1"}, placed({{0x200, 1, 0, 0x30}, {0x400, 3, 0, 0x30}}));
  convert_ok(f, {"-s0;2"}, placed({{0x100, 0, 0, 0x30}, {0x300, 2, 0, 0x30}}));
}

// Index 9 does not exist in a file of two sections; it is ignored without a message, and index 1
// still counts.
TEST(HexSelection, EntriesBeyondTheLastSectionMatchNothing) {
  AoutFile f = AoutBuilder().section("a", 0x100, 8).section("b", 0x200, 8).build();
  convert_ok(f, {"-s1,9"}, placed({{0x200, 1, 0, 8}}));
}

TEST(HexSelection, RangeRecordsOfSkippedSectionsArePassed) {
  // Each hole takes 8 bytes out of what is stored. Section b therefore continues at 0x218 with its
  // stored byte 0x10, and using the hole of section a for it would move that split.
  AoutFile f =
      AoutBuilder().section("a", 0x100, 0x20).hole(0x108, 0x110).section("b", 0x200, 0x20).hole(0x210, 0x218).build();
  convert_ok(f, {"-s1"}, placed({{0x200, 1, 0, 0x10}, {0x218, 1, 0x10, 8}}));
}

// ---- partial conversion ----

TEST(HexPartial, OffsetAndCountTakeExactlyTheseBytes) {
  // The arguments of -p and -e are hexadecimal, unlike that of -l: conversion starts 0x10 bytes
  // into the section.
  AoutFile f = AoutBuilder().section("a", 0x1000, 0x40).section("b", 0x2000, 0x10).build();
  HexResult r = convert_ok(f, {"-p10", "-e8"}, placed({{0x1010, 0, 0x10, 8}}));
  EXPECT_EQ(types(r.hex), (std::vector<std::string>{"00", "01"}));
}

TEST(HexPartial, OffsetAloneConvertsTheRestAndTheLaterSections) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 0x40).section("b", 0x2000, 0x10).build();
  convert_ok(f, {"-p30"}, placed({{0x1030, 0, 0x30, 0x10}, {0x2000, 1, 0, 0x10}}));
}

TEST(HexPartial, OffsetAndCountRunAcrossHoles) {
  // The offset counts stored bytes and holes don't count. The hole leaves 0x20 of them, 0x10 on
  // each side, so stored byte 0x18 lies at 0x1020 + 8 = 0x1028. The count works the same way: 0x10
  // bytes from offset 8 are 8 before the hole and 8 after it.
  AoutFile f = AoutBuilder().section("a", 0x1000, 0x30).hole(0x1010, 0x1020).build();
  convert_ok(f, {"-p18"}, placed({{0x1028, 0, 0x18, 8}}));
  convert_ok(f, {"-p8", "-e10"}, placed({{0x1008, 0, 8, 8}, {0x1020, 0, 0x10, 8}}));
}

// Section 1 is selected but empty, so the offset passes on to section 2, where 0x20 - 4 = 0x1C
// bytes remain.
TEST(HexPartial, OffsetAppliesToTheFirstSelectedSectionWithContents) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 0x20).section("empty", 0x1800, 0).section("c", 0x2000, 0x20).build();
  convert_ok(f, {"-s1,2", "-p4"}, placed({{0x2004, 2, 4, 0x1C}}));
}

// The count of 0x20 is used up exactly at the end of the first record; the remaining 8 bytes must
// not follow.
TEST(HexPartial, CountEqualToARecordEndsAfterThatRecord) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 40).build();
  convert_ok(f, {"-p0", "-e20"}, placed({{0x1000, 0, 0, 0x20}}));
}

// A count that has begun in a section is not carried into the next one, so section b stays out
// although 0xF8 bytes of the count are left.
TEST(HexPartial, CountBeyondTheSectionStopsAfterIt) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 8).section("b", 0x2000, 8).build();
  convert_ok(f, {"-e100"}, placed({{0x1000, 0, 0, 8}}));
}

// A zero count is accepted only together with -p; the output is then just the closing record.
TEST(HexPartial, ZeroCountWithOffsetConvertsNothing) {
  HexResult r = convert_ok(AoutBuilder().section("a", 0x1000, 8).build(), {"-p2", "-e0"}, {});
  EXPECT_EQ(lines_of(r.hex), std::vector<std::string>{kEof});
}

// An offset equal to the section's size is still valid. It leaves nothing to convert there, so the
// count starts fresh at the next section.
TEST(HexPartial, OffsetAtTheEndOfItsSectionPassesTheCountOn) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 8).section("b", 0x2000, 8).build();
  convert_ok(f, {"-p8", "-e4"}, placed({{0x2000, 1, 0, 4}}));
}

TEST(HexPartial, Errors) {
  AoutFile f = AoutBuilder().section("empty", 0x100, 0).section("a", 0x1000, 8).build();
  EXPECT_EQ(convert(f, {"-e0"}).err, "Fatal: -e option must be used in combination with -p opion!\n");
  // One byte more than the 8 that section 1 holds. The empty section 0 is passed over, hence the
  // number in the message.
  EXPECT_EQ(convert(f, {"-p9"}).err, "Fatal: -p flag: offset is too big for section 1 \n");
  std::string cut = f.bytes();
  // Only four bytes remain from image_at on. Offset 6 is within the section's size, so the error
  // comes from the input running out, not from the size check.
  cut.resize(f.layout().image_at + 4);
  EXPECT_EQ(convert_bytes(cut, {"-p6"}).err, "Fatal: -p flag: unexpected end of inputfile.\n");
}

// ---- address offset and segment conversion ----

TEST(HexOffset, IsAddedToEveryDataAddress) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 0x10).build();
  HexResult r = convert_ok(f, {"-a100"}, placed({{0x1100, 0, 0, 0x10}}));
  EXPECT_EQ(types(r.hex), (std::vector<std::string>{"00", "01"}));
}

// The offset is hexadecimal and counts toward the page: 0x1000 + 0x10000 is 0x11000, in page 1.
// The second conversion reaches 0xFFFF, the last address that needs no extended record.
TEST(HexOffset, AnOffsetBeyondFFFFSwitchesToExtendedRecords) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 0x10).build();
  HexResult r = convert_ok(f, {"-a10000"}, placed({{0x11000, 0, 0, 0x10}}));
  EXPECT_EQ(lines_of(r.hex)[0], ":020000040001F9");
  HexResult below = convert_ok(AoutBuilder().section("a", 0, 1).build(), {"-aFFFF"}, placed({{0xFFFF, 0, 0, 1}}));
  EXPECT_EQ(types(below.hex), (std::vector<std::string>{"00", "01"}));
}

// The section stores 0x30 bytes before the hole and 0x20 after it. With -a8 the first run still
// crosses 0x10000, now after 0x18 bytes; with -a12345 it moves to 0x22325 and crosses nothing. The
// second run must get the same offset again: 0x10020 + 0x12345 = 0x22365.
TEST(HexOffset, HoldsForEveryRunOfASectionThatCrosses64K) {
  AoutFile f = AoutBuilder().section("a", 0xFFE0, 0x60).hole(0x10010, 0x10020).build();
  convert_ok(f, {"-a8"}, placed({{0xFFE8, 0, 0, 0x30}, {0x10028, 0, 0x30, 0x20}}));
  convert_ok(f, {"-a12345"}, placed({{0x22325, 0, 0, 0x30}, {0x22365, 0, 0x30, 0x20}}));
}

TEST(HexSegments, SegmentedAddressesAreConverted) {
  // 0x0001:2345 is 0x10 + 0x2345.
  AoutFile f = AoutBuilder().flags(0x0008).section("a", 0x00012345, 0x10).build();
  convert_ok(f, {}, placed({{0x2355, 0, 0, 0x10}}));
  // With -O the address is taken as it stands, as a linear one.
  convert_ok(f, {"-O"}, placed({{0x12345, 0, 0, 0x10}}));
  // 0xF000:FFF8 is 0xF0000 + 0xFFF8 = 0xFFFF8. The 16 bytes run on past 0xFFFFF, which linear
  // records can express.
  convert_ok(AoutBuilder().flags(0x0008).section("a", 0xF000FFF8, 0x10).build(), {}, placed({{0xFFFF8, 0, 0, 0x10}}));
}

}  // namespace
