// The load file of the query tests and how they run ieeedump on it: three
// compiled units with known facts, as debug record lines
// (AoutBuilder::debug_text; the C units are built with the pieces of
// tests/debug/debug_units.h), and the sections:
//
//   code  0x1000..0x11FF  (kind 0x78) a hole 0x1084..0x1087 inside main
//   data  0x4000..0x40FF
//   patch 0x11F0..0x120F  (kind 0x78) overlaps the end of code
//
// alpha (C): delay 0x1040..0x1053 (a local procedure, frame 4), a gap
// 0x1054..0x105F, main 0x1060..0x108F (global, frame 6) with a nested block
// and lines in leds.h; variables config (a 6-byte structure) at 0x4000,
// ticks (long, static) at 0x4006, table (16 unsigned chars) at 0x4010 and
// count (int: the module does not say how big) at 0x4020.
// beta (C): blink 0x1100..0x111F (frame 6) with a static calls (unsigned char) at
// 0x4030 and a line in leds.h too, so two units share that file name.
// gamma (Pascal): scale 0x1140..0x117F holding the nested inner
// 0x1160..0x116F (frame 2); the global level (a 2-byte integer) at 0x4040.
// This compiler also gives each procedure's first line (scale 9 and 13 at
// 0x1140, inner 11 at 0x1160).
// Publics: _start 0x1000, _delay 0x1040, _main 0x1060, _blink 0x1100,
// _config 0x4000; the startup unit has the local label __clear at 0x1010.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/debug/debug_units.h"
#include "tests/support/aout_builder.h"
#include "tests/tools/tool_run.h"

inline const std::string kAlpha = c_unit("alpha") + R"(sym class=45 desc=3 value=0x200000 name=long
sym class=45 desc=5 value=0 name=void
sym class=40 desc=12 name=blinker
sym class=23 desc=2 value=0 name=mask
sym class=23 desc=3 value=16 name=period
sym class=18 value=48
sym class=5 desc=14 value=2 name=bytes16
sym class=47 desc=14 value=1
sym class=30 value=0
sym class=49 value=15
sym class=22 desc=12 value=0x4000 name=config
sym class=31 desc=3 value=0x4006 name=ticks
sym class=22 desc=14 value=0x4010 name=table
sym class=22 desc=1 value=0x4020 name=count
sym class=37 desc=5 value=0x1040 name=delay
sym class=8 desc=0
sym class=95 desc=4 value=0x00000004
sym class=2 desc=10 value=0x1040
sym class=2 desc=12 value=0x1050
sym class=17 value=0x1054
)" + c_main() + R"(sym class=0 flags=0x40 value=0x1040 section=code name=_delay
sym class=0 flags=0x40 value=0x1060 section=code name=_main
sym class=0 flags=0x40 value=0x4000 section=data name=_config
)";

inline const std::string kBeta = c_unit("beta") + R"(sym class=45 desc=5 value=0 name=void
sym class=37 desc=5 value=0x1100 name=blink
sym class=8 desc=2
sym class=95 desc=6 value=0x00000002
sym class=24 desc=2 value=0x4030 name=calls
sym class=2 desc=30 value=0x1100
sym class=29 name=leds.h
sym class=86
sym class=2 desc=7 value=0x1110
sym class=86
sym class=2 desc=33 value=0x1118
sym class=17 value=0x1120
sym class=0 flags=0x40 value=0x1100 section=code name=_blink
)";

inline constexpr std::string_view kGamma = R"(
sym class=4 name=gamma.obj
sym class=80 value=16 name=gamma.p
sym class=82 value=2
sym class=45 desc=1 value=0x100000 name=integer
sym class=45 desc=4 value=0 name=void
sym class=22 desc=1 value=0x4040 name=level
sym class=37 desc=1 value=0x1140 name=scale
sym class=8 desc=2
sym class=36 desc=1
sym class=2 desc=10 value=0x1144
sym class=37 desc=4 value=0x1160 name=inner
sym class=8 desc=0
sym class=95 desc=2 value=0x00010002
sym class=2 desc=12 value=0x1164
sym class=17 value=0x1170
sym class=2 desc=14 value=0x1174
sym class=17 value=0x1180
)";

inline constexpr std::string_view kStart = R"(
sym class=4 name=startup.obj
sym class=0 flags=0x40 value=0x1000 section=code name=_start
sym class=0 value=0x1010 section=code name=__clear
sym class=92 desc=1 value=0x1000 section=code
sym class=93 value=0x1040 section=code
)";

// The load file of the given units.
inline AoutBuilder query_file(std::string_view units, uint32_t code_size = 0x200) {
  AoutBuilder b;
  b.section("code", 0x1000, code_size).kind(0x78).hole(0x1084, 0x1088);
  b.section("data", 0x4000, 0x100);
  b.section("patch", 0x11F0, 0x20).kind(0x78);
  b.debug_text(units);
  return b;
}

inline std::string query_units() { return std::string(kStart) + kAlpha + kBeta + std::string(kGamma); }

// A module written to a temp file, as the tools read it.
struct QueryModule {
  std::string path, bytes;
};

inline QueryModule module_of(const AoutFile& f, std::vector<std::string> options = {},
                             const std::string& name = "q.ieee") {
  std::string in = f.write_temp("q.out");
  QueryModule m;
  m.path = in.substr(0, in.size() - 5) + name;
  options.push_back(in);
  options.push_back(m.path);
  ToolResult r = run_absform(options);
  EXPECT_EQ(r.rc, 0) << r.out << r.err;
  m.bytes = read_file(m.path);
  return m;
}

inline const QueryModule& fixture() {
  static const QueryModule m = module_of(query_file(query_units()).build());
  return m;
}

inline ToolResult query(std::vector<std::string> args, const QueryModule& m = fixture()) {
  args.push_back(m.path);
  return ieeedump(args);
}

// The --where line of one address.
inline std::string where(const std::string& address, const QueryModule& m = fixture()) {
  ToolResult r = query({"--where", address}, m);
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r.out;
}
