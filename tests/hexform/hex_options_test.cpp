// hexform's command line: the usage text, option values and their messages,
// file names, and the opening of the input and the output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "tests/hexform/hex_test_util.h"

namespace {

// The whole text is compared, spaces included: on standard output for -?, and after the message on
// the error stream for the option errors further down. A change of wording or layout in the
// program's usage text has to be repeated here or both groups of tests fail.
const char* const kUsage =
    "Usage: hexform [-l<count>] [-z] [-s<sectlist>] [-p<offset> [-e<hex>] ] [-i8]\n"
    "               [-i16 ] [-i32 ] [-c<address>] [-a<address>] [-w] [infile]\n"
    "               [[-o] outfile]\n"
    "       hexform -V\n"
    "       hexform -?\n"
    "\nExplanation of options:\n"
    "          -l count    : Number of bytes in Intel Hex record\n"
    "          -z          : Do not output records with zeroes only\n"
    "          -s sectlist : Convert sections in <section list> only\n"
    "          -i8         : Output Intel hex8 records\n"
    "          -i16        : Output Intel hex16 records\n"
    "          -i32        : Output Intel hex32 records\n"
    "          -c address  : Define the code start address\n"
    "          -a address  : Add offset to the address of data records\n"
    "          -e hex      : Convert specified number of bytes\n"
    "          -p offset   : Convert from specified offset in section\n"
    "          -w          : Select word address count instead of byte address count\n"
    "          -o          : Use named file for output\n"
    "          -V          : Display version header\n"
    "          -?          : Display explanation of options \n\n"
    "       If the infile and outfile are not specified, stdin and stdout are used.\n"
    "       If only one file is specified, stdout is used for output.\n";

// The two streams are kept apart: the header must start the error stream, while standard output
// holds the usage text and nothing else. The direct call of hex_usage shows that the text itself
// carries no header.
TEST(HexUsage, QuestionMarkShowsHeaderAndUsageAndEndsWell) {
  HexResult r = run_hexform({"-?"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kUsage);
  EXPECT_EQ(r.err.find("80166 Intel hex formatter v"), 0u) << r.err;
  std::ostringstream direct;
  hex_usage(direct);
  EXPECT_EQ(direct.str(), kUsage);
}

// The option stands between two file names, the first of which doesn't exist. A run that opened
// its input before acting on -V would end with an error instead of code 0, and one that opened its
// output would leave out.hex behind.
TEST(HexUsage, VersionAnywhereTouchesNoFile) {
  const std::string dir = make_temp_dir();
  HexResult r = run_hexform({dir + "/missing.out", "-V", dir + "/out.hex"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("QUORVEL"), std::string::npos);
  EXPECT_NE(access((dir + "/out.hex").c_str(), F_OK), 0);
}

// This test calls hexform_main itself because run_hexform runs with the header switched off, as
// the last check shows by expecting an empty error stream from the same conversion.
TEST(HexUsage, HeaderPrecedesAnOrdinaryRunUnlessSwitchedOff) {
  const std::string in = AoutBuilder().section("a", 0x100, 2).build().write_temp("in.out");
  const std::string out = make_temp_dir() + "/out.hex";
  std::string a0 = "hexform", a1 = in, a2 = out;
  // The program takes pointers to writable characters, so the arguments live in local strings that
  // must outlast the call. The closing null pointer follows the C convention for argv and isn't
  // part of the count of 3.
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  // The environment belongs to the whole process, so the variable stays unset after this line
  // until something sets it again.
  unsetenv("COPYRIGHT");
  std::ostringstream o, e;
  EXPECT_EQ(hexform_main(3, argv, o, e), 0);
  EXPECT_EQ(e.str().size(), 38u + std::string(" (c) 1997 QUORVEL\n").size()) << e.str();
  EXPECT_EQ(run_hexform({in, out}).err, "");  // COPYRIGHT=QUORVEL
}

// ---- option errors ----

struct OptionError {
  std::vector<std::string> args;
  std::string message;
  bool usage;  // the usage text follows the message
};

// googletest finds this function through the type of its argument, so it has to stay in the
// namespace of OptionError. It makes a failing case show its arguments instead of the bytes of the
// struct.
void PrintTo(const OptionError& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << ' ';
}

class HexOptionErrors : public testing::TestWithParam<OptionError> {};

// The cases run without a usable input, so the message has to come before any file is read. Unlike
// -?, an error sends the usage text to the error stream, which is why standard output must stay
// empty.
TEST_P(HexOptionErrors, EndTheRunWithTheirMessage) {
  const OptionError& c = GetParam();
  HexResult r = run_hexform(c.args);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.usage ? c.message + kUsage : c.message);
}

// These strings are built at program start in the order of their definitions, so they have to
// stand above the table that copies them.
const std::string kBadA = "-a option: startaddress not in hex notation.\n";
const std::string kBadC = "-c option: startaddress not in hex notation.\n";
const std::string kBigC = "-c option: address can't be greater then $FFFF.\n";
const std::string kBadE = "-e option: offsetaddress not in hex notation.\n";
const std::string kBadP = "-p option: offsetaddress not in hex notation.\n";
const std::string kBadS = "-s option: illegal section list.\n";
const std::string kBadL = "-l option, unrecognised length of line.\n";
const std::string kBadI = "-i option: illegal recordtype.\n";
const std::string kOtherI = "-i option: must be -i8, -i16 or -i32 (-i8 is default).\n";
const std::string kManySections = "Fatal: a.out file can't contain more than 255 sections!\n";

// Gives "-s0,1,...,255": 256 entries, though no number in it is above 255. It reaches the limit by
// the count of entries, where "-s256" reaches it by a single number; both expect the same message.
std::string all_sections() {
  std::string s = "-s0";
  for (int i = 1; i <= 255; ++i) {
    s += ',';  // appended piece by piece: g++ 12 warns falsely (-Wrestrict) about a concatenation
    s += std::to_string(i);
  }
  return s;
}

// Several rows sit just past a limit: -a100000000 is hex for 2 to the power 32, one more than 32
// bits hold, and -c10000 is one above FFFF. In {"-l", "16"} the count is a separate argument and
// isn't taken as the option's value, so -l counts as empty. The third field tells whether the
// usage text follows, which differs even within one option: -l0 shows it and -l-1 doesn't.
const OptionError kOptionErrors[] = {
    {{"-a"}, kBadA, true},
    {{"-axyz"}, kBadA, true},
    {{"-a-1"}, kBadA, true},
    {{"-a100000000"}, kBadA, true},
    {{"-c"}, kBadC, true},
    {{"-c-5"}, kBadC, true},
    {{"-c1,-2"}, kBadC, true},
    {{"-c1,"}, kBadC, true},
    {{"-c10000"}, kBigC, true},
    {{"-c1,10000"}, kBigC, true},
    {{"-c10000,1"}, kBigC, true},
    {{"-e"}, kBadE, true},
    {{"-e-1"}, kBadE, true},
    {{"-p"}, kBadP, true},
    {{"-p-4"}, kBadP, true},
    {{"-i"}, kBadI, true},
    {{"-ix"}, kBadI, true},
    {{"-i12"}, kOtherI, true},
    {{"-l"}, kBadL, true},
    {{"-l", "16"}, kBadL, true},
    {{"-l0"}, "-l option, length of line must be at least 1.\n", true},
    {{"-l-1"}, "Fatal: -l option, negative length of line.\n", false},
    {{"-s"}, kBadS, true},
    {{"-sx"}, kBadS, true},
    {{"-s1,"}, kBadS, true},
    {{"-s-1"}, kBadS, true},
    {{"-s2,-1"}, kBadS, true},
    {{"-s256"}, kManySections, false},
    {{all_sections()}, kManySections, false},
    {{"-s1,1"}, "Fatal: section 1 specified twice.\n", false},
    {{"-s5,5,1,1"}, "Fatal: section 5 specified twice.\n", false},  // found in exchange order
    {{"-x"}, "illegal option: -x\n", true},
    {{"-"}, "illegal option: -\n", true},
    {{"-Vx"}, "illegal option: -Vx\n", true},
    {{"-o"}, "-o option: output file name missing.\n", true},
    {{"a", "b", "c"}, "Fatal: I can use only one inputfile and one outputfile!\n", false},
    {{"-ob", "a", "c"}, "Fatal: I can use only one inputfile and one outputfile!\n", false},
    // Arguments are handled left to right: the first error ends the run.
    {{"-x", "-l-1"}, "illegal option: -x\n", true},
    // Quotes join what the shell split; one left open is the front end's error.
    {{"'in", "file"}, "kvr_startup: missing terminating quote\n", false},
};

// Without a name function the cases are numbered by their place in the table, so a row put in the
// middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Hexform, HexOptionErrors, testing::ValuesIn(kOptionErrors));

// ---- option values ----

struct OptionValue {
  std::vector<std::string> opts;
  std::vector<std::string> lines;  // the whole output
};

void PrintTo(const OptionValue& c, std::ostream* os) {
  for (const std::string& a : c.opts) *os << a << ' ';
}

class HexOptionValues : public testing::TestWithParam<OptionValue> {};

// The input is the same for each row, 16 bytes counting up from 00 at address 0x1000, so a
// difference between the outputs can only come from the options.
TEST_P(HexOptionValues, AreReadFromTheStartOfTheArgument) {
  AoutFile f = AoutBuilder().section("a", 0x1000, 16).build();
  HexResult r = convert(f, GetParam().opts);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(lines_of(r.hex), GetParam().lines);
}

// The last byte of a record makes the sum of its bytes zero modulo 256. Here 10 + 11 + 00 + 00 and
// the data's 78 give 99 hex, so it is 67; at address 1000 the sum is one less and the checksum 68.
const std::string kAt1100 = ":10110000000102030405060708090A0B0C0D0E0F67";
const std::string kAt1000 = ":10100000000102030405060708090A0B0C0D0E0F68";

// A second -c with one value replaces only the last part: after -c12,34, -c56 leaves 0012 and 0056
// in the type 05 record. The row with -a10000 moves the data to 0x11000, so even under -i8 an
// extended record for page 1 comes first.
const OptionValue kOptionValues[] = {
    {{"-a100"}, {kAt1100, ":00000001FF"}},
    {{"-a0x100"}, {kAt1100, ":00000001FF"}},
    {{"-a 100"}, {kAt1100, ":00000001FF"}},
    {{"-a+100junk"}, {kAt1100, ":00000001FF"}},
    {{"-l16xyz"}, {kAt1000, ":00000001FF"}},
    {{"-l8"}, {":081000000001020304050607CC", ":0810080008090A0B0C0D0E0F84", ":00000001FF"}},
    // White space before a number is any of C's, line ends included.
    {{"-l\n8"}, {":081000000001020304050607CC", ":0810080008090A0B0C0D0E0F84", ":00000001FF"}},
    {{"-l\r8"}, {":081000000001020304050607CC", ":0810080008090A0B0C0D0E0F84", ":00000001FF"}},
    {{"-a\t\f\v100"}, {kAt1100, ":00000001FF"}},
    {{"-c12,34"}, {":020000040000FA", kAt1000, ":0400000500120034B1", ":00000001FF"}},
    {{"-c12,34", "-c56"}, {":020000040000FA", kAt1000, ":04000005001200568F", ":00000001FF"}},
    {{"-a10000", "-i8"}, {":020000040001F9", kAt1000, ":00000001FF"}},
    {{"-zjunk", "-wjunk"}, {":10100000000102030405060708090A0B0C0D0E0F68", ":00000001FF"}},
    // Lengths beyond the 64-bit range saturate; one record holds the whole run.
    {{"-l99999999999999999999"}, {kAt1000, ":00000001FF"}},
    {{"-w", "-l99999999999999999999"}, {kAt1000, ":00000001FF"}},
};

INSTANTIATE_TEST_SUITE_P(Hexform, HexOptionValues, testing::ValuesIn(kOptionValues));

// The size of the list can only be judged once the file's section count is known, so this error
// needs a real input. Two entries for two sections are still accepted.
TEST(HexSectionList, MoreEntriesThanSectionsAreRefused) {
  AoutFile f = AoutBuilder().section("a", 0x100, 2).section("b", 0x200, 2).build();
  EXPECT_EQ(convert(f, {"-s0,1,2"}).err, "Fatal: too many sections specified (there are only 2).\n");
  EXPECT_EQ(convert(f, {"-s0,1"}).code, 0);
}

// Only section 1's bytes at 0x200 may appear. If the lists were added together, a record for 0x100
// would come first.
TEST(HexSectionList, ALaterListReplacesTheEarlier) {
  AoutFile f = AoutBuilder().section("a", 0x100, 2).stored("01 02").section("b", 0x200, 2).stored("03 04").build();
  HexResult r = convert(f, {"-s0", "-s1"});
  EXPECT_EQ(lines_of(r.hex), (std::vector<std::string>{":020200000304F5", ":00000001FF"}));
}

// ---- files ----

TEST(HexFiles, MissingInputIsReportedBeforeTheOutputIsCreated) {
  const std::string dir = make_temp_dir();
  HexResult r = run_hexform({dir + "/missing.out", dir + "/out.hex"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Fatal: can't open \"" + dir + "/missing.out\" for input.\n");
  // Were the output opened first, a mistyped input name would create an empty file or wipe an
  // existing one.
  EXPECT_NE(access((dir + "/out.hex").c_str(), F_OK), 0);
}

// By the time the contents are judged the output has been opened, so here the file exists and is
// empty, in contrast to a missing input.
TEST(HexFiles, NotALoadFileLeavesAnEmptyOutput) {
  HexResult r = convert_bytes("This is not a load file at all.", {});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Fatal: \"" + r.in_path + "\" is not a valid a.out file.\n");
  EXPECT_EQ(access(r.hex_path.c_str(), F_OK), 0);
  EXPECT_EQ(r.hex, "");
}

TEST(HexFiles, OutputThatCannotBeOpened) {
  const std::string in = AoutBuilder().section("a", 0x100, 2).build().write_temp("in.out");
  HexResult r = run_hexform({in, "/nonexistent-dir/out.hex"});
  EXPECT_EQ(r.err, "Fatal: can't open \"/nonexistent-dir/out.hex\" for output.\n");
  EXPECT_EQ(r.code, 1);
}

// Opening a file for output empties it, so the program has to recognise its input before that, by
// more than comparing the names as text. The bytes are read back after each attempt to show that
// the refusal came in time.
TEST(HexFiles, TheInputIsNeverItsOwnOutput) {
  const std::string bytes = AoutBuilder().section("a", 0x100, 2).build().bytes();
  const std::string in = write_temp_file("in.out", bytes);
  // Another name of the same file: a symbolic link; on Windows the same path
  // with backslashes and in upper case, which name the same file there.
#ifdef _WIN32
  std::string link = in;
  std::replace(link.begin(), link.end(), '/', '\\');
  // toupper is undefined for negative values other than EOF, which a plain char may hold for
  // letters outside ASCII; hence the cast to unsigned char.
  for (char& c : link) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
#else
  const std::string link = in + ".link";
  // Without the link the second pass would name an ordinary new file and prove nothing, so a
  // failure here ends the test.
  ASSERT_EQ(symlink(in.c_str(), link.c_str()), 0);
#endif
  for (const std::string& out : {in, link}) {
    HexResult r = run_hexform({in, "-o", out});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Fatal: can't open \"" + out + "\" for output.\n");
    EXPECT_EQ(read_file(in), bytes);
  }
}

// The order of arguments matters: an -o after two names replaces the second, while an -o before
// two names makes the last one a name too many, as in the error table's "-ob a c".
TEST(HexFiles, OutputNamedByOptionOrByPosition) {
  const std::string in = AoutBuilder().section("a", 0x100, 2).stored("01 02").build().write_temp("in.out");
  const std::string dir = make_temp_dir();
  const std::string expected = ":020100000102FA\n:00000001FF\n";
  EXPECT_EQ(run_hexform({"-o", dir + "/a.hex", in}).code, 0);
  EXPECT_EQ(read_hex(dir + "/a.hex"), expected);
  EXPECT_EQ(run_hexform({"-o" + dir + "/b.hex", in}).code, 0);
  EXPECT_EQ(read_hex(dir + "/b.hex"), expected);
  // A later -o replaces a name given before.
  EXPECT_EQ(run_hexform({in, dir + "/c.hex", "-o", dir + "/d.hex"}).code, 0);
  EXPECT_EQ(read_hex(dir + "/d.hex"), expected);
  EXPECT_NE(access((dir + "/c.hex").c_str(), F_OK), 0);
}

TEST(HexFiles, OneNameWritesToStandardOutput) {
  const std::string in = AoutBuilder().section("a", 0x100, 2).stored("01 02").build().write_temp("in.out");
  const std::string out = make_temp_dir() + "/stdout";
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(write(fd, "before\n", 7), 0);  // what was there stays; the records follow
  // The descriptor takes the place of standard output. It is already positioned after "before" and
  // its line end, so a run that reopened or emptied the file would lose that text.
  HexResult r = run_hexform({in}, HexStdio{0, fd, false, {}, nullptr});
  close(fd);
  EXPECT_EQ(r.code, 0) << r.err;
  // The records' bytes exactly: lines end in the host's text line end, on
  // standard output too ("\r\n" on Windows).
  const std::string eol(kTextLineEnd);
  EXPECT_EQ(read_file(out), "before\n:020100000102FA" + eol + ":00000001FF" + eol);
}

TEST(HexFiles, QuotedNamesSplitByTheShellAreJoined) {
  const std::string dir = make_temp_dir();
  put_file(dir + "/my load file.out", AoutBuilder().section("a", 0x100, 2).stored("01 02").build().bytes());
  // The quote opens in the first argument and closes in the third. The pieces are joined with one
  // space between them, which gives back "my load file.out"; the fourth argument stays a name of
  // its own.
  HexResult r = run_hexform({"'" + dir + "/my", "load", "file.out'", dir + "/out.hex"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_hex(dir + "/out.hex"), ":020100000102FA\n:00000001FF\n");
}

TEST(HexFiles, OptionsFromACommandFile) {
  const std::string dir = make_temp_dir();
  put_file(dir + "/in.out", AoutBuilder().section("a", 0x100, 2).stored("01 02").build().bytes());
  // A line end and a space both separate arguments in the file. The -a10 moves the data from 0x100
  // to 0x110, which shows that the option was read along with the names.
  put_file(dir + "/opts", "-a10\n" + dir + "/in.out " + dir + "/out.hex\n");
  HexResult r = run_hexform({"-f", dir + "/opts"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_hex(dir + "/out.hex"), ":020110000102EA\n:00000001FF\n");
}

}  // namespace
