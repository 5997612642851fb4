// Front-end entry and version header: "-V", "-?", the COPYRIGHT switch,
// hexform's re-forming of split arguments, and both header layouts.
#include "support/kvr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fatal.h"
#include "tests/support/fatal_text.h"

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

// Checks what the front end prints and how it treats arguments before a program's own work starts.
// The header tests compare the text built by kvr_bannertext column by column, since the two
// programs lay it out differently. The startup tests drive kvr_startup with a state, an argument
// vector and a usage routine, then look at the returned flag, the rewritten vector and both
// captured streams. For hexform the vector is re-formed first, then command files are expanded,
// and after that -V and -? are looked for. The re-forming tests call kvr_reform directly, without
// streams or files.
const std::string kAbsNotice = "(c) 1998 QUORVEL\n";
// The leading blank belongs to the notice: it follows the 38-column head directly, so a head that
// fills all its columns still stays apart from it.
const std::string kHexNotice = " (c) 1997 QUORVEL\n";

// Leaves the program at its default, which gives the absform layout, and sets a target because
// that text opens the line.
KvrState abs_state() {
  KvrState s;
  kvr_settarget(s, "C166/ST10");
  return s;
}

// The program field selects both the hexform header layout and the re-forming step in kvr_startup.
KvrState hex_state() {
  KvrState s;
  s.program = KvrProgram::hexform;
  return s;
}

// ---- version header ----

TEST(KvrBanner, AbsformLineIsSeventyEightCharactersWithTheNoticeRightAligned) {
  const std::string head = "C166/ST10 IEEE-695 formatter v?.? r0";
  const std::string line = kvr_bannertext(abs_state());
  // The head has 36 characters and the notice 17 with its line feed, so 25 blanks bring the line
  // to 78.
  EXPECT_EQ(line, head + std::string(78 - head.size() - kAbsNotice.size(), ' ') + kAbsNotice);
  ASSERT_EQ(line.size(), 78u);
  EXPECT_EQ(line.find('\n'), 77u);
}

TEST(KvrBanner, AbsformCutsVersionToSevenAndRevisionToTwo) {
  KvrState s;  // no target: the description starts the line
  s.version = "1.2.3.4.5";
  s.revision = "123";
  const std::string line = kvr_bannertext(s);
  EXPECT_EQ(line.substr(0, 31), "IEEE-695 formatter v1.2.3.4 r12");
  EXPECT_EQ(line.substr(31, 78 - 31 - kAbsNotice.size()), std::string(78 - 31 - kAbsNotice.size(), ' '));
  EXPECT_EQ(line.size(), 78u);
}

TEST(KvrBanner, AbsformVersionPartOverwritesADescriptionThatRunsTooFar) {
  const std::string vpart = " v1.0 r0";
  // Columns left for target and description: 79 - 8 - 17 - 1 = 53. Version part and notice then
  // fill the line exactly, 53 + 8 + 17 = 78.
  const size_t room = 79 - vpart.size() - kAbsNotice.size() - 1;
  for (size_t target_len : {40u, 77u, 78u, 200u}) {
    KvrState s;
    s.version = "1.0";
    s.target = std::string(target_len, 'T');
    const std::string line = kvr_bannertext(s);
    // A target of 40 leaves 13 columns for the start of the description, which are not compared.
    // The longer ones all reach past column 53, so the version part overwrites them at the same
    // place whether 76 or 77 characters were kept.
    const size_t kept = target_len > 77 ? 76 : target_len;
    SCOPED_TRACE(target_len);
    ASSERT_EQ(line.size(), 78u);
    EXPECT_EQ(line.substr(0, std::min(kept, room)), std::string(std::min(kept, room), 'T'));
    EXPECT_EQ(line.substr(room, vpart.size()), vpart);
    EXPECT_EQ(line.substr(78 - kAbsNotice.size()), kAbsNotice);
  }
}

TEST(KvrBanner, HexformHeadIsAlwaysThirtyEightColumns) {
  struct Case {
    const char* version;
    const char* revision;
    std::string head;
  };
  // Version and revision take their columns first and the description gets the rest. In the fourth
  // row " v2.10.1234567 r3" needs 17 columns, leaving 21 for "80166 Intel hex forma". A version of
  // 33 characters leaves none, and one of 41 is cut to 36 and pushes the revision out. The
  // revision fills one column, blank when empty.
  const Case cases[] = {
      {"?.?", "0", "80166 Intel hex formatter v?.? r0"},
      {"1.0", "12", "80166 Intel hex formatter v1.0 r1"},
      {"1.0", "", "80166 Intel hex formatter v1.0 r "},
      {"2.10.1234567", "3", "80166 Intel hex forma v2.10.1234567 r3"},  // description cut
      {"123456789012345678901234567890123", "4", " v123456789012345678901234567890123 r4"},
      {"12345678901234567890123456789012345678901", "5", " v123456789012345678901234567890123456"},
  };
  for (const Case& c : cases) {
    KvrState s = hex_state();
    s.version = c.version;
    s.revision = c.revision;
    std::string head = c.head;
    head.resize(38, ' ');
    EXPECT_EQ(kvr_bannertext(s), head + kHexNotice) << c.version;
  }
}

TEST(KvrBanner, WritesTheLineToTheErrorStream) {
  KvrState s = abs_state();
  std::ostringstream out, err;
  s.out = &out;
  s.err = &err;
  kvr_banner(s);
  EXPECT_EQ(err.str(), kvr_bannertext(s));
  EXPECT_EQ(out.str(), "");
}

TEST(KvrBanner, SetTargetReplacesOrClears) {
  KvrState s;
  kvr_settarget(s, "A");
  kvr_settarget(s, "C166/ST10");
  EXPECT_EQ(s.target, "C166/ST10");
  kvr_settarget(s, nullptr);
  // Clearing the target also removes the blank after it, so the description starts in the first
  // column.
  EXPECT_EQ(kvr_bannertext(s).substr(0, 18), "IEEE-695 formatter");
}

// ---- kvr_startup ----

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("COPYRIGHT");
    std::string templ = (fs::temp_directory_path() / "kvr_startup_XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a value set here would otherwise reach
    // later tests.
    unsetenv("COPYRIGHT");
    fs::remove_all(dir_);
  }
  // The returned state points at the fixture's streams and must not be used after the fixture is
  // gone.
  KvrState with_streams(KvrState s) {
    s.out = &out_;
    s.err = &err_;
    return s;
  }
  // Runs the front end; the usage routine leaves "usage\n".
  bool run(KvrState& s, Args& args) {
    // True means the run ends here; false means the program goes on with args, which may have been
    // rewritten in place.
    return kvr_startup(s, args, [](std::ostream& os) { os << "usage\n"; });
  }
  std::string file(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    std::ofstream(path) << content;
    return path;
  }

  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(Startup, OrdinaryRunShowsTheHeaderAndGoesOn) {
  KvrState s = with_streams(abs_state());
  Args args{"absform", "in.out", "out.ieee"};
  EXPECT_FALSE(run(s, args));
  EXPECT_EQ(args, (Args{"absform", "in.out", "out.ieee"}));
  EXPECT_EQ(err_.str(), kvr_bannertext(s));
  EXPECT_EQ(out_.str(), "");
}

TEST_F(Startup, CopyrightSwitchesTheHeaderOffOnlyWhenExact) {
  struct Case {
    const char* value;  // null: unset
    bool shown;
  };
  for (Case c : {Case{nullptr, true}, Case{"QUORVEL", false}, Case{"quorvel", true}, Case{"QUORVEL ", true},
                 Case{"QUORVE", true}, Case{"", true}}) {
    if (c.value)
      setenv("COPYRIGHT", c.value, 1);
    else
      unsetenv("COPYRIGHT");
    // The stream is shared by all rows, so the header of an earlier row has to be cleared first.
    err_.str("");
    KvrState s = with_streams(abs_state());
    Args args{"absform", "a", "b"};
    EXPECT_FALSE(run(s, args));
    EXPECT_EQ(!err_.str().empty(), c.shown) << (c.value ? c.value : "(unset)");
  }
}

TEST_F(Startup, VersionAndHelpAlwaysShowTheHeaderAndEndTheRun) {
  setenv("COPYRIGHT", "QUORVEL", 1);
  for (const char* option : {"-V", "-?"}) {
    out_.str("");
    err_.str("");
    KvrState s = with_streams(hex_state());
    // Both ways of hiding the header are now in force, and the options override them together.
    kvr_nobanner(s);
    Args args{"hexform", "x", option, "y"};
    EXPECT_TRUE(run(s, args)) << option;
    EXPECT_EQ(args, (Args{"hexform", "x", option, "y"}));  // the option stays in the vector
    EXPECT_EQ(err_.str(), kvr_bannertext(s));
    // The conversion to std::string makes this compare text; two plain character pointers would
    // compare addresses.
    EXPECT_EQ(out_.str(), option == std::string("-?") ? "usage\n" : "");
  }
}

TEST_F(Startup, HelpPrintsTheHeaderBeforeTheUsage) {
  // One stream for both outputs makes their order visible, which two separate buffers could not
  // show.
  std::ostringstream both;
  KvrState s = abs_state();
  s.out = s.err = &both;
  Args args{"absform", "-?"};
  EXPECT_TRUE(run(s, args));
  EXPECT_EQ(both.str(), kvr_bannertext(s) + "usage\n");
}

TEST_F(Startup, OptionsMatchOnlyAsWholeArgumentsAfterTheProgramName) {
  KvrState s = with_streams(abs_state());
  // The first element stands for the program name and is not matched, although it reads "-V". The
  // others contain an option with extra characters before or after it.
  Args args{"-V", "-Vx", "-?-", "x-V"};
  EXPECT_FALSE(run(s, args));
}

TEST_F(Startup, NoArgumentsServeUsageOnlyWhenAskedFor) {
  KvrState s = with_streams(abs_state());
  Args args{"absform"};
  EXPECT_FALSE(run(s, args));
  EXPECT_EQ(out_.str(), "");
  kvr_usage_noargs(s);
  EXPECT_TRUE(run(s, args));
  EXPECT_EQ(out_.str(), "usage\n");
}

TEST_F(Startup, VersionOptionInACommandFileIsHonoured) {
  KvrState s = with_streams(abs_state());
  Args args{"absform", "-f", file("v.cmd", "in.out\n-V\n")};
  EXPECT_TRUE(run(s, args));
  // The option is found because the search runs on the expanded vector, and it remains there like
  // one typed directly.
  EXPECT_EQ(args, (Args{"absform", "in.out", "-V"}));
  EXPECT_EQ(err_.str(), kvr_bannertext(s));
}

TEST_F(Startup, NoExpansionLeavesCommandFileOptionsAlone) {
  KvrState s = with_streams(abs_state());
  kvr_noexpand(s);
  // The file does not exist, so an attempt to expand it would end the run with an error.
  Args args{"absform", "-f", "missing.cmd"};
  EXPECT_FALSE(run(s, args));
  EXPECT_EQ(args, (Args{"absform", "-f", "missing.cmd"}));
}

TEST_F(Startup, ExpansionErrorsEndTheRun) {
  KvrState s = with_streams(abs_state());
  Args args{"absform", "-f"};
  // The message carries the name of the expansion module, not that of kvr_startup.
  EXPECT_EQ(front_end_fatal_text([&] { run(s, args); }), "kvr_argfile: option -f used without file\n");
}

// ---- hexform's re-forming of split arguments ----

struct ReformCase {
  Args in, out;
};

TEST(KvrReform, JoinsQuotedTextThatTheShellSplit) {
  // Inside quotes an argument end acts like a line feed: a blank normally, nothing after a
  // backslash. Thus "a, an empty argument and b" cross two ends and give two blanks. Rows without
  // a program name show that the first element is re-formed too. Blanks outside quotes do not
  // split an argument, as the last row shows.
  const ReformCase cases[] = {
      {{"hexform", "-s'my", "sect'", "x"}, {"hexform", "-smy sect", "x"}},
      {{"hexform", "a b", "", "c\td"}, {"hexform", "a b", "", "c\td"}},  // unquoted: unchanged
      {{"\"a", "", "b\""}, {"a  b"}},                                    // each argument end: one space
      {{"'a\\", "b'"}, {"ab"}},                                          // backslash at an argument end in quotes joins
      {{"'C:\\dir\\'", "n"}, {"C:\\dir\\", "n"}},                        // backslash before the closing quote kept
      {{"'x\\y'z"}, {"x\\yz"}},                                          // backslash before another character kept
      {{"'l1\nl2\r\\\nl3'"}, {"l1 l2l3"}},       // line feed: space; CR dropped; backslash-LF dropped
      {{"a\\", "b\\'c d'"}, {"a\\", "b\\c d"}},  // outside quotes a backslash is an ordinary character
      {{"\"it's\" 'a \"b\"'"}, {"it's a \"b\""}},
  };
  for (const ReformCase& c : cases) {
    KvrState s = hex_state();
    // kvr_reform rewrites its vector, so the row is copied and its input can still be printed on
    // failure.
    Args args = c.in;
    kvr_reform(s, args);
    EXPECT_EQ(args, c.out) << ::testing::PrintToString(c.in);
  }
}

TEST(KvrReform, LongWordsAreKeptWhole) {
  KvrState s = hex_state();
  std::string part(3000, 'w');
  Args args{"hexform", "'" + part, part + "'"};
  kvr_reform(s, args);
  // The argument end adds one blank, giving a single word of 6001 characters.
  EXPECT_EQ(args, (Args{"hexform", part + " " + part}));
}

TEST(KvrReform, QuoteLeftOpenIsAnErrorOfTheStartupModule) {
  KvrState s = hex_state();
  Args args{"hexform", "-s'a", "b"};
  EXPECT_EQ(front_end_fatal_text([&] { kvr_reform(s, args); }), "kvr_startup: missing terminating quote\n");
  // The backslash has no following argument to join, so the quote is still open at the end.
  Args ends_in_backslash{"hexform", "'a\\"};
  EXPECT_EQ(front_end_fatal_text([&] { kvr_reform(s, ends_in_backslash); }),
            "kvr_startup: missing terminating quote\n");

  EXPECT_EQ(kvr_startup_seterr(s, "hexfront"), "hexfront");
  EXPECT_EQ(front_end_fatal_text([&] { kvr_reform(s, args); }), "hexfront: missing terminating quote\n");
  // Starts at a value that is no error kind, so a routine that was never called would be noticed.
  int seen = -1;
  kvr_startup_seterr(s, nullptr, [&](int kind, const std::string&) { seen = kind; });
  EXPECT_EQ(front_end_fatal_text([&] { kvr_reform(s, args); }), "");
  EXPECT_EQ(seen, kKvrQuote);
}

TEST_F(Startup, OnlyHexformReformsBeforeExpanding) {
  setenv("COPYRIGHT", "QUORVEL", 1);
  std::string cmd = file("my cmd", "w");
  KvrState hex = with_streams(hex_state());
  std::string dir = dir_.string() + "/";
  // The file name contains a blank and arrives split in two. Re-forming joins the halves into the
  // real path before -f is handled; in the opposite order -f would take the first half, quote
  // included, as its file name.
  Args args{"hexform", "-f", "'" + dir + "my", "cmd'"};
  EXPECT_FALSE(run(hex, args));
  EXPECT_EQ(args, (Args{"hexform", "w"}));

  KvrState abs = with_streams(abs_state());
  Args split{"absform", "'a", "b'"};
  EXPECT_FALSE(run(abs, split));
  // For absform the quotes and the split stay exactly as given.
  EXPECT_EQ(split, (Args{"absform", "'a", "b'"}));
}

}  // namespace
