// ieeedump's query modes on modules that absform writes from load files of
// known facts (tests/tools/query_units.h): the line table, what holds an
// address, the symbols with their sizes, the size tree and the difference of
// two builds; the options; damaged and partial modules.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/query_units.h"
#include "tests/tools/tool_run.h"
#include "tools/iquery.h"

namespace {

// A module written to a temp file, as the tools read it.
struct Module {
  std::string path, bytes;
};

Module module_of(const AoutFile& f, std::vector<std::string> options = {}, const std::string& name = "q.ieee") {
  setenv("COPYRIGHT", "QUORVEL", 1);
  std::string in = f.write_temp("q.out");
  Module m;
  m.path = in.substr(0, in.size() - 5) + name;
  options.insert(options.begin(), "absform");
  options.push_back(in);
  options.push_back(m.path);
  std::vector<char*> argv;
  for (std::string& a : options) argv.push_back(a.data());
  std::ostringstream out, err;
  EXPECT_EQ(absform_main(static_cast<int>(argv.size()), argv.data(), out, err), 0) << out.str() << err.str();
  m.bytes = read_file(m.path);
  return m;
}

const Module& fixture() {
  static const Module m = module_of(query_file(query_units()).build());
  return m;
}

ToolResult query(std::vector<std::string> args, const Module& m = fixture()) {
  args.push_back(m.path);
  return ieeedump(args);
}

// The --where line of one address.
std::string where(const std::string& address, const Module& m = fixture()) {
  ToolResult r = query({"--where", address}, m);
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r.out;
}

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

TEST(IeeedumpSizes, ATreeOfSectionUnitAndSymbolThatAddsUp) {
  ToolResult r = query({"--sizes"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "Sizes of " + fixture().path + ": 3 sections, 800 bytes\n"
            "     bytes    share  section / unit / symbol  kind\n"
            "       800   100.0%  (total)\n"
            "       512    64.0%    code\n"
            "       348    68.0%      (no symbol)\n"
            "        68    13.3%      alpha\n"
            "        48    70.6%        main  proc\n"
            "        20    29.4%        delay  local-proc\n"
            "        64    12.5%      gamma\n"
            "        64   100.0%        scale  proc\n"
            "        32     6.2%      beta\n"
            "        32   100.0%        blink  proc\n"
            "       256    32.0%    data\n"
            "       227    88.7%      (no symbol)\n"
            "        26    10.2%      alpha\n"
            "        16    61.5%        table  var\n"
            "         6    23.1%        config  var\n"
            "         4    15.4%        ticks  static-var\n"
            "         2     0.8%      gamma\n"
            "         2   100.0%        level  var\n"
            "         1     0.4%      beta\n"
            "         1   100.0%        blink.calls  static-var\n"
            "        32     4.0%    patch\n"
            "        32   100.0%      (no symbol)\n"
            "1 variable of a size the module does not give (int, unsigned, enumerations) count as (no symbol)\n");
  ToolResult csv = query({"--sizes", "--csv"});
  ASSERT_EQ(csv.rc, 0);
  EXPECT_TRUE(csv.out.starts_with("section,unit,symbol,kind,bytes,share\n"
                                  ",,,total,800,100.0\n"
                                  "code,,,section,512,64.0\n"
                                  "code,(no symbol),,uncovered,348,68.0\n"
                                  "code,alpha,,unit,68,13.3\n"
                                  "code,alpha,main,proc,48,70.6\n"))
      << csv.out;
  EXPECT_NE(csv.out.find("\ndata,beta,blink.calls,static-var,1,100.0\n"), std::string::npos);
}

// The units with one change: main ends 0x10 later (a grown function), or
// without the unit beta.
std::string grown_units() {
  std::string u = query_units();
  size_t at = u.find("sym class=17 value=0x1090");
  return u.replace(at, 25, "sym class=17 value=0x10A0");
}
std::string units_without_beta() { return std::string(kStart) + std::string(kAlpha) + std::string(kGamma); }

TEST(IeeedumpSizes, TheDifferenceOfTwoBuildsShowsTheGrownFunction) {
  Module grown = module_of(query_file(grown_units()).build(), {}, "grown.ieee");
  ToolResult r = ieeedump({"--sizes", fixture().path, grown.path});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "Size difference from " + fixture().path + " to " + grown.path +
                       ", in bytes\n"
                       "       old         new       delta  section / unit / symbol  kind  status\n"
                       "       800         800          +0  (total)\n"
                       "       512         512          +0    code\n"
                       "       348         332         -16      (no symbol)\n"
                       "        68          84         +16      alpha\n"
                       "        48          64         +16        main  proc\n");
  ToolResult same = ieeedump({"--sizes", fixture().path, fixture().path});
  EXPECT_EQ(same.out.substr(same.out.find("(total)")), "(total)\nno change\n");
}

TEST(IeeedumpSizes, TheDifferenceMarksAddedAndRemovedSymbolsInCsv) {
  Module less = module_of(query_file(units_without_beta()).build(), {}, "less.ieee");
  ToolResult removed = ieeedump({"--sizes", "--csv", fixture().path, less.path});
  ToolResult added = ieeedump({"--sizes", less.path, "--csv", fixture().path});
  ASSERT_EQ(removed.rc, 0) << removed.err;
  ASSERT_EQ(added.rc, 0) << added.err;
  EXPECT_TRUE(removed.out.starts_with("section,unit,symbol,kind,old,new,delta,status\n"
                                      ",,,total,800,800,+0,same\n"
                                      "code,,,section,512,512,+0,same\n"
                                      "code,(no symbol),,uncovered,348,380,+32,grown\n"
                                      "code,beta,,unit,32,0,-32,removed\n"
                                      "code,beta,blink,proc,32,0,-32,removed\n"))
      << removed.out;
  EXPECT_NE(removed.out.find("\ndata,beta,blink.calls,static-var,1,0,-1,removed\n"), std::string::npos);
  EXPECT_NE(added.out.find("\ncode,beta,blink,proc,0,32,+32,added\n"), std::string::npos);
  EXPECT_NE(removed.out.find("\ncode,alpha,main,proc,48,48,+0,same\n"), std::string::npos);
}

// -c1 and -c2 change register variables and drop the stack adjustments;
// every answer stays the same.
TEST(IeeedumpQuery, ModulesWrittenWithC1AndC2GiveTheSameAnswers) {
  AoutFile f = query_file(query_units()).build();
  std::vector<std::vector<std::string>> modes = {
      {"--lines"}, {"--symbols"}, {"--sizes", "--csv"}, {"--where", "1000,1040,1064,1086,1165,1170,11F8,4007"}};
  for (const auto& options : std::vector<std::vector<std::string>>{{"-c1"}, {"-c2"}, {"-c1", "-c2"}}) {
    Module m = module_of(f, options, "c.ieee");
    bool adjusts = ieeedump({m.path}).out.find("stack adjustment") != std::string::npos;
    EXPECT_EQ(adjusts, options.back() != "-c2") << options.back();
    for (const auto& mode : modes) {
      ToolResult a = query(mode), b = query(mode, m);
      EXPECT_EQ(b.rc, 0);
      EXPECT_EQ(a.out, b.out) << options.back() << " " << mode[0];
    }
  }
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
TEST(IeeedumpQuery, PartialModulesAnswerWhatTheyCanWithAWarning) {
  AoutBuilder plain;
  plain.section("code", 0x1000, 0x100).kind(0x78);
  plain.symbol("_main", {.cls = 0, .flags = 0x40, .value = 0x1010, .section = "code"});
  Module none = module_of(plain.build(), {}, "plain.ieee");
  ToolResult w = query({"--where", "1012"}, none);
  EXPECT_EQ(w.rc, 0);
  EXPECT_EQ(w.out, "0x00001012  code  _main+0x2  ??  ??  ??\n");
  EXPECT_EQ(w.err, "ieeedump: warning: " + none.path +
                       ": no debug information: procedures, lines and variables are unknown\n");
  ToolResult s = query({"--sizes", "--csv"}, none);
  EXPECT_EQ(s.rc, 0);
  EXPECT_EQ(s.out, "section,unit,symbol,kind,bytes,share\n,,,total,256,100.0\ncode,,,section,256,100.0\n"
                   "code,(no symbol),,uncovered,256,100.0\n");
  std::string no_lines = std::string(kBeta);
  for (size_t at; (at = no_lines.find("sym class=2 ")) != std::string::npos;)
    no_lines.erase(at, no_lines.find('\n', at) - at + 1);
  Module nl = module_of(query_file(no_lines).build(), {}, "nolines.ieee");
  ToolResult l = query({"--where", "1112"}, nl);
  EXPECT_EQ(l.rc, 0);
  EXPECT_EQ(l.out, "0x00001112  code  _blink+0x12  blink  ??  beta\n");
  EXPECT_EQ(l.err, "ieeedump: warning: " + nl.path + ": no line numbers\n");
}

// Every prefix of the module, in every mode: what the records before the
// cut tell, the fault named by its offset, exit code 1, never a crash; and
// modules with a few bytes changed.
TEST(IeeedumpQuery, ACutModuleGivesWhatIsKnownAndTheOffset) {
  const std::string& full = fixture().bytes;
  std::string dir = make_temp_dir();
  std::vector<std::vector<std::string>> modes = {
      {"--lines"}, {"--symbols"}, {"--sizes"}, {"--where", "1040,1165,4007"}};
  for (size_t len = 0; len < full.size(); len += len < 0x600 ? 3 : 61) {
    Module cut{dir + "/cut.ieee", full.substr(0, len)};
    {
      std::ofstream f(cut.path, std::ios::binary | std::ios::trunc);
      f << cut.bytes;
    }
    for (const auto& mode : modes) {
      ToolResult r = query(mode, cut);
      EXPECT_EQ(r.rc, 1) << len;
      EXPECT_TRUE(r.err.starts_with("ieeedump: " + cut.path + ": damaged module: offset 0x")) << len << r.err;
    }
  }
  // Changed bytes: whatever they make of the module, no crash and no hang.
  std::mt19937 rng(7);
  for (int round = 0; round < 150; ++round) {
    std::string bytes = full;
    for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    std::ofstream(dir + "/changed.ieee", std::ios::binary | std::ios::trunc) << bytes;
    for (const auto& mode : modes) EXPECT_LE(query(mode, Module{dir + "/changed.ieee", bytes}).rc, 1);
  }
  // Cut in the data part, after the debug information: every line is known.
  size_t data = full.find("\xE5\x01");  // the first SB record
  Module late{dir + "/late.ieee", full.substr(0, data + 1)};
  std::ofstream(late.path, std::ios::binary) << late.bytes;
  EXPECT_EQ(query({"--lines"}, late).out, query({"--lines"}).out);
}

}  // namespace
