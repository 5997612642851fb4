// The debug grammar end to end, its rules and its faults: parameter lists,
// the parse stack's limit, edge cases, broken nesting, syntax errors, type
// fields without their type, procedure lists and old-style records. Every
// module that a run completes must also pass ieeedump's structural check,
// unless a test says why not.
#include <gtest/gtest.h>

#include <string>

#include "debug/dbg.h"
#include "debug/parse_state.h"
#include "tests/debug/dbg_fixture.h"
#include "tests/debug/debug_units.h"
#include "tests/debug/e2e.h"

namespace {

// The TY line that follows the NN record of this name.
std::string ty_of(const std::string& listing, const std::string& name) {
  size_t nn = listing.find(" " + name + "\nTY ");
  if (nn == std::string::npos) return "(no type " + name + ")";
  size_t at = nn + name.size() + 2;
  return listing.substr(at, listing.find('\n', at) - at);
}

// A unit with one procedure f of result type int whose parameter records
// follow (lines of text), for the compiler kind given.
std::string proc_unit(int kind, const std::string& params) {
  return "sym class=4 name=p\nsym class=80 value=16 name=p.c\nsym class=82 value=" + std::to_string(kind) +
         "\n"
         "sym class=45 desc=1 value=0x100000 name=int\n"
         "sym class=45 desc=2 value=0x080000 name=char\n"
         "sym class=45 desc=3 value=0x200000 name=long\n"
         "sym class=37 desc=1 value=0x1000 name=f\nsym class=8\n" +
         params + "sym class=17 value=0x1010\n";
}

std::string repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line;
  return s;
}

TEST(DebugGrammar, ParameterTypesLastToFirstLedByTheCount) {
  const std::string three = "sym class=36 desc=1\nsym class=36 desc=2\nsym class=36 desc=3\n";
  // int, char, long are the built-in types 16, 19 and 20. Compiler kind 2
  // ends the list with the nesting level; without parameters the count is 0.
  Converted k2 = convert(proc_unit(2, three));
  ASSERT_EQ(k2.rc, 0) << k2.msg;
  EXPECT_EQ(ty_of(k2.debug, "f"), "TY 256 34 x 64 0 0 16 3 20 19 16 0");
  EXPECT_EQ(k2.check, "");
  Converted none = convert(proc_unit(2, ""));
  EXPECT_EQ(ty_of(none.debug, "f"), "TY 256 34 x 64 0 0 16 0 0");
  EXPECT_EQ(none.check, "");
  // Other compiler kinds end the procedure type with -1 and the level, and
  // the grammar appends the parameter types all the same.
  Converted k1 = convert(proc_unit(1, three));
  ASSERT_EQ(k1.rc, 0) << k1.msg;
  EXPECT_EQ(ty_of(k1.debug, "f"), "TY 256 34 x 64 0 0 16 -1 0 3 20 19 16");
  EXPECT_EQ(k1.check, "");
}

TEST(DebugGrammar, ParseStackHolds68ParametersNot69) {
  Converted fits = convert(proc_unit(2, repeat("sym class=36 desc=1\n", 68)));
  ASSERT_EQ(fits.rc, 0) << fits.msg;
  EXPECT_EQ(fits.check, "");
  EXPECT_TRUE(ty_of(fits.debug, "f").starts_with("TY 256 34 x 64 0 0 16 68 16 16")) << fits.debug;

  // Records 8 to 76 are the parameters; the overflow comes when the parser
  // has read record 77, the end of the procedure, and closes the list.
  Converted over = convert(proc_unit(2, repeat("sym class=36 desc=1\n", 69)));
  EXPECT_EQ(over.rc, 1);
  EXPECT_EQ(over.msg,
            "Parser error: yacc stack overflow at symbol #77\nFatal error: cannot parse a.out symbol records\n");
}

// n levels of nesting around one record, in a unit whose type 1 is int.
// Structures and unions get the type numbers 2 to n + 1, outermost first.
std::string nested(int n, const std::string& open, const std::string& inner, const std::string& close) {
  std::string s = "sym class=4 name=n\nsym class=80 value=16 name=n.c\nsym class=45 desc=1 value=0x100000 name=int\n";
  for (int i = 0; i < n; ++i) {
    std::string line = open;
    if (size_t at = line.find("desc=N"); at != std::string::npos) line.replace(at, 6, "desc=" + std::to_string(2 + i));
    s += line;
  }
  return s + inner + repeat(close, n);
}

// The parse stack limits how deep the records nest: a structure or union
// takes two entries (its record, its member list; pass 1 is the deepest), a
// block three (its record, the mark of its start, its body), a procedure four
// (its attribute record too), in pass 2. The deepest nesting that fits
// converts; one level more is refused when the parser has read the record
// whose entry, or whose mark's, would land in the last slot.
TEST(DebugGrammar, ParseStackLimitsTheNesting) {
  struct Case {
    const char* open;
    const char* inner;
    const char* close;
    int fits;
    int symbol;  // the record read at the overflow, one level more
  } cases[] = {
      {"sym class=40 desc=N value=2 name=s\n", "sym class=23 desc=1 name=f\n", "sym class=18 value=2\n", 70, 73},
      {"sym class=59 desc=N value=2 name=u\n", "sym class=23 desc=1 name=f\n", "sym class=26 value=2\n", 70, 73},
      {"sym class=9 value=0x1000 name=b\n", "sym class=24 desc=1 value=0x4000 name=v\n", "sym class=15 value=0x1010\n",
       46, 49},
      {"sym class=37 desc=1 value=0x1000 name=f\nsym class=8\n", "sym class=98 desc=1 value=1 name=a\n",
       "sym class=17 value=0x1010\n", 34, 72},
  };
  for (const Case& k : cases) {
    Converted fits = convert(nested(k.fits, k.open, k.inner, k.close));
    EXPECT_EQ(fits.rc, 0) << k.open << fits.msg;
    EXPECT_EQ(fits.msg, "") << k.open;
    Converted over = convert(nested(k.fits + 1, k.open, k.inner, k.close));
    EXPECT_EQ(over.rc, 1) << k.open;
    EXPECT_EQ(over.msg, "Parser error: yacc stack overflow at symbol #" + std::to_string(k.symbol) +
                            "\nFatal error: cannot parse a.out symbol records\n")
        << k.open;
  }
}

TEST(DebugGrammar, EdgeCasesWriteLittleOrNothing) {
  struct Case {
    const char* records;
    const char* debug;
  } cases[] = {
      {"", ""},                                                          // no debug records at all
      {"sym class=1 desc=0x7800 section=code\nsym class=4 name=m", ""},  // class 1 first ends them
      {"sym class=4 name=m.obj", "BB10 m [] 0\nBE\n"},                   // a unit of its class-4 record
      // Without a debug header: line records are skipped, local symbols written.
      {"sym class=4 name=asm\nsym class=2 desc=1 value=0x1000\nsym class=0 value=0x1002 section=code name=lab",
       "BB10 asm [] 0\nNN 34 lab\nATN 34 15 19 1\nASN 34 4098\nBE\n"},
      // A debug header without pass-3 items: no BB5 block.
      {"sym class=4 name=h\nsym class=80 value=16 name=h.c",
       "BB1 h\nBE\nBB3 h\nNN 34\nATN 34 0 64 50 3\nASN 34 0\n"
       "ASN 34 1\nASN 34 2\nBE\nBB10 h [] 0\nBE\n"},
  };
  for (const Case& k : cases) {
    Converted c = convert(k.records);
    ASSERT_EQ(c.rc, 0) << k.records << "\n" << c.msg;
    EXPECT_EQ(c.msg, "") << k.records;
    EXPECT_EQ(c.debug, k.debug) << k.records;
    EXPECT_EQ(c.check, "") << k.records;
  }
}

// A broken source-file nesting in pass 3 warns and keeps the module's block
// structure: a source file opened by a class-29 record whose closing class-86
// record is missing has its block closed at the end of pass 3, with the
// unit's BB5; a class-86 record without a source-file block to close is
// ignored, so the unit's BB5 stays open around its line records.
TEST(DebugGrammar, BrokenSourceNestingWarnsAndKeepsTheBlocks) {
  const std::string head =
      "sym class=4 name=u.obj\nsym class=80 value=16 name=u.c\nsym class=82 value=1\n"
      "sym class=2 desc=1 value=0x1000\n";
  struct Case {
    const char* records;
    const char* debug;
  } cases[] = {
      {"sym class=29 name=inc.h\nsym class=86\nsym class=2 desc=2 value=0x1004",
       "BB5 u.c\nNN 35\nATN 35 0 7 1 1\nASN 35 4096\nBB5 inc.h\nNN 36\nATN 36 0 7 2 1\n"
       "ASN 36 4100\nBE\nBE\nBB10 u [] 0\nBE\n"},
      {"sym class=86\nsym class=2 desc=2 value=0x1004",
       "BB5 u.c\nNN 35\nATN 35 0 7 1 1\nASN 35 4096\nATN 35 0 7 2 1\nASN 35 4100\nBE\n"
       "BB10 u [] 0\nBE\n"},
  };
  for (const Case& k : cases) {
    Converted c = convert(head + k.records);
    ASSERT_EQ(c.rc, 0) << k.records << "\n" << c.msg;
    EXPECT_EQ(c.msg, "Warning: invalid BB<n> block nesting\n") << k.records;
    EXPECT_NE(c.debug.find(k.debug), std::string::npos) << k.records << "\n" << c.debug;
    EXPECT_EQ(c.check, "") << k.records;
  }
}

TEST(DebugGrammar, SyntaxErrorsNameTheRecord) {
  struct Case {
    const char* records;
    int symbol;
  } cases[] = {
      {"sym class=4 name=m\nsym class=45 desc=1 value=0x100000 name=int", 1},  // types need a debug header
      {"sym class=4 name=m\nsym class=80 value=16\nsym class=18 value=8", 2},  // end of a structure that never began
      {"sym class=4 name=m\nsym class=80 value=16\nsym class=8", 2},  // attributes without a procedure (pass 1)
      {"sym class=4 name=m\nsym class=80 value=16\nsym class=17 value=9", 2},  // pass 1 takes it, pass 2 does not
      {"sym class=4 name=m\nsym class=86", 1},                                 // pass 3 of a unit without header
  };
  for (const Case& k : cases) {
    Converted c = convert(k.records);
    EXPECT_EQ(c.rc, 1) << k.records;
    EXPECT_EQ(c.msg, "Parser error: syntax error at symbol #" + std::to_string(k.symbol) +
                         "\nFatal error: cannot parse a.out symbol records\n")
        << k.records;
  }
  // Without a class-1 record after it, the last unit ends in the middle of
  // pass 0; the record number is the one past the last record.
  AoutBuilder b;
  b.section("code", 0x1000, 0x10).kind(0x78).no_own_record();
  b.debug_text("sym class=4 name=m\nsym class=80 value=16");
  Converted c = convert_bytes(b.build().bytes());
  EXPECT_EQ(c.rc, 1);
  EXPECT_EQ(c.msg, "Parser error: syntax error at symbol #2\nFatal error: cannot parse a.out symbol records\n");
}

// Where a record cannot continue the grammar, the parse stops at it; where a
// list may end there, the productions around it are completed first (their
// actions run, so the module holds what they wrote), and the parse stops
// where nothing can go on. Record numbers count from the class-4 record (#0);
// a pass marker's number is that of the record after the unit. What the
// module holds by then is measured against a module whose parse stops at its
// first debug record.
TEST(DebugGrammar, SyntaxErrorsStopWhereNoProductionGoesOn) {
  const std::string head = "sym class=4 name=m\nsym class=80 value=16 name=m.c\n";
  const std::string base = "sym class=45 desc=1 value=0x100000 name=int\n";
  struct Case {
    std::string records;
    int symbol;
    size_t written;  // bytes of the debug part written before the parse stopped
  } cases[] = {
      // Pass 0: a range type without its bounds; an array whose bounds stop short.
      {base + "sym class=47 desc=2 name=r\nsym class=45 desc=3 value=0x100000 name=x", 4, 0},
      {base + "sym class=67 desc=2 value=1 name=a\nsym class=47\nsym class=30 value=0\nsym class=45 desc=3 name=x", 6,
       0},
      // A structure closed as a union, and one that the unit leaves open.
      {base + "sym class=40 desc=2 value=2 name=s\nsym class=23 desc=1 name=f\nsym class=26 value=2", 5, 0},
      {base + "sym class=40 desc=2 value=2 name=s\nsym class=23 desc=1 name=f", 5, 0},
      // Pass 1: a procedure type without its attribute record.
      {base + "sym class=37 desc=1 value=0x1000 name=f\nsym class=45 desc=3 value=0x100000 name=x", 4, 9},
      // Pass 2: based variables whose second record is not one.
      {base + "sym class=94 value=0x10\nsym class=31 desc=1 value=0x2000 name=v", 4, 41},
      {base + "sym class=90 value=2\nsym class=22 desc=1 value=0x2000 name=g", 4, 41},
      // A block closed as a procedure, a procedure closed as a block.
      {base + "sym class=9 value=0x1000 name=b\nsym class=24 desc=1 value=0x4000 name=v\nsym class=17 value=0x1010", 5,
       70},
      {base +
           "sym class=37 desc=1 value=0x1000 name=f\nsym class=8\nsym class=15 value=0x1010\nsym class=17 value=0x1010",
       5, 78},
      // Pass 3: a source-file change without its end record, first and later in the list.
      {base + "sym class=29 name=inc.h\nsym class=2 desc=1 value=0x1000", 4, 53},
      {base + "sym class=2 desc=1 value=0x1000\nsym class=29 name=inc.h\nsym class=2 desc=2 value=0x1004", 5, 69},
  };
  const size_t none = convert(head + "sym class=18 value=8").module.size();  // a parse that stops at once
  for (const Case& k : cases) {
    Converted c = convert(head + k.records);
    EXPECT_EQ(c.rc, 1) << k.records;
    EXPECT_EQ(c.msg, "Parser error: syntax error at symbol #" + std::to_string(k.symbol) +
                         "\nFatal error: cannot parse a.out symbol records\n")
        << k.records;
    EXPECT_EQ(c.module.size() - none, k.written) << k.records;
  }
}

// Records that add fields to a type (enumeration constants, bounds, members)
// without the type record they belong to stop the run: appended to another
// type's record they would leave a module that no debugger can decode.
TEST(DebugGrammar, TypeFieldsWithoutTheirTypeAreFatal) {
  const std::string head = "sym class=4 name=m\nsym class=80 value=16\n";
  struct Case {
    const char* records;
    int symbol;
  } cases[] = {
      {"sym class=33 value=1 name=red", 2},  // an enumeration constant first in the unit
      {"sym class=40 desc=1\nsym class=23 desc=1 name=a\nsym class=18 value=16\nsym class=33 value=1 name=red",
       5},                                                                                    // after a structure
      {"sym class=14 desc=1\nsym class=13 desc=2 value=1 name=t\nsym class=33 name=red", 4},  // after a typedef
      // A type number defined again as a built-in type: pass 1 writes no
      // record for the array or the structure, whose fields then have none.
      // (The array's missing bounds are noticed at the record after it.)
      {"sym class=5 desc=3 value=1\nsym class=45 desc=3 value=0x100000 name=int", 3},
      {"sym class=40 desc=3\nsym class=23 desc=1 name=a\nsym class=18 value=16\n"
       "sym class=45 desc=3 value=0x100000 name=int",
       4},
  };
  for (const Case& k : cases) {
    Converted c = convert(head + k.records);
    EXPECT_EQ(c.rc, 1) << k.records;
    EXPECT_EQ(c.msg,
              "Fatal error: symbol #" + std::to_string(k.symbol) + ": type fields without their type definition\n")
        << k.records;
  }
  // An enumeration inside a structure keeps its constants.
  Converted c = convert(head +
                        "sym class=40 desc=1\nsym class=14 desc=2\nsym class=33 value=1 name=red\n"
                        "sym class=23 desc=2 name=a\nsym class=18 value=16");
  ASSERT_EQ(c.rc, 0) << c.msg;
  EXPECT_EQ(c.check, "");
  EXPECT_NE(c.debug.find("TY 256 34 N 'red' 1\n"), std::string::npos) << c.debug;
  // A base type that maps to a built-in index writes no record in between,
  // so the enumeration's record is still the one written last.
  c = convert(head +
              "sym class=14 desc=2 name=e\nsym class=33 value=5 name=A\n"
              "sym class=45 desc=3 value=0x200000 name=int\nsym class=33 value=6 name=B");
  ASSERT_EQ(c.rc, 0) << c.msg;
  EXPECT_EQ(c.check, "");
  EXPECT_NE(c.debug.find("NN 34 e\nTY 256 34 N 'A' 5 'B' 6\n"), std::string::npos) << c.debug;
}

TEST(DebugGrammar, ProcedureListLeftOverFromTheLastUnit) {
  // The compiler-kind record drops the rest of the unit from passes 0 to 2,
  // so pass 2 never takes the procedure's list entry.
  Converted c = convert(
      "sym class=4 name=a\nsym class=80 value=16\nsym class=37 value=0x1000 name=f\nsym class=82 value=3\n"
      "sym class=8\nsym class=17 value=0x1010\n"
      "sym class=4 name=b\nsym class=80 value=16");
  EXPECT_EQ(c.rc, 1);
  EXPECT_EQ(c.msg, "Fatal error: lis_init() on non-empty list\n");
}

// Pass 0 records every procedure that the later passes meet, so these list
// checks cannot trip on a load file; they stop the run with a message rather
// than follow a missing entry.
TEST(DebugGrammar, MissingListEntriesAreFatal) {
  DbgRun d("sym class=4 name=m");
  DebugPass& r = d.run;
  EXPECT_EQ(fatal_text([&] { dbg_proc_type_write(r, rec(37, 1, 0x1000), RecName(), rec(8, 0, 0)); }),
            "Fatal error: premature end of linked list\n");
  EXPECT_EQ(fatal_text([&] { dbg_proc_begin(r, rec(37, 1, 0x1000), RecName(), rec(8, 0, 0)); }),
            "Fatal error: premature end of linked list\n");
  tgt_setcompiler(r.tgt, 2);
  r.dbg.parse.line_flag = true;
  r.dbg.parse.depth = 1;
  EXPECT_EQ(fatal_text([&] { dbg_line(r, rec(2, 10, 0x1000)); }), "Fatal error: premature end of linked list\n");
  r.dbg.parse.depth = 0;
  EXPECT_EQ(fatal_text([&] { dbg_proc_lines_end(r); }), "Fatal error: cannot remove from empty list\n");
}

TEST(DebugGrammar, FrameRecordsBeforeTheFirstProcedureAreIgnored) {
  // A frame record of pass 0 only: the run goes on, and the procedure that
  // follows keeps its own frame.
  Converted c = convert(
      "sym class=4 name=m\nsym class=80 value=16 name=m.c\nsym class=95 desc=8 value=3\n"
      "sym class=37 value=0x1000 name=f\nsym class=8 desc=2\nsym class=95 desc=6 value=2\nsym class=17 value=0x1010");
  ASSERT_EQ(c.rc, 0) << c.msg;
  EXPECT_EQ(c.msg, "Warning: symbol 95 before the first procedure is ignored\n");
  EXPECT_NE(c.debug.find("\nBB4 f 6 256 4096\n"), std::string::npos) << c.debug;
  // An old-style frame size (compiler kind 2): also an automatic in pass 2,
  // where it needs a procedure around it.
  Converted k2 = convert(
      "sym class=4 name=m\nsym class=80 value=16\nsym class=82 value=2\nsym class=6 value=-4 name=x\n"
      "sym class=37 value=0x1000 name=f\nsym class=8\nsym class=17 value=0x1010");
  EXPECT_EQ(k2.rc, 1);
  EXPECT_EQ(k2.msg,
            "Warning: Input file with old-style lifetime information\n"
            "Warning: symbol 6 before the first procedure is ignored\n"
            "Parser error: syntax error at symbol #3\nFatal error: cannot parse a.out symbol records\n");
}

TEST(DebugGrammar, OldStyleRecordsWarnOncePerRun) {
  // Compiler kind 1: parameter records are variables of pass 2 only. The
  // register record binds frame offset 6 to r9 (compiler number 3).
  const std::string unit =
      "sym class=80 value=16 name=a.c\nsym class=82 value=1\nsym class=45 desc=1 value=0x100000 name=int\n"
      "sym class=83 desc=3 name=r9\nsym class=37 desc=1 value=0x1000 name=f\nsym class=8\n"
      "sym class=6 desc=1 value=-4 name=x\nsym class=64 desc=3 value=6\n"
      "sym class=34 desc=1 value=0x50006 name=p\nsym class=17 value=0x1010\n";
  Converted c = convert("sym class=4 name=a\n" + unit + "sym class=4 name=b\n" + unit);
  ASSERT_EQ(c.rc, 0) << c.msg;
  EXPECT_EQ(c.msg, "Warning: Input file with old-style lifetime information\n");
  EXPECT_EQ(c.check, "");
  EXPECT_EQ(ty_of(c.debug, "f"), "TY 256 34 x 64 0 0 16 -1 0");
  EXPECT_NE(c.debug.find("\nBB6 f 0 256 4096\nNN 36 x\nATN 36 16 1 -4\nNN 37 p\nATN 37 16 10 9 1\nBE 4111\n"),
            std::string::npos)
      << c.debug;
}

}  // namespace
