// The Intel hex record writer over runs and holes, with word addressing,
// and on streams: piped input, write errors and a large image. Every output
// is also read back by srec_cat.
#include <gtest/gtest.h>

#include "tests/hexform/hex_write_fixture.h"

namespace {

// ---- runs and holes ----

TEST(HexHoles, DataBeforeTheLastHoleLandsAtItsAddress) {
  // Each entry of placed gives an address, a section number, an offset into that section's stored
  // bytes and a length. The holes take 8 and 0x18 of the 0x40 bytes, so 0x20 are stored, and the
  // runs use them up as 8, 0x10 and 8 without gaps.
  AoutFile f = AoutBuilder().section("a", 0x1000, 0x40).hole(0x1008, 0x1010).hole(0x1020, 0x1038).build();
  convert_ok(f, {}, placed({{0x1000, 0, 0, 8}, {0x1010, 0, 8, 0x10}, {0x1038, 0, 0x18, 8}}));
}

// The section starts in page 0, but the hole of 0x1000 bytes puts its second run at 0x10010 in
// page 1. The extended address must therefore follow the run and not the section's start, with
// either kind of record.
TEST(HexHoles, ARunInAnotherPageThanItsSection) {
  AoutFile f = AoutBuilder().section("a", 0xF000, 0x2000).hole(0xF010, 0x10010).build();
  convert_ok(f, {}, placed({{0xF000, 0, 0, 0x10}, {0x10010, 0, 0x10, 0xFF0}}));
  convert_ok(f, {"-i16"}, placed({{0xF000, 0, 0, 0x10}, {0x10010, 0, 0x10, 0xFF0}}));
}

// Section b stores nothing, yet it still counts, so c is section 2 in the expected image. The hole
// at the start of a moves its first stored byte to 0x1010.
TEST(HexHoles, HoleAtTheStartAndSectionsFullyCovered) {
  AoutFile f = AoutBuilder()
                   .section("a", 0x1000, 0x20)
                   .hole(0x1000, 0x1010)
                   .section("b", 0x2000, 0x10)
                   .hole(0x2000, 0x2010)
                   .section("c", 0x3000, 0x10)
                   .build();
  convert_ok(f, {}, placed({{0x1010, 0, 0, 0x10}, {0x3000, 2, 0, 0x10}}));
}

// Here a record names bytes that are present, with the end exclusive, instead of a gap. The two
// runs of a take 0x10 stored bytes each, and the rest of its 0x100 addresses stay empty.
TEST(HexRuns, RangeRecordsOfOtherProcessorsAreRuns) {
  // Bit 10 of the magic word: the range records list the runs.
  AoutFile f = AoutBuilder()
                   .narrow()
                   .magic(0x0401)
                   .section("a", 0x2000, 0x100)
                   .stored_bytes(pattern(0, 0, 0x20))
                   .range({.section = "a", .start = 0x2000, .end = 0x2010})
                   .range({.section = "a", .start = 0x2080, .end = 0x2090})
                   .section("b", 0x3000, 0x10)
                   .range({.section = "b", .start = 0x3000, .end = 0x3010})
                   .build();
  convert_ok(f, {}, placed({{0x2000, 0, 0, 0x10}, {0x2080, 0, 0x10, 0x10}, {0x3000, 1, 0, 0x10}}));
}

// The upper half of 0x23450 is 2, so the first line must select page 2 before any data. Its
// checksum is F8, since 02 + 04 + 02 is 8.
TEST(HexRuns, WithoutRangeRecordsASectionAbove64KIsOneRun) {
  AoutFile f = AoutBuilder().narrow().section("a", 0x23450, 0x30).build();
  HexResult r = convert_ok(f, {}, placed({{0x23450, 0, 0, 0x30}}));
  EXPECT_EQ(lines_of(r.hex)[0], ":020000040002F8");
}

struct BadRanges {
  const char* name;
  AoutFile file;
  std::string err;
};

void PrintTo(const BadRanges& c, std::ostream* os) { *os << c.name; }

class HexBadRanges : public testing::TestWithParam<BadRanges> {};

// The whole error text is compared, so a second message after the first would fail the test as
// well.
TEST_P(HexBadRanges, EndTheRun) {
  HexResult r = convert(GetParam().file);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, GetParam().err);
}

// Defined above the table because the rows copy it while the program starts up.
const std::string kInconsistent0 = "Fatal: inconsistent range records for section 0\n";

// The two messages divide the cases. Records that leave the section, run backwards, overlap or
// cover too much are inconsistent; records that run out too early are missing. Holes must add up
// to size minus stored bytes: with 0x40 and 0x30 that is 0x10, so one hole of 8 is too few, while
// with 0x40 and 0x3C it is 4 and the same hole too much. Runs must add up to the stored bytes:
// 0x20 stored with one run of 0x10 leaves half of them without an address.
const BadRanges kBadRanges[] = {
    {"HolesOutOfOrder", AoutBuilder().section("a", 0x1000, 0x40).hole(0x1020, 0x1028).hole(0x1008, 0x1010).build(),
     kInconsistent0},
    {"HolesOverlap", AoutBuilder().section("a", 0x1000, 0x40).hole(0x1008, 0x1018).hole(0x1010, 0x1020).build(),
     kInconsistent0},
    {"HoleLeavesTheSection", AoutBuilder().section("a", 0x1000, 0x40).hole(0x1038, 0x1048).build(), kInconsistent0},
    {"HoleBeforeTheSection", AoutBuilder().section("a", 0x1000, 0x40).hole(0x0FF8, 0x1000).build(), kInconsistent0},
    {"HolesExceedSizeMinusStored",
     AoutBuilder().section("a", 0x1000, 0x40).stored_bytes(pattern(0, 0, 0x3C)).hole(0x1008, 0x1010).build(),
     kInconsistent0},
    {"MoreHolesThanSizeMinusStored",
     AoutBuilder()
         .section("a", 0x1000, 0x40)
         .stored_bytes(pattern(0, 0, 0x38))
         .hole(0x1008, 0x1010)
         .hole(0x1020, 0x1028)
         .build(),
     kInconsistent0},
    {"StoredBeyondTheSize",
     AoutBuilder().section("a", 0x1000, 0x10).stored_bytes(pattern(0, 0, 0x20)).hole(0x1000, 0x1000).build(),
     kInconsistent0},
    {"FewerHolesThanSizeMinusStored",
     AoutBuilder().section("a", 0x1000, 0x40).stored_bytes(pattern(0, 0, 0x30)).hole(0x1008, 0x1010).build(),
     "Fatal: missing range record(s)\n"},
    // A later section's record is never taken for this one.
    {"OnlyALaterSectionHasRecords",
     AoutBuilder()
         .section("a", 0x1000, 0x40)
         .stored_bytes(pattern(0, 0, 0x30))
         .section("b", 0x2000, 0x40)
         .hole(0x2008, 0x2018)
         .build(),
     "Fatal: missing range record(s)\n"},
    {"RunsBeyondTheStoredBytes",
     AoutBuilder()
         .narrow()
         .magic(0x0401)
         .section("a", 0x2000, 0x100)
         .stored_bytes(pattern(0, 0, 0x10))
         .range({.section = "a", .start = 0x2000, .end = 0x2020})
         .build(),
     kInconsistent0},
    {"RunLeavesTheSection",
     AoutBuilder()
         .narrow()
         .magic(0x0401)
         .section("a", 0x2000, 0x10)
         .stored_bytes(pattern(0, 0, 0x10))
         .range({.section = "a", .start = 0x2008, .end = 0x2018})
         .build(),
     kInconsistent0},
    {"RunsOutOfOrder",
     AoutBuilder()
         .narrow()
         .magic(0x0401)
         .section("a", 0x2000, 0x100)
         .stored_bytes(pattern(0, 0, 0x20))
         .range({.section = "a", .start = 0x2080, .end = 0x2090})
         .range({.section = "a", .start = 0x2000, .end = 0x2010})
         .build(),
     kInconsistent0},
    {"RunsUsedUp",
     AoutBuilder()
         .narrow()
         .magic(0x0401)
         .section("a", 0x2000, 0x100)
         .stored_bytes(pattern(0, 0, 0x20))
         .range({.section = "a", .start = 0x2000, .end = 0x2010})
         .build(),
     "Fatal: missing range record(s)\n"},
};

// The names become part of the test names, where googletest accepts only letters, digits and
// underscores and wants no duplicates.
INSTANTIATE_TEST_SUITE_P(Hexform, HexBadRanges, testing::ValuesIn(kBadRanges),
                         [](const testing::TestParamInfo<BadRanges>& i) { return std::string(i.param.name); });

// The empty record in front must be passed over to reach the one that places the 0x10 stored
// bytes. The empty one at the end comes when those bytes are used up and must not be taken for an
// error.
TEST(HexRuns, ProgressWithZeroLengthRecords) {
  // Zero-length records are used up like any other and leave no bytes.
  AoutFile f = AoutBuilder()
                   .narrow()
                   .magic(0x0401)
                   .section("a", 0x2000, 0x100)
                   .stored_bytes(pattern(0, 0, 0x10))
                   .range({.section = "a", .start = 0x2000, .end = 0x2000})
                   .range({.section = "a", .start = 0x2040, .end = 0x2050})
                   .range({.section = "a", .start = 0x2060, .end = 0x2060})
                   .build();
  convert_ok(f, {}, placed({{0x2040, 0, 0, 0x10}}));
}

// ---- word addressing ----

HexResult convert_words(const AoutFile& f, const std::vector<std::string>& opts, const Image& expected) {
  HexResult r = convert(f, opts);
  EXPECT_EQ(r.code, 0) << r.err;
  // The image read back counts bytes while the records count words, so expected addresses are
  // twice the section's: word 0x1000 is byte 0x2000.
  SrecRead read = srec_word_image(r.hex);
  EXPECT_EQ(read.status, 0) << read.errors;
  EXPECT_EQ(read.errors, "");
  EXPECT_EQ(show(read.image), show(expected));
  return r;
}

// A full record of 32 bytes covers 0x10 words, so the second starts at 1010, not at 1020.
TEST(HexWords, AddressesCountWords) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 40).build();
  HexResult r = convert_words(f, {"-w"}, placed({{0x2000, 0, 0, 40}}));
  EXPECT_EQ(lines_of(r.hex),
            (std::vector<std::string>{":20100000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FE0",
                                      ":081010002021222324252627BC", kEof}));
}

// No -w is given; the same addresses as with the option show that the processor number alone
// switches the counting.
TEST(HexWords, Processor5TurnsWordAddressingOn) {
  AoutFile f = AoutBuilder().narrow().processor(5).section("a", 0x1000, 40).build();
  HexResult r = convert_words(f, {}, placed({{0x2000, 0, 0, 40}}));
  EXPECT_EQ(addresses_of_data(r.hex), (std::vector<std::string>{"1000", "1010"}));
}

// From word 0xFFF8 only 8 words, or 16 bytes, fit before the boundary. The 32-byte record is split
// there, the rest follows the record for page 1 at address 0000, and the next full record starts
// at word 8.
TEST(HexWords, SplitAt64KPutsTwiceTheWordsFirst) {
  AoutFile f = AoutBuilder().section("a", 0xFFF8, 0x40).build();
  HexResult r = convert_words(f, {"-w"}, placed({{0x1FFF0, 0, 0, 0x40}}));
  EXPECT_EQ(lines_of(r.hex), (std::vector<std::string>{
                                 ":10FFF800000102030405060708090A0B0C0D0E0F81", ":020000040001F9",
                                 ":10000000101112131415161718191A1B1C1D1E1F78",
                                 ":20000800202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3FE8", kEof}));
}

// These 16 bytes end with word 0xFFFF, exactly at the boundary. Data and end record are the only
// ones allowed; a type 04 record would mean that the limit was taken one too early.
TEST(HexWords, ShortRecordEndingAtTheBoundaryIsNotSplit) {
  AoutFile f = AoutBuilder().section("a", 0xFFF8, 0x10).build();
  HexResult r = convert_words(f, {"-w"}, placed({{0x1FFF0, 0, 0, 0x10}}));
  EXPECT_EQ(types(r.hex), (std::vector<std::string>{"00", "01"}));
}

// The 6 skipped bytes are 3 words, hence address 1003. With -p5 the start moves back to byte 4,
// and -e4 then takes bytes 4 to 7.
TEST(HexWords, OffsetsCountHalf) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 40).build();
  HexResult r = convert_words(f, {"-w", "-p6"}, placed({{0x2006, 0, 6, 34}}));
  EXPECT_EQ(addresses_of_data(r.hex), (std::vector<std::string>{"1003", "1013"}));
  // An odd offset starts at its word.
  convert_words(f, {"-w", "-p5", "-e4"}, placed({{0x2004, 0, 4, 4}}));
}

// The length of 5 is rounded up to 6 bytes, so addresses advance by 3 words and the 20 bytes split
// into 6, 6, 6 and 2. An odd record would leave the next one starting in the middle of a word.
TEST(HexWords, OddRecordLengthsHoldWholeWords) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 20).build();
  HexResult r = convert_words(f, {"-w", "-l5"}, placed({{0x2000, 0, 0, 20}}));
  EXPECT_EQ(addresses_of_data(r.hex), (std::vector<std::string>{"1000", "1003", "1006", "1009"}));
}

// A run's own address is doubled, not its distance in bytes from the section: 0x1020 becomes
// 0x2040. The -a value counts words too, so 0x1000 + 0x8000 is byte 0x12000.
TEST(HexWords, RunsStartAtTheirOwnAddress) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 0x40).hole(0x1010, 0x1020).build();
  convert_words(f, {"-w"}, placed({{0x2000, 0, 0, 0x10}, {0x2040, 0, 0x10, 0x20}}));
  convert_words(f, {"-w", "-a8000"}, placed({{0x12000, 0, 0, 0x10}, {0x12040, 0, 0x10, 0x20}}));
}

// ---- streams ----

TEST(HexStreams, PipedInputSkipsSectionsAndOffsets) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 0x30).section("b", 0x2000, 0x30).build();
  // A pipe can't seek, so section a and the first 8 bytes of b have to be read and dropped. If
  // that count were wrong, the pattern would show other bytes at 0x2008.
  HexResult r = convert_piped(f.bytes(), {"-s1", "-p8"});
  ASSERT_EQ(r.code, 0) << r.err;
  expect_srec_image(r.hex_path, placed({{0x2008, 1, 8, 0x28}}));
}

TEST(HexStreams, PipedInputWithoutHolesNeedsNoRepositioning) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 0x30).section("b", 0x2000, 0x30).build();
  HexResult r = convert_piped(f.bytes());
  ASSERT_EQ(r.code, 0) << r.err;
  expect_srec_image(r.hex_path, placed({{0x1000, 0, 0, 0x30}, {0x2000, 1, 0, 0x30}}));
}

// The stored bytes can't be placed without the range records, and reading those needs a
// repositioning that a pipe refuses. The run has to end with a message rather than put data at
// wrong addresses.
TEST(HexStreams, PipedInputWithHolesEndsClearly) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 0x30).hole(0x1010, 0x1018).build();
  HexResult r = convert_piped(f.bytes());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Fatal: can't read the range records of \"stdin\": the input can't be repositioned.\n");
}

TEST(HexStreams, WriteErrorsEndTheRun) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test, so the lines below are still compiled on Windows but not
  // run.
  GTEST_SKIP() << "Windows has no device whose every write fails (/dev/full)";
#endif
  std::string path = AoutBuilder().section("a", 0x1000, 0x30).build().write_temp("in.out");
  // The device opens normally and fails on writing. With so little output a buffered stream may
  // not notice before it is flushed or closed, so errors at that point have to count too.
  HexResult r = run_hexform({path, "/dev/full"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Fatal: error while writing \"/dev/full\".\n");
}

// Section a runs from page 3 into page 6, and b then needs page 0 again. Records of 250 bytes
// don't divide the 0x1000 bytes left in page 3: after 16 of them 96 bytes remain, so the next
// record has to be split at the boundary.
TEST(HexStreams, LargeImageStreamsThrough) {
  // Many records across several pages, compared with srec_cat's reading.
  AoutFile f = AoutBuilder().section("a", 0x3F000, 0x30000).section("b", 0x100, 0x1234).build();
  Image expected;
  image_put(expected, 0x3F000, pattern(0, 0, 0x30000));
  image_put(expected, 0x100, pattern(1, 0, 0x1234));
  convert_ok(f, {"-l250"}, expected);
}

}  // namespace
