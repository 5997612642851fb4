// ieeedump's query modes on modules that absform writes from load files of
// known facts (tests/tools/query_units.h): the line table, what holds an
// address, the symbols with their sizes, and the options.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/fileio.h"
#include "support/format.h"
#include "tests/tools/query_units.h"
#include "tools/views/iquery.h"

namespace {

void no_usage(std::ostream&) {}

// Runs "ieeedump <mode> <options> <module>" with text as the standard input.
ToolResult with_stdin(std::vector<std::string> mode, const std::string& text, std::vector<std::string> options = {},
                      const QueryModule& m = fixture()) {
  std::vector<std::string> args = {"ieeedump"};
  args.insert(args.end(), mode.begin(), mode.end());
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(m.path);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  InFile in;
  in.open_memory(text);
  std::ostringstream out, err;
  ToolResult r;
  r.rc = iquery_main(static_cast<int>(argv.size()), argv.data(), &in, out, err, no_usage);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Runs "ieeedump --where - <fixture>" with text as the standard input.
ToolResult where_stdin(const std::string& text, std::vector<std::string> options = {}) {
  return with_stdin({"--where", "-"}, text, std::move(options));
}

TEST(IeeedumpLines, EveryEntryByAddressWithFileLineColumnAndUnit) {
  ToolResult r = query({"--lines"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "0x00001040  alpha.c:10:1  alpha\n"
            "0x00001050  alpha.c:12:1  alpha\n"
            "0x00001060  alpha.c:20:1  alpha\n"
            "0x00001068  alpha.c:21:1  alpha\n"
            "0x00001070  alpha.c:23:1  alpha\n"
            "0x00001078  leds.h:5:1  alpha\n"
            "0x00001080  alpha.c:25:1  alpha\n"
            "0x00001100  beta.c:30:1  beta\n"
            "0x00001110  leds.h:7:1  beta\n"
            "0x00001118  beta.c:33:1  beta\n"
            "0x00001140  gamma.p:9:1  gamma\n"
            "0x00001140  gamma.p:13:1  gamma\n"
            "0x00001144  gamma.p:10:1  gamma\n"
            "0x00001160  gamma.p:11:1  gamma\n"
            "0x00001164  gamma.p:12:1  gamma\n"
            "0x00001174  gamma.p:14:1  gamma\n");
}

// Each address against the fixture's facts: section, nearest public with
// its offset, procedures innermost first, source line and unit.
TEST(IeeedumpWhere, AnswersFromTheFixturesFacts) {
  struct Case {
    const char* address;
    const char* line;
  } cases[] = {
      {"0FFF", "0x00000FFF  ??  ??  ??  ??  ??\n"},                      // before every section
      {"0x1000", "0x00001000  code  _start+0x0  ??  ??  startup\n"},    // the unit's section block
      {"1012", "0x00001012  code  __clear+0x2  ??  ??  startup\n"},     // the nearest symbol is a local one
      {"103F", "0x0000103F  code  __clear+0x2F  ??  ??  startup\n"},    // the block's last address
      {"1040", "0x00001040  code  _delay+0x0  delay  alpha.c:10:1  alpha\n"},
      {"1053", "0x00001053  code  _delay+0x13  delay  alpha.c:12:1  alpha\n"},
      {"1054", "0x00001054  code  _delay+0x14  ??  ??  ??\n"},          // the gap after delay
      {"105f", "0x0000105F  code  _delay+0x1F  ??  ??  ??\n"},
      {"0X1060", "0x00001060  code  _main+0x0  main  alpha.c:20:1  alpha\n"},
      {"107C", "0x0000107C  code  _main+0x1C  main  leds.h:5:1  alpha\n"},  // in the nested block
      {"1086", "0x00001086  code  _main+0x26  main  alpha.c:25:1  alpha\n"},  // in the hole
      {"108F", "0x0000108F  code  _main+0x2F  main  alpha.c:25:1  alpha\n"},
      {"1090", "0x00001090  code  _main+0x30  ??  ??  ??\n"},
      {"1112", "0x00001112  code  _blink+0x12  blink  leds.h:7:1  beta\n"},
      {"1140", "0x00001140  code  _blink+0x40  scale  gamma.p:13:1  gamma\n"},  // the later of two lines
      {"1144", "0x00001144  code  _blink+0x44  scale  gamma.p:10:1  gamma\n"},
      {"115F", "0x0000115F  code  _blink+0x5F  scale  gamma.p:10:1  gamma\n"},
      {"1160", "0x00001160  code  _blink+0x60  inner<scale  gamma.p:11:1  gamma\n"},
      {"1165", "0x00001165  code  _blink+0x65  inner<scale  gamma.p:12:1  gamma\n"},
      {"1170", "0x00001170  code  _blink+0x70  scale  ??  gamma\n"},       // inner's line ends with it
      {"117F", "0x0000117F  code  _blink+0x7F  scale  gamma.p:14:1  gamma\n"},  // after the last entry
      {"1180", "0x00001180  code  _blink+0x80  ??  ??  ??\n"},
      {"11F8", "0x000011F8  code,patch  _blink+0xF8  ??  ??  ??\n"},       // overlapping sections
      {"120F", "0x0000120F  patch  ??  ??  ??  ??\n"},
      {"4005", "0x00004005  data  _config+0x5  ??  ??  ??\n"},         // a public before a variable
      {"4007", "0x00004007  data  ticks+0x1  ??  ??  ??\n"},            // a static variable
      {"FFFFFFFFFFFFFFFF", "0xFFFFFFFFFFFFFFFF  ??  ??  ??  ??  ??\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(where(c.address), c.line) << c.address;
}

TEST(IeeedumpWhere, ListsAndStandardInputKeepTheOrderGiven) {
  ToolResult r = query({"--where=1165,0FFF,1040"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, where("1165") + where("0FFF") + where("1040"));
  // The standard input: the first word of each line; blank lines, # comments
  // and a byte-order mark skipped; the last line may lack its line end.
  ToolResult in = where_stdin("\xEF\xBB\xBF 1165 0x0FFF\r\n\n# a comment\n1040\t,1054\n0x1054: trap at\r\n  0FFF");
  ASSERT_EQ(in.rc, 0) << in.err;
  EXPECT_EQ(in.err, "");
  EXPECT_EQ(in.out, where("1165") + where("1040") + where("1054") + where("0FFF"));
  // --lines output feeds straight in.
  std::string table = query({"--lines"}).out, answers;
  for (size_t at = 0; at < table.size(); at = table.find('\n', at) + 1) answers += where(table.substr(at, 10));
  EXPECT_EQ(where_stdin(table).out, answers);
  // More than one read block (256 KiB): a line cut by the block's end is read whole.
  std::string many;
  for (int i = 0; i < 40000; ++i) many += "0x1165\n";
  ToolResult long_in = where_stdin(many);
  ASSERT_EQ(long_in.rc, 0) << long_in.err;
  std::string one = where("1165"), want;
  for (int i = 0; i < 40000; ++i) want += one;
  EXPECT_EQ(long_in.out, want);
  ToolResult empty = where_stdin("  \n");
  EXPECT_EQ(empty.rc, 0);
  EXPECT_EQ(empty.out, "");
  // Addresses of the command line first, then the standard input's; a
  // second --where adds its addresses.
  ToolResult both = where_stdin("1040\n", {"--where", "0FFF,1054", "--where=1165"});
  EXPECT_EQ(both.out, where("0FFF") + where("1054") + where("1165") + where("1040"));
}

// A word of the standard input that is no address is answered with ?? and a
// warning naming its line, and the answers go on; the exit code is 1.
TEST(IeeedumpWhere, ABadWordOfTheStandardInputIsAnsweredAndNamed) {
  std::string many;
  for (int i = 0; i < 40000; ++i) many += "0x1165\n";
  ToolResult r = where_stdin("1040\n10g0 x\n\n1054\n" + many + "0x12z4\n1040");
  EXPECT_EQ(r.rc, 1);
  std::string want = where("1040") + "??  ??  ??  ??  ??  ??\n" + where("1054");
  for (int i = 0; i < 40000; ++i) want += where("1165", fixture());
  EXPECT_EQ(r.out, want + "??  ??  ??  ??  ??  ??\n" + where("1040"));
  EXPECT_EQ(r.err,
            "ieeedump: warning: standard input line 2: bad address \"10g0\" for --where: hex digits, with or without 0x\n"
            "ieeedump: warning: standard input line 40005: bad address \"0x12z4\" for --where: hex digits, with or "
            "without 0x\n");
  // A line as long as the read block is no list of addresses: the run stops.
  ToolResult zeros = where_stdin("1040\n" + std::string(300000, '\0'));
  EXPECT_EQ(zeros.rc, 1);
  EXPECT_EQ(zeros.out, where("1040"));
  EXPECT_EQ(zeros.err, "ieeedump: standard input line 2: longer than 262144 bytes: not a list of addresses\n");
}

TEST(IeeedumpWhere, ABadAddressIsAUsageErrorNamingIt) {
  for (const char* list : {"12,xyz", "", "1040,", "0x", "12345678901234567", "-5"}) {
    ToolResult r = query({"--where", list});
    EXPECT_EQ(r.rc, 1) << list;
    EXPECT_EQ(r.out, "");
    std::string bad = std::string(list).substr(std::string(list).find(',') == std::string::npos
                                                   ? 0
                                                   : std::string(list).find(',') + 1);
    EXPECT_TRUE(r.err.starts_with("ieeedump: bad address \"" + bad + "\" for --where")) << r.err;
    EXPECT_NE(r.err.find("Usage: ieeedump"), std::string::npos);
  }
  // Quoted as far as a line's start: 40 bytes.
  ToolResult huge = query({"--where", "1040," + std::string(1 << 20, 'z')});
  EXPECT_EQ(huge.rc, 1);
  EXPECT_TRUE(huge.err.starts_with("ieeedump: bad address \"" + std::string(40, 'z') + "\"... for --where: hex"))
      << huge.err.substr(0, 200);
  EXPECT_LT(huge.err.size(), 16000u);  // the quote and the usage text
}

TEST(IeeedumpSymbols, EverySymbolWithSizeFrameKindSectionAndUnit) {
  ToolResult r = query({"--symbols"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "address         size   frame  kind          section     unit        name\n"
            "0x00001000         -       -  public        code        -           _start\n"
            "0x00001010         -       -  local-symbol  code        startup     __clear\n"
            "0x00001040         -       -  public        code        -           _delay\n"
            "0x00001040        20       4  local-proc    code        alpha       delay\n"
            "0x00001060         -       -  public        code        -           _main\n"
            "0x00001060        48       6  proc          code        alpha       main\n"
            "0x00001100         -       -  public        code        -           _blink\n"
            "0x00001100        32       6  proc          code        beta        blink\n"
            "0x00001140        64       0  proc          code        gamma       scale\n"
            "0x00001160        16       2  local-proc    code        gamma       inner\n"
            "0x00004000         -       -  public        data        -           _config\n"
            "0x00004000         6       -  var           data        alpha       config\n"
            "0x00004006         4       -  static-var    data        alpha       ticks\n"
            "0x00004010        16       -  var           data        alpha       table\n"
            "0x00004020         ?       -  var           data        alpha       count\n"
            "0x00004030         1       -  static-var    data        beta        blink.calls\n"
            "0x00004040         2       -  var           data        gamma       level\n");
}

// The name column of a --symbols listing, in order.
std::string names(const std::string& listing) {
  std::istringstream in(listing);
  std::string line, out;
  std::getline(in, line);
  while (std::getline(in, line)) out += line.substr(line.rfind(' ') + 1) + " ";
  return out;
}

TEST(IeeedumpSymbols, SortedBySizeOrByName) {
  ToolResult by_size = query({"--symbols=size"}), by_name = query({"--symbols=name"});
  ASSERT_EQ(by_size.rc, 0);
  ASSERT_EQ(by_name.rc, 0);
  EXPECT_EQ(names(by_size.out),
            "scale main blink delay inner table config ticks level blink.calls count "
            "_start __clear _delay _main _blink _config ");
  EXPECT_EQ(names(by_name.out),
            "__clear _blink _config _delay _main _start blink blink.calls config count delay inner level main "
            "scale table ticks ");
  EXPECT_EQ(query({"--symbols=address"}).out, query({"--symbols"}).out);
}

TEST(IeeedumpQuery, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--lines", "--symbols"}, "--symbols does not go with --lines: give one of --lines, --where, --annotate, --symbols and --sizes"},
      {{"--csv", "--lines"}, "--csv goes with --sizes, not with --lines"},
      {{"--csv"}, "--csv goes with --sizes"},
      {{"--symbols=date"}, "--symbols sorts by address, size or name, not by date"},
      {{"--lines", "--check"}, "--check does not go with --lines, --where, --symbols or --sizes"},
      {{"--where=1", "-o", "x"}, "-o does not go with --lines, --where, --symbols or --sizes"},
      {{"--lines", "--colour"}, "unknown option --colour"},
      {{"--lines", "a", "b"}, "more than one module named"},
      {{"--sizes", "a", "b", "c"}, "--sizes takes one module, or two to compare"},
      {{"--lines"}, "no module named"},
      {{"--where"}, "--where needs addresses: hex, comma-separated, or - for the standard input"},
  };
  for (const Case& c : cases) {
    ToolResult r = ieeedump(c.args);
    EXPECT_EQ(r.rc, 1) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("ieeedump: " + std::string(c.message) + "\nUsage: ieeedump")) << r.err;
  }
  ToolResult missing = ieeedump({"--lines", "/nonexistent/m.ieee"});
  EXPECT_EQ(missing.rc, 1);
  EXPECT_TRUE(missing.err.starts_with("ieeedump: cannot read /nonexistent/m.ieee: ")) << missing.err;
  EXPECT_NE(ieeedump({"--lines", "--help"}).out.find("--where <addr>[,<addr>...] [--json] <module>"), std::string::npos);
}

// A module without a debug part, and one whose units have no line numbers:
// what the module tells, and a warning about what it does not.
}  // namespace

namespace {

// A unit with one global procedure per (name, start, end exclusive, lines
// as address and line number).
struct Proc {
  const char* name;
  uint32_t start, end;
  std::vector<std::pair<uint32_t, uint32_t>> lines;
};
std::string unit_of(const std::string& name, const std::vector<Proc>& procs) {
  std::string s = c_unit(name);
  for (const Proc& p : procs) {
    s += format("sym class=37 desc=1 value=0x%X name=%s\nsym class=8 desc=2\nsym class=95 desc=0 value=0\n", p.start,
                p.name);
    for (auto [at, line] : p.lines) s += format("sym class=2 desc=%u value=0x%X\n", line, at);
    s += format("sym class=17 value=0x%X\n", p.end);
  }
  return s;
}

// Code of several units at the same addresses (banks, overlays): f0_0 of u0
// at 0x1040..0x104B, f1_0 of u1 at 0x1040..0x1047 and f2_0 of u2 at
// 0x1040..0x106D; f_b0 and f_b1, two banks of u3, both at 0x1100..0x110F.
const QueryModule& overlapping() {
  static const QueryModule m = module_of(
      query_file(unit_of("u0", {{"f0_0", 0x1040, 0x104C, {{0x1040, 10}, {0x1048, 11}}}}) +
                 unit_of("u1", {{"f1_0", 0x1040, 0x1048, {{0x1040, 158}, {0x1044, 159}}}}) +
                 unit_of("u2", {{"f2_0", 0x1040, 0x106E, {{0x1040, 30}, {0x1050, 31}}}}) +
                 unit_of("u3", {{"f_b0", 0x1100, 0x1110, {{0x1100, 5}}}, {"f_b1", 0x1100, 0x1110, {{0x1108, 6}}}}))
          .build(),
      {}, "overlap.ieee");
  return m;
}

TEST(IeeedumpWhere, EveryProcedureHoldingTheAddressGetsARowWithItsOwnLineAndUnit) {
  struct Case {
    const char* address;
    const char* rows;
  } cases[] = {
      {"1045", "0x00001045  code  ??  f0_0  u0.c:10:1  u0\n"
               "0x00001045  code  ??  f1_0  u1.c:159:1  u1\n"
               "0x00001045  code  ??  f2_0  u2.c:30:1  u2\n"},
      // f1_0 has ended: its line 159 is no answer for the others.
      {"1048", "0x00001048  code  ??  f0_0  u0.c:11:1  u0\n"
               "0x00001048  code  ??  f2_0  u2.c:30:1  u2\n"},
      {"104C", "0x0000104C  code  ??  f2_0  u2.c:30:1  u2\n"},
      {"106D", "0x0000106D  code  ??  f2_0  u2.c:31:1  u2\n"},
      {"106E", "0x0000106E  code  ??  ??  ??  ??\n"},
      // Two banks of one unit: the unit's line at or below the address serves both.
      {"1104", "0x00001104  code  ??  f_b0  u3.c:5:1  u3\n"
               "0x00001104  code  ??  f_b1  u3.c:5:1  u3\n"},
      {"110F", "0x0000110F  code  ??  f_b0  u3.c:6:1  u3\n"
               "0x0000110F  code  ??  f_b1  u3.c:6:1  u3\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(where(c.address, overlapping()), c.rows) << c.address;
}

}  // namespace

namespace {

// A label inside a procedure is named after it, as its statics are, in every mode.
TEST(IeeedumpSymbols, ALabelInsideAProcedureIsNamedAfterIt) {
  std::string u = unit_of("lab", {{"run", 0x1040, 0x1050, {{0x1040, 3}}}});
  u.insert(u.find("sym class=2 "), "sym class=27 value=0x1048 name=again\n");
  QueryModule m = module_of(query_file(u).build(), {}, "label.ieee");
  ToolResult s = query({"--symbols"}, m);
  ASSERT_EQ(s.rc, 0) << s.err;
  EXPECT_NE(s.out.find("\n0x00001048         -       -  label         code        lab         run.again\n"),
            std::string::npos)
      << s.out;
  EXPECT_EQ(where("1049", m), "0x00001049  code  run.again+0x1  run  lab.c:3:1  lab\n");
}

// A load file given where a module belongs: no answers, the reason, exit 1.
TEST(IeeedumpQuery, ALoadFileIsNoModule) {
  std::string load = query_file(query_units()).build().write_temp("given.out");
  for (const char* mode : {"--lines", "--symbols", "--sizes", "--where=1040"}) {
    ToolResult r = ieeedump({mode, load});
    EXPECT_EQ(r.rc, 1) << mode;
    EXPECT_EQ(r.out, "") << mode;
    EXPECT_TRUE(r.err.starts_with("ieeedump: " + load + ": not an IEEE-695 module: offset 0x0: ")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace

namespace {

// --fill fills the gaps of a binary image and goes nowhere else.
TEST(IeeedumpQuery, FillGoesOnlyWithABinaryImage) {
  const std::string message = "ieeedump: --fill fills the gaps of a binary image: it goes with --image=bin\n";
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--fill=00"}, {"--check", "--fill=00"}, {"--summary", "--fill=FF"}, {"--image", "--fill=00"},
           {"--image=bin", "--image=hex", "--fill=00"}, {"--map", "--fill=00"}}) {
    args.push_back(fixture().path);
    ToolResult r = ieeedump(args);
    EXPECT_EQ(r.rc, 1) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(message + "Usage: ieeedump")) << r.err;
  }
  ToolResult bin = ieeedump({"--image=bin", "--fill=00", "-o", fixture().path + ".bin", fixture().path});
  EXPECT_EQ(bin.rc, 0) << bin.err;
}

}  // namespace

namespace {

// --annotate copies text and names what holds each address in it.
TEST(IeeedumpAnnotate, EachAddressInTheTextGetsItsAnswerAfterIt) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"trap at 0x1053 from 0x1165, sp=0x4006\n",
       "trap at 0x1053 [_delay+0x13 delay alpha.c:12:1] from 0x1165 [_blink+0x65 inner<scale gamma.p:12:1], "
       "sp=0x4006 [ticks+0x0]\n"},
      {"0x1170\r\n", "0x1170 [_blink+0x70 scale]\r\n"},        // a procedure without a line
      {"0x0FFF 0x 1040 x0x1040 0x1040g 0x00000000000001040\n",  // no address: left as it is
       "0x0FFF 0x 1040 x0x1040 0x1040g 0x00000000000001040\n"},
      {"pc=0X1040;", "pc=0X1040 [_delay+0x0 delay alpha.c:10:1];\n"},  // the last line gets its line end
      {"", ""},
  };
  for (const Case& c : cases) {
    ToolResult r = with_stdin({"--annotate"}, c.in);
    EXPECT_EQ(r.rc, 0) << c.in;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
  // Overlapping code: every holder, "|" between them.
  ToolResult o = with_stdin({"--annotate"}, "at 0x1048\n", {}, overlapping());
  EXPECT_EQ(o.out, "at 0x1048 [f0_0 u0.c:11:1 | f2_0 u2.c:30:1]\n");
}

}  // namespace
