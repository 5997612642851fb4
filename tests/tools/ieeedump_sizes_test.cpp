// ieeedump --sizes on modules that absform writes from load files of known
// facts (tests/tools/query_units.h): the size tree and the difference of two
// builds; and every query mode on modules written with -c1 and -c2, partial
// modules and damaged ones.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/format.h"
#include "tests/support/host_shell.h"
#include "tests/tools/query_units.h"

namespace {

// The expected tree holds two sums. Bytes add up within each parent: in code, 348 + 68 + 64 + 32 =
// 512, and 512 + 256 + 32 gives the total 800. Each share is taken of the row's direct parent, not
// of the total, so main is 48 of alpha's 68 bytes, 70.6%, while alpha is 68 of code's 512, 13.3%.
// Bytes that belong to no unit, and variables whose size is unknown, go to (no symbol), which is
// what makes the sums close.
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
  // The CSV form carries the same tree without indentation: the section and unit are repeated on
  // each row, and the kind column tells a total, section or unit row from a symbol. (no symbol)
  // appears there with the kind uncovered.
  ToolResult csv = query({"--sizes", "--csv"});
  ASSERT_EQ(csv.rc, 0);
  EXPECT_TRUE(csv.out.starts_with("section,unit,symbol,kind,bytes,share\n"
                                  ",,,total,800,100.0\n"
                                  "code,,,section,512,64.0\n"
                                  "code,(no symbol),,uncovered,348,68.0\n"
                                  "code,alpha,,unit,68,13.3\n"
                                  "code,alpha,main,proc,48,70.6\n"))
      << csv.out;
  // The newline at both ends makes the search match one whole row, so a longer number or another
  // prefix cannot pass for it.
  EXPECT_NE(csv.out.find("\ndata,beta,blink.calls,static-var,1,100.0\n"), std::string::npos);
}

// The units with one change: main ends 0x10 later (a grown function), or
// without the unit beta.
std::string grown_units() {
  // The length 25 passed to replace is exactly that of the searched text, and the new text is
  // equally long. If the end record of main in query_units() is ever written differently, find
  // returns npos and replace throws out_of_range, so the helper cannot silently return the units
  // unchanged.
  std::string u = query_units();
  size_t at = u.find("sym class=17 value=0x1090");
  return u.replace(at, 25, "sym class=17 value=0x10A0");
}
std::string units_without_beta() { return std::string(kStart) + std::string(kAlpha) + std::string(kGamma); }

// The section keeps its fixed size, so the 16 bytes main gains are taken from (no symbol): 348 -
// 16 = 332. The text form lists changed rows and the parents leading to them; code is printed at
// +0 for that reason, while data, patch, beta and gamma are absent.
TEST(IeeedumpSizes, TheDifferenceOfTwoBuildsShowsTheGrownFunction) {
  QueryModule grown = module_of(query_file(grown_units()).build(), {}, "grown.ieee");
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
  // Comparing a module with itself leaves just the total row and the words "no change". The part
  // before "(total)" is cut off because it holds paths and headings; were "(total)" absent, substr
  // would throw and the test fail.
  ToolResult same = ieeedump({"--sizes", fixture().path, fixture().path});
  EXPECT_EQ(same.out.substr(same.out.find("(total)")), "(total)\nno change\n");
}

// Unlike the text form, the CSV difference also lists unchanged rows, with the status same.
// Removing beta returns its 32 code bytes to (no symbol), 348 + 32 = 380, so that row counts as
// grown although the module lost a unit.
TEST(IeeedumpSizes, TheDifferenceMarksAddedAndRemovedSymbolsInCsv) {
  QueryModule less = module_of(query_file(units_without_beta()).build(), {}, "less.ieee");
  ToolResult removed = ieeedump({"--sizes", "--csv", fixture().path, less.path});
  // The same two modules in the opposite order must turn removed into added and -32 into +32. The
  // option stands between the two paths here, so this also holds the rule that options and module
  // paths may be mixed.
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
  // Built from the same units as the default module, so that the write options are the sole
  // difference between the two sets of answers.
  AoutFile f = query_file(query_units()).build();
  // The sizes are asked for as CSV because the text form starts with the module's path, which
  // differs between the modules and would break the comparison of whole outputs.
  std::vector<std::vector<std::string>> modes = {
      {"--lines"}, {"--symbols"}, {"--sizes", "--csv"}, {"--where", "1000,1040,1064,1086,1165,1170,11F8,4007"}};
  for (const auto& options : std::vector<std::vector<std::string>>{{"-c1"}, {"-c2"}, {"-c1", "-c2"}}) {
    QueryModule m = module_of(f, options, "c.ieee");
    // A dump without a mode shows whether the option took effect at all; without this check, equal
    // answers could come from equal modules. The test looks at the last option only, so in a list
    // with several options -c2 has to come last: {"-c1"} expects adjustments, {"-c2"} and {"-c1",
    // "-c2"} expect none.
    bool adjusts = ieeedump({m.path}).out.find("stack adjustment") != std::string::npos;
    EXPECT_EQ(adjusts, options.back() != "-c2") << options.back();
    for (const auto& mode : modes) {
      ToolResult a = query(mode), b = query(mode, m);
      EXPECT_EQ(b.rc, 0);
      EXPECT_EQ(a.out, b.out) << options.back() << " " << mode[0];
    }
  }
}

TEST(IeeedumpQuery, PartialModulesAnswerWhatTheyCanWithAWarning) {
  AoutBuilder plain;
  plain.section("code", 0x1000, 0x100).kind(0x78);
  plain.symbol("_main", {.cls = 0, .flags = 0x40, .value = 0x1010, .section = "code"});
  QueryModule none = module_of(plain.build(), {}, "plain.ieee");
  ToolResult w = query({"--where", "1012"}, none);
  EXPECT_EQ(w.rc, 0);
  EXPECT_EQ(w.out, "0x00001012  code  _main+0x2  ??  ??  ??\n");
  EXPECT_EQ(w.err, "ieeedump: warning: " + none.path +
                       ": no debug information: procedures, lines and variables are unknown\n");
  // The symbol _main does not make a row here. With no debug information the whole section, 0x100
  // = 256 bytes, counts as uncovered.
  ToolResult s = query({"--sizes", "--csv"}, none);
  EXPECT_EQ(s.rc, 0);
  EXPECT_EQ(s.out, "section,unit,symbol,kind,bytes,share\n,,,total,256,100.0\ncode,,,section,256,100.0\n"
                   "code,(no symbol),,uncovered,256,100.0\n");
  std::string no_lines = std::string(kBeta);
  // Each pass erases one line record together with its newline, until none is left. The space
  // after class=2 belongs to the search text; without it, classes that merely begin with 2 would
  // be erased too.
  for (size_t at; (at = no_lines.find("sym class=2 ")) != std::string::npos;)
    no_lines.erase(at, no_lines.find('\n', at) - at + 1);
  QueryModule nl = module_of(query_file(no_lines).build(), {}, "nolines.ieee");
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
  // The cuts are samples: from the empty file on, every 3 bytes up to 0x600 and every 61 bytes
  // after that, because each length costs four runs of the tool. The whole module is left out,
  // since it would not be reported as damaged.
  for (size_t len = 0; len < full.size(); len += len < 0x600 ? 3 : 61) {
    QueryModule cut{dir + "/cut.ieee", full.substr(0, len)};
    {
      // The inner block closes the stream, and so flushes it, before the queries below run. The
      // same path is reused for each length, so the file has to be truncated.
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
    // Each round starts from an intact copy. The right side of an assignment is evaluated first
    // since C++17, so the new value is drawn before the position; rewriting this as two statements
    // in the other order would give different modules for the same seed.
    for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    std::ofstream(dir + "/changed.ieee", std::ios::binary | std::ios::trunc) << bytes;
    // Both 0 and 1 pass, as a changed byte may leave a module that still reads well, for instance
    // when it falls in a name or is replaced by its own value.
    for (const auto& mode : modes) EXPECT_LE(query(mode, QueryModule{dir + "/changed.ieee", bytes}).rc, 1);
  }
  // Cut in the data part, after the debug information: every line is known.
  size_t data = full.find("\xE5\x01");  // the first SB record
  // The + 1 keeps the first byte of the record and drops the rest, so the cut falls inside a
  // record and not on the boundary between two.
  QueryModule late{dir + "/late.ieee", full.substr(0, data + 1)};
  std::ofstream(late.path, std::ios::binary) << late.bytes;
  // Just the standard output is compared: the lines come from records before the cut, so they have
  // to be complete whatever is reported about the end of the file.
  EXPECT_EQ(query({"--lines"}, late).out, query({"--lines"}).out);
}

}  // namespace

namespace {

// Writes one unit named twin holding a single procedure, whose size is end - start; 0x1100 to
// 0x1120 gives 32 bytes. The unit name is the same on each call, and the procedure name tells the
// two apart.
std::string twin_unit(const char* proc, uint32_t start, uint32_t end) {
  return c_unit("twin") + format("sym class=37 desc=1 value=0x%X name=%s\nsym class=8 desc=2\n"
                                 "sym class=95 desc=0 value=0\nsym class=17 value=0x%X\n",
                                 start, proc, end);
}

// Two units of one name keep their own rows and keys: the second is "#2".
TEST(IeeedumpSizes, UnitsOfOneNameKeepTheirOwnKeys) {
  // The second procedure grows from 0x20 to 0x30 bytes between the two modules, and the first
  // stays at 0x10. If the units were merged under one key, the difference could not say which of
  // them grew.
  QueryModule a = module_of(query_file(twin_unit("one", 0x1000, 0x1010) + twin_unit("two", 0x1100, 0x1120)).build(),
                            {}, "twin_a.ieee");
  QueryModule b = module_of(query_file(twin_unit("one", 0x1000, 0x1010) + twin_unit("two", 0x1100, 0x1130)).build(),
                            {}, "twin_b.ieee");
  ToolResult r = query({"--sizes", "--csv"}, a);
  ASSERT_EQ(r.rc, 0) << r.err;
  // The first unit keeps the bare name and the second gets the suffix. The share is left out of
  // this search, which ends at the comma after the size.
  EXPECT_NE(r.out.find("\ncode,twin#2,,unit,32,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\ncode,twin#2,two,proc,32,100.0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\ncode,twin,one,proc,16,100.0\n"), std::string::npos) << r.out;
  ToolResult d = ieeedump({"--sizes", a.path, b.path});
  ASSERT_EQ(d.rc, 0) << d.err;
  // The unchanged first unit is not listed, and the 16 bytes come out of (no symbol): 512 - 16 -
  // 32 = 464 before, 512 - 16 - 48 = 448 after.
  EXPECT_EQ(d.out.substr(d.out.find("(total)")),
            "(total)\n"
            "       512         512          +0    code\n"
            "       464         448         -16      (no symbol)\n"
            "        32          48         +16      twin#2\n"
            "        32          48         +16        two  proc\n");
}

// The share of a part of nothing is 0.0, as a number.
TEST(IeeedumpSizes, TheShareOfAnEmptyParentIsZero) {
  AoutBuilder b;
  // A section of length 0 makes the total 0 as well, so the section's share would be 0 / 0. The
  // total row still shows 100.0, and no (no symbol) row appears because there are no uncovered
  // bytes.
  b.section("empty", 0x1000, 0).kind(0x78);
  QueryModule m = module_of(b.build(), {}, "empty.ieee");
  ToolResult r = query({"--sizes", "--csv"}, m);
  EXPECT_EQ(r.out, "section,unit,symbol,kind,bytes,share\n,,,total,0,100.0\nempty,,,section,0,0.0\n") << r.err;
}

}  // namespace

namespace {

// Budgets for a build server: the rows over budget named, exit code 3, the
// sizes printed as always; a budget kept leaves the exit code 0.
TEST(IeeedumpSizes, BudgetsNameTheRowsOverThemAndExitWithThree) {
  // A budget is the largest size allowed: code has 512 bytes, so 512 passes and 511 is 1 over.
  // When several are given, just the exceeded ones are named, as with data=256 next to
  // code/alpha=67. A name the module lacks gives a warning and leaves the exit code at 0, so a
  // misspelt budget does not stop a build.
  struct Case {
    std::vector<std::string> budgets;
    int rc;
    const char* err;
  } cases[] = {
      {{"--budget", "code=512"}, 0, ""},  // at the budget
      {{"--budget", "code=511"}, 3, "ieeedump: over budget: code: 512 bytes, budget 511, 1 over\n"},
      {{"--budget=code/alpha=67", "--budget", "data=256"}, 3,
       "ieeedump: over budget: code/alpha: 68 bytes, budget 67, 1 over\n"},
      {{"--budget", "code/alpha=68", "--budget", "data/gamma=0"}, 3,
       "ieeedump: over budget: data/gamma: 2 bytes, budget 0, 2 over\n"},
      {{"--budget", "rom=1", "--budget", "code/delta=1"}, 0,
       "ieeedump: warning: --budget rom: the module has no such section\n"
       "ieeedump: warning: --budget code/delta: the module has no such unit\n"},
  };
  // The report without budgets is the yardstick for each case: budgets may add to the error output
  // and set the exit code, but must not alter a byte of the standard output.
  std::string plain = query({"--sizes"}).out;
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--sizes"};
    args.insert(args.end(), c.budgets.begin(), c.budgets.end());
    ToolResult r = query(args);
    EXPECT_EQ(r.rc, c.rc) << c.budgets[0];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, plain);
  }
}

TEST(IeeedumpSizes, TopAndFiltersChooseTheRows) {
  // The limit applies among the children of a section, and (no symbol) takes a place like a unit
  // does. The three units left over are folded into one row, 68 + 64 + 32 = 164 bytes or 32.0% of
  // 512, so the children still add up to the section.
  ToolResult r = query({"--sizes", "--csv", "--top", "1", "--section=code"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "section,unit,symbol,kind,bytes,share\n"
            ",,,total,800,100.0\n"
            "code,,,section,512,64.0\n"
            "code,(no symbol),,uncovered,348,68.0\n"
            "code,(3 more),,more,164,32.0\n");
  // Repeated --unit options add up, and rows are ordered by size, not by the order of the options:
  // gamma with 2 bytes precedes beta with 1. Filters hide rows without changing the figures, so
  // the total stays 800 and data keeps its 32.0%.
  ToolResult u = query({"--sizes", "--csv", "--unit", "beta", "--unit", "gamma", "--section", "data"});
  EXPECT_EQ(u.out,
            "section,unit,symbol,kind,bytes,share\n"
            ",,,total,800,100.0\n"
            "data,,,section,256,32.0\n"
            "data,gamma,,unit,2,0.8\n"
            "data,gamma,level,var,2,100.0\n"
            "data,beta,,unit,1,0.4\n"
            "data,beta,blink.calls,static-var,1,100.0\n");
}

// The growth limit of the difference, in bytes or percent, and the smallest
// change shown.
TEST(IeeedumpSizes, TheGrowthLimitAndTheSmallestChange) {
  QueryModule less = module_of(query_file(units_without_beta()).build(), {}, "less2.ieee");
  QueryModule grown = module_of(query_file(grown_units()).build(), {}, "grown2.ieee");
  // main grew by 16 bytes; the total stays (the section's size is fixed),
  // so the limit is met, however small.
  EXPECT_EQ(ieeedump({"--sizes", "--max-growth", "0", fixture().path, grown.path}).rc, 0);
  // A module with a larger code section.
  QueryModule big = module_of(query_file(query_units(), 0x220).build(), {}, "big.ieee");
  // The limit itself is still allowed, in both units: 32 and 4% pass, 31 and 3.9% do not. The
  // message repeats the limit in the unit it was given in.
  struct Case {
    const char* limit;
    int rc;
    const char* err;
  } cases[] = {
      {"32", 0, ""},
      {"31", 3, "ieeedump: over the growth limit: (total) grew by 32 bytes (4.0%), limit 31 bytes\n"},
      {"4%", 0, ""},
      {"3.9%", 3, "ieeedump: over the growth limit: (total) grew by 32 bytes (4.0%), limit 3.9%\n"},
  };
  for (const Case& c : cases) {
    ToolResult r = ieeedump({"--sizes", "--max-growth", c.limit, fixture().path, big.path});
    EXPECT_EQ(r.rc, c.rc) << c.limit;
    EXPECT_EQ(r.err, c.err) << c.limit;
  }
  // Beta loses 32 bytes in code and 1 in data. With a smallest change of 2 the data rows vanish,
  // the parent included, since nothing below it is left to show.
  ToolResult small = ieeedump({"--sizes", "--min-delta", "2", fixture().path, less.path});
  EXPECT_EQ(small.out.substr(small.out.find("(total)")),
            "(total)\n"
            "       512         512          +0    code\n"
            "       348         380         +32      (no symbol)\n"
            "        32           0         -32      beta  removed\n"
            "        32           0         -32        blink  proc  removed\n");  // data's 1 byte left out
}

// Wrong usage exits with 1, apart from the 3 of an exceeded limit, so a build script can tell a
// mistyped command from a real overrun. Percentages take at most one decimal here: 1.25% is
// refused, while 3.9% is accepted in the growth test.
TEST(IeeedumpSizes, SizeOptionsGoWithSizes) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--lines", "--top", "3"}, "--top goes with --sizes, not with --lines"},
      {{"--sizes", "--max-growth", "5"}, "--max-growth goes with the difference of two modules"},
      {{"--sizes", "--min-delta", "5"}, "--min-delta goes with the difference of two modules"},
      {{"--sizes", "--budget", "code"}, "--budget takes <section>=<bytes> or <section>/<unit>=<bytes>, not \"code\""},
      {{"--sizes", "--budget", "code=-1"}, "--budget takes <section>=<bytes> or <section>/<unit>=<bytes>, not \"code=-1\""},
      {{"--sizes", "--max-growth", "x%"}, "--max-growth takes bytes or a percentage (10%), not \"x%\""},
      {{"--sizes", "--max-growth", "1.25%"}, "--max-growth takes bytes or a percentage (10%), not \"1.25%\""},
      {{"--sizes", "--top", "0"}, "--top takes a count of rows from 1 on, not \"0\""},
      {{"--sizes", "--top"}, "--top needs a value"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // In the case that ends with --top the path must not be appended, or it would be taken as the
    // option's value and the "needs a value" message would not be reached. The other cases get
    // exactly one module, which is also what makes the options for a difference wrong.
    if (args.back() != "--top") args.push_back(fixture().path);
    ToolResult r = ieeedump(args);
    EXPECT_EQ(r.rc, 1) << c.message;
    EXPECT_TRUE(r.err.starts_with("ieeedump: " + std::string(c.message) + "\nUsage: ieeedump")) << r.err;
  }
}

}  // namespace

namespace {

// One line per module for a build log, as size -B gives it, and the total.
TEST(IeeedumpSizes, ASummaryLinePerModuleAndTheirTotal) {
  // The second module has a section of each sort: 0x100 = 256 bytes of code and 0x40 = 64 bytes
  // that are a hole from end to end and count as bss. In the fixture's line, code is 544 because
  // the patch section's 32 bytes are added to the 512 of code.
  AoutBuilder b;
  b.section("code", 0x1000, 0x100).kind(0x78);
  b.section("bss", 0x4000, 0x40).hole(0x4000, 0x4040).kind(0x20);
  QueryModule small = module_of(b.build(), {}, "small.ieee");
  ToolResult r = ieeedump({"--sizes=summary", fixture().path, small.path});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "      code        data         bss       total  module\n"
            "       544         256           0         800  " + fixture().path + "\n"
            "       256           0          64         320  " + small.path + "\n"
            "       800         256          64        1120  (total)\n");
  // The CSV for one module is a heading and a single line, with no total row after it.
  ToolResult one = ieeedump({"--sizes=summary", "--csv", small.path});
  EXPECT_EQ(one.out, "module,code,data,bss,total\n" + small.path + ",256,0,64,320\n");
  // The options that choose rows of the tree are refused in a summary, even though --sizes itself
  // is present.
  ToolResult bad = ieeedump({"--sizes=summary", "--top", "2", small.path});
  EXPECT_TRUE(bad.err.starts_with("ieeedump: --top goes with the tree of --sizes, not with --sizes=summary\n"));
  EXPECT_TRUE(ieeedump({"--sizes=pie", small.path}).err.starts_with(
      "ieeedump: --sizes shows a tree, a summary or an svg picture, not \"pie\"\n"));
}

}  // namespace

namespace {

// --sizes=svg draws the tree as a treemap that xmllint reads and rsvg-convert
// renders; with two modules each leaf is coloured by its change.
TEST(IeeedumpSizes, ATreemapThatRenders) {
  QueryModule grown = module_of(query_file(grown_units()).build(), {}, "grown3.ieee");
  std::string dir = make_temp_dir();
  // In the second case the expected text joins the end of a box in the growth colour to the label
  // main right behind it, which proves that the coloured box is main's. It contains coordinates,
  // so a change of the treemap's layout needs new numbers here.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shows;
  } cases[] = {
      {{"--sizes=svg", fixture().path}, {">Sizes of " + fixture().path + ": 800 bytes<", ">main<", ">code  512<", "#4c78a8"}},
      {{"--sizes=svg", fixture().path, grown.path},
       {">Sizes of " + grown.path + " against " + fixture().path + ": 800 bytes (+0)<", "#e15759\" stroke=\"#ffffff\"/>\n<text x=\"421.13\" y=\"82.00\">main<"}},
  };
  for (const Case& c : cases) {
    ToolResult r = ieeedump(c.args);
    ASSERT_EQ(r.rc, 0) << r.err;
    for (const std::string& s : c.shows) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    // Only main grew: one box in the colour of growth, none of the others of a change.
    EXPECT_EQ(r.out.find("#e15759") != r.out.rfind("#e15759") || r.out.find("#f28e2b") != std::string::npos ||
                  r.out.find("#76b7b2") != std::string::npos,
              false);
    // Three arguments mean two modules. Together with the check above, this demands exactly one
    // box in the growth colour for a difference and none for a single module.
    EXPECT_EQ(r.out.find("#e15759") != std::string::npos, c.args.size() == 3);
    std::string svg = dir + "/sizes.svg", png = dir + "/sizes.png";
    std::ofstream(svg, std::ios::binary | std::ios::trunc) << r.out;
    // Both programs have to be installed on the host. Their output is discarded, so the exit code
    // alone tells whether the picture is well-formed XML and can be rendered.
    EXPECT_EQ(host_system("xmllint --noout " + svg + " > /dev/null 2>&1"), 0);
    EXPECT_EQ(host_system("rsvg-convert -o " + png + " " + svg + " > /dev/null 2>&1"), 0);
    std::string p = read_file(png);
    // A PNG starts with an 8-byte signature, then the 4-byte length and 4-byte type of the IHDR
    // chunk, so the width is at offset 16 and the height ends at 24. Stopping here on a short file
    // keeps substr from throwing.
    ASSERT_GT(p.size(), 24u);
    // The width is stored with the high byte first: 0x03E8 is 1000. The length 4 has to be given,
    // because the text begins with zero bytes and would otherwise be read as empty.
    EXPECT_EQ(p.substr(16, 4), std::string("\0\0\x03\xE8", 4));  // 1000 pixels wide
  }
}

}  // namespace
