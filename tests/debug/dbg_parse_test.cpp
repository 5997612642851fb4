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

}  // namespace
