// The debug grammar end to end: load files with compiled units go through
// absform, and the debug information part of the module is read back record
// by record. Every module that a run completes must also pass ieeedump's
// structural check, unless a test says why not.
#include <gtest/gtest.h>

#include <string>

#include "debug/dbg.h"
#include "debug/parse_state.h"
#include "tests/debug/dbg_fixture.h"
#include "tests/debug/debug_units.h"
#include "tests/debug/e2e.h"

namespace {

TEST(DebugGrammar, CUnitEveryPass) {
  Converted c = convert(kBlink);
  ASSERT_EQ(c.rc, 0) << c.msg;
  EXPECT_EQ(c.msg, "");
  EXPECT_EQ(c.check, "");
  // Name indices 32 and 33 belong to the AD extension and environment parts.
  const std::string pass1 = R"(BB1 blink
NN 34 uint8_t
TY 256 34 T 3
NN 35
TY 257 35 P 19
NN 36 blinker
TY 258 36 S 6 'mask' 256 0 'period' 16 2 'label' 257 4
NN 37 mode
TY 259 37 N 'MODE_OFF' 0 'MODE_BLINK' 1
NN 38 table
TY 260 38 Z 16 15
NN 39 handler
TY 261 39 x 64 0 0 1 -1 0
NN 40 delay
TY 262 40 x 0 0 2 1 -1 0
NN 41 main
TY 263 41 x 0 0 16 16 -1 0
BE
)";
  // Lifetimes: each variable with its main location, then its ranges
  // newest first, just before the BE record of its scope.
  const std::string pass2 = R"(BB3 blink
NN 42
ATN 42 0 64 50 3
ASN 42 408
ASN 42 1
ASN 42 2
NN 43 blink_mask
ATN 43 256 8
ASN 43 16384
NN 44 state
ATN 44 259 3
ASN 44 16386
NN 45 period
ATN 45 16 5
NN 46 on_tick
ATN 46 261 4
BB6 delay 4 262 4160
NN 47 n
ATN 47 16 10 4120 1
NN 47
ATN 47 0 63 70 3
ASN 47 4160
ASN 47 2
ASN 47 4120
NN 48 i
ATN 48 16 1 -2
NN 48
ATN 48 0 63 70 3
ASN 48 4176
ASN 48 10
ASN 48 4104
NN 48
ATN 48 0 63 70 3
ASN 48 4168
ASN 48 2
ASN 48 4104
NN 48
ATN 48 0 63 70 3
ASN 48 4168
ASN 48 9
ASN 48 -2
NN 48
ATN 48 0 63 70 3
ASN 48 4164
ASN 48 1
ASN 48 -2
BE 4179
BB4 main 6 263 4192
BB6 0 0 4208
NN 49 k
ATN 49 16 10 4106 2
NN 49
ATN 49 0 63 70 3
ASN 49 4208
ASN 49 2
ASN 49 4106
BE 4223
NN 50 b
ATN 50 258 1 -8
NN 50
ATN 50 0 63 70 3
ASN 50 4192
ASN 50 1
ASN 50 -8
BE 4239
BE
)";
  const std::string pass3 = R"(BB5 blink.c
NN 51
ATN 51 0 7 10 1
ASN 51 4160
ATN 51 0 7 12 1
ASN 51 4176
ATN 51 0 7 20 1
ASN 51 4192
ATN 51 0 64 51 2
ASN 51 4196
ASN 51 8
ATN 51 0 7 21 1
ASN 51 4200
ATN 51 0 7 23 1
ASN 51 4208
BB5 leds.h
NN 52
ATN 52 0 7 5 1
ASN 52 4216
BE
NN 53
ATN 53 0 7 25 1
ASN 53 4224
BE
)";
  const std::string pass4 = R"(BB10 blink [] 0
NN 54 _delay
ATN 54 15 19 1
ASN 54 4160
BB11 1 1 4160
BE 80
BB11 2 2 16384
BE 4
BE
)";
  EXPECT_EQ(c.debug, pass1 + pass2 + pass3 + pass4);
}

TEST(DebugGrammar, Kind2UnitWithEveryRecordClass) {
  Converted c = convert(kCtl);
  ASSERT_EQ(c.rc, 0) << c.msg;
  EXPECT_EQ(c.msg, "Warning: symbol 11 is ignored\nWarning: Input file with old-style lifetime information\n");
  EXPECT_EQ(c.check, "");
  const std::string pass1 = R"(BB1 ctl
NN 35 integer
TY 256 35 I
NN 36 real
TY 257 36 F
NN 37 small
TY 258 37 R -5 5 0 1
NN 38 vec
TY 259 38 A 256 1 10
NN 39 line
TY 260 39 A 19 0 79
NN 40 buffer
TY 261 40 A 19 -1
NN 41 colour
TY 262 41 E 1 'red' 'green'
NN 42 colours
TY 263 42 s 1 1
NN 43 bits
TY 264 43 s 2 256
NN 44 text
TY 265 44 f 19
NN 45 data
TY 266 45 f 256
NN 46 tri
TY 267 46 g 1 3 17
NN 47 rec
TY 268 47 S 4 'count' 256 0 'flags' 267 16
NN 48 word
TY 269 48 U 2 'w' 256 0 'b' 19 0
NN 49
TY 270 49 P 268
NN 50 recptr
TY 271 50 T 270
NN 51 scale
TY 272 51 x 64 0 0 256 2 257 256 0
NN 52 inner
TY 273 52 x 32 0 65538 1 0 1
BE
)";
  const std::string pass2 = R"(BB3 ctl
NN 53
ATN 53 0 64 50 3
ASN 53 0
ASN 53 1
ASN 53 2
NN 54 limit
ATN 54 256 16 3
ASN 54 100
NN 55 c53
ATN 55 256 16 3
ASN 55 1
NN 56 c54
ATN 56 256 16 3
ASN 56 2
NN 57 c60
ATN 57 256 16 3
ASN 57 3
NN 58 c61
ATN 58 256 16 3
ASN 58 4
NN 59 start
ATN 59 15 3
ASN 59 4352
NN 60 s31
ATN 60 256 3
ASN 60 16384
NN 61 total
ATN 61 256 3
ASN 61 16416
NN 62 based1
ATN 62 256 12 0 0 1 8
ASN 62 16432
NN 63 based2
ATN 63 256 12 0 0 0 4
ASN 63 2
NN 64 based3
ATN 64 256 12 0 3 0 12 3
ASN 64 16448
NN 65 r1
ATN 65 268 8
ASN 65 16464
BB4 scale 6 272 4352
NN 66 factor
ATN 66 257 1 4
NN 67 tmp
ATN 67 256 10 4 2
BB6 inner 2 273 4384
NN 68 counter
ATN 68 256 3
ASN 68 16400
BE 4399
BB6 blk 0 0 4404
NN 69 p
ATN 69 256 10 4098 1
NN 69
ATN 69 0 63 70 3
ASN 69 4408
ASN 69 9
ASN 69 -28
NN 69
ATN 69 0 63 70 3
ASN 69 4406
ASN 69 1
ASN 69 -28
NN 69
ATN 69 0 63 70 3
ASN 69 4406
ASN 69 10
ASN 69 4098
NN 69
ATN 69 0 63 70 3
ASN 69 4404
ASN 69 2
ASN 69 4098
BE 4407
BE 4415
BE
)";
  // Compiler kind 2: the first line after a procedure boundary gets an extra
  // entry one line earlier at the start of the then innermost procedure
  // (lines 9, 11 and 13).
  const std::string pass3 = R"(BB5 ctl.p
NN 70
ATN 70 0 7 9 1
ASN 70 4352
ATN 70 0 7 10 1
ASN 70 4356
ATN 70 0 7 11 1
ASN 70 4384
ATN 70 0 7 12 1
ASN 70 4388
ATN 70 0 7 13 1
ASN 70 4352
ATN 70 0 7 14 1
ASN 70 4404
ATN 70 0 64 51 2
ASN 70 4406
ASN 70 2
BB5 inc.p
NN 71
ATN 71 0 7 3 1
ASN 71 4408
BE
BE
)";
  const std::string pass4 = R"(BB10 ctl [] 0
NN 72 local
ATN 72 15 19 1
ASN 72 4352
BB11 1 1 4352
BE 64
BE
)";
  EXPECT_EQ(c.debug, pass1 + pass2 + pass3 + pass4);
}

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
  ::Run& r = d.run;
  EXPECT_EQ(fatal_text([&] { dbg_proc_type_write(r, rec(37, 1, 0x1000), rec(8, 0, 0)); }),
            "Fatal error: premature end of linked list\n");
  EXPECT_EQ(fatal_text([&] { dbg_proc_begin(r, rec(37, 1, 0x1000), rec(8, 0, 0)); }),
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
