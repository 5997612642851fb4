// ieeedump's query modes on modules that absform writes from load files of
// known facts (tests/tools/query_units.h): the line table, what holds an
// address, the symbols with their sizes, and the options.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/query_units.h"
#include "tools/iquery.h"

namespace {

void no_usage(std::ostream&) {}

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
      {"0x1000", "0x00001000  code  _start+0x0  ??  ??  ??\n"},         // before the first line
      {"1012", "0x00001012  code  _start+0x12  ??  ??  ??\n"},          // a local label is no public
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
      {"4007", "0x00004007  data  _config+0x7  ??  ??  ??\n"},
      {"FFFFFFFFFFFFFFFF", "0xFFFFFFFFFFFFFFFF  ??  ??  ??  ??  ??\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(where(c.address), c.line) << c.address;
}

TEST(IeeedumpWhere, ListsAndStandardInputKeepTheOrderGiven) {
  ToolResult r = query({"--where=1165,0FFF,1040"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, where("1165") + where("0FFF") + where("1040"));
  std::string args[] = {"ieeedump", "--where", "-", fixture().path};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data()};
  std::istringstream in(" 1165 0x0FFF\r\n\n1040\t,1054");
  std::ostringstream out, err;
  ASSERT_EQ(iquery_main(4, argv, &in, out, err, no_usage), 0) << err.str();
  EXPECT_EQ(out.str(), where("1165") + where("0FFF") + where("1040") + where("1054"));
  // More than one read block (256 KiB): an address cut by the block's end is read whole.
  std::string many;
  for (int i = 0; i < 40000; ++i) many += "0x1165\n";
  std::istringstream long_in(many);
  std::ostringstream long_out;
  ASSERT_EQ(iquery_main(4, argv, &long_in, long_out, err, no_usage), 0) << err.str();
  std::string one = where("1165"), want;
  for (int i = 0; i < 40000; ++i) want += one;
  EXPECT_EQ(long_out.str(), want);
  // A bad address in a later block ends the run with the answers before its block.
  std::istringstream late_bad(many + "0x12z4\n");
  std::ostringstream late_out, late_err;
  EXPECT_EQ(iquery_main(4, argv, &late_bad, late_out, late_err, no_usage), 1);
  EXPECT_EQ(late_err.str(), "ieeedump: bad address \"0x12z4\" for --where: hex digits, with or without 0x\n");
  EXPECT_TRUE(want.starts_with(late_out.str()));
  EXPECT_LT(late_out.str().size(), want.size());
  std::istringstream empty("  \n");
  std::ostringstream none;
  EXPECT_EQ(iquery_main(4, argv, &empty, none, err, no_usage), 0);
  EXPECT_EQ(none.str(), "");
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
  std::string args[] = {"ieeedump", "--where", "-", fixture().path};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data()};
  std::istringstream in("1040\n10g0\n");
  std::ostringstream out, err;
  EXPECT_EQ(iquery_main(4, argv, &in, out, err, no_usage), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "ieeedump: bad address \"10g0\" for --where: hex digits, with or without 0x\n");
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
      {{"--lines", "--symbols"}, "--symbols does not go with --lines: give one of --lines, --where, --symbols and --sizes"},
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
  EXPECT_NE(ieeedump({"--lines", "--help"}).out.find("--where <addr>[,<addr>...] <module>"), std::string::npos);
}

// A module without a debug part, and one whose units have no line numbers:
// what the module tells, and a warning about what it does not.
}  // namespace
