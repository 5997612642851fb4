// Compiled units as debug record lines (AoutBuilder::debug_text) for the
// tests of the debug grammar, of whole modules and of ieeedump's queries,
// and the pieces that those units share. Their sections: "code" at 0x1000
// and "data" at 0x4000 (see debug_file in tests/debug/e2e.h).
#pragma once

#include <string>
#include <string_view>

// The records that open a C unit (compiler kind 1) of NAME.c in NAME.obj,
// with its first base types: int (type 1) and unsigned char (type 2).
inline std::string c_unit(std::string_view name) {
  std::string s = "\nsym class=4 name=";
  s += name;
  s += ".obj\nsym class=80 value=16 name=";
  s += name;
  s += R"(.c
sym class=82 value=1
sym class=45 desc=1 value=0x100000 name=int
sym class=45 desc=2 value=0x080000 name=unsigned char
)";
  return s;
}

// The global procedure main of the C units, 0x1060..0x108F: frame 6, a
// stack adjustment at 0x1064, a nested block from 0x1070, lines 20 to 25
// of the unit's source and line 5 of leds.h. The records `entry` and
// `block` go after main's first line and at the start of the block.
inline std::string c_main(std::string_view entry = "", std::string_view block = "") {
  std::string s = R"(sym class=37 desc=1 value=0x1060 name=main
sym class=8 desc=2
sym class=95 desc=6 value=0x00000010
sym class=2 desc=20 value=0x1060
)";
  s += entry;
  s += R"(sym class=96 desc=8 value=0x1064
sym class=2 desc=21 value=0x1068
sym class=9 value=0x1070 name=
)";
  s += block;
  s += R"(sym class=2 desc=23 value=0x1070
sym class=29 name=leds.h
sym class=86
sym class=2 desc=5 value=0x1078
sym class=86
sym class=15 value=0x1080
sym class=2 desc=25 value=0x1080
sym class=17 value=0x1090
)";
  return s;
}

// A C unit (compiler kind 1) with a little of everything: base types, a
// typedef, a pointer, a structure, an enumeration, an array with bounds, a
// procedure type, globals, a static procedure with a parameter and an
// automatic that move between registers and the stack, a global procedure
// with a nested block and a stack adjustment, lines with a change of source
// file, a local symbol and two section blocks.
inline const std::string kBlink =
    c_unit("blink") + R"(sym class=45 desc=4 value=0x080000 name=char
sym class=45 desc=5 value=0 name=void
sym class=13 desc=10 value=2 name=uint8_t
sym class=38 desc=11 value=4
sym class=40 desc=12 name=blinker
sym class=23 desc=10 value=0 name=mask
sym class=23 desc=1 value=16 name=period
sym class=23 desc=11 value=32 name=label
sym class=18 value=48
sym class=14 desc=13 name=mode
sym class=33 value=0 name=MODE_OFF
sym class=33 value=1 name=MODE_BLINK
sym class=5 desc=14 value=1 name=table
sym class=47 desc=14 value=1
sym class=30 value=0
sym class=49 value=15
sym class=55 desc=15 value=5 name=handler
sym class=83 desc=12 name=r12
sym class=22 desc=10 value=0x4000 name=blink_mask
sym class=31 desc=13 value=0x4002 name=state
sym class=58 desc=1 name=period
sym class=58 desc=15 name=on_tick
sym class=37 desc=5 value=0x1040 name=delay
sym class=8 desc=0
sym class=95 desc=4 value=0x00000002
sym class=99 desc=1 value=1 name=n
sym class=100 desc=1 value=0x1040 name=R12
sym class=98 desc=1 value=2 name=i
sym class=101 desc=2 value=0x1044 name=-2
sym class=2 desc=10 value=0x1040
sym class=100 desc=2 value=0x1048 name=R4
sym class=102 desc=2 value=0x1050
sym class=2 desc=12 value=0x1050
sym class=17 value=0x1054
)" +
    c_main("sym class=98 desc=12 value=3 name=b\nsym class=101 desc=3 value=0x1060 name=-8\n",   // b on the stack
           "sym class=98 desc=1 value=4 name=k\nsym class=100 desc=4 value=0x1070 name=R5\n") +  // k in R5
    R"(sym class=0 value=0x1040 section=code name=_delay
sym class=92 desc=1 value=0x1040 section=code
sym class=93 value=0x1090 section=code
sym class=92 desc=2 value=0x4000 section=data
sym class=93 value=0x4004 section=data
)";

// A unit of a compiler of kind 2 with every other record class that the
// grammar takes: ranges, arrays with and without bounds, enumerations with
// names only, sets, files, a bit-field type, a structure, a union and an
// aggregate that writes nothing, constants, labels, statics, based variables,
// old-style parameters, automatics and register bindings, a nested procedure
// with its frame record, a nested block with lifetimes, lines at procedure
// boundaries; and records that the token reader ignores or never delivers.
inline constexpr std::string_view kCtl = R"(
sym class=4 name=ctl.obj
sym class=80 value=16 name=ctl.p
sym class=82 value=2
sym class=11 name=ignored
sym class=3 name=never
sym class=0 flags=0x40 name=public
sym class=45 desc=1 value=0x100000 name=integer
sym class=45 desc=2 value=0x080000 name=char
sym class=45 desc=3 value=0x200000 name=real
sym class=45 desc=4 value=0 name=void
sym class=47 desc=5 value=1 name=small
sym class=30 value=-5
sym class=49 value=5
sym class=5 desc=6 value=1 name=vec
sym class=47 desc=5 value=1
sym class=30 value=1
sym class=49 value=10
sym class=67 desc=7 value=2 name=line
sym class=47 desc=5 value=1
sym class=30 value=0
sym class=49 value=79
sym class=67 desc=8 value=2 name=buffer
sym class=14 desc=9 name=colour
sym class=33 value=0 name=red
sym class=33 value=1 name=green
sym class=44 desc=10 value=0x00080009 name=colours
sym class=69 desc=11 value=0x00100001 name=bits
sym class=25 desc=12 value=2 name=text
sym class=66 desc=13 value=1 name=data
sym class=7 desc=14 value=0x00030100 name=tri
sym class=40 desc=15 name=rec
sym class=23 desc=1 value=0 name=count
sym class=10
sym class=23 desc=14 value=16 name=flags
sym class=19
sym class=18 value=32
sym class=59 desc=16 name=word
sym class=43 desc=1 value=0 name=w
sym class=43 desc=2 value=0 name=b
sym class=20
sym class=26 value=16
sym class=68
sym class=23 desc=1 value=0 name=hidden
sym class=18 value=16
sym class=38 desc=17 value=15
sym class=13 desc=18 value=17 name=recptr
sym class=83 desc=5 name=r4
sym class=12 desc=1 value=100 name=limit
sym class=53 desc=1 value=1 name=c53
sym class=54 desc=1 value=2 name=c54
sym class=60 desc=1 value=3 name=c60
sym class=61 desc=1 value=4 name=c61
sym class=27 value=0x1100 name=start
sym class=31 desc=1 value=0x4000 name=s31
sym class=89 desc=1 value=0x4020 name=total
sym class=94 value=8
sym class=22 desc=1 value=0x4030 name=based1
sym class=94 value=4
sym class=89 desc=1 value=2 name=based2
sym class=90 desc=3 value=0x4040
sym class=91 desc=1 value=12 name=based3
sym class=22 desc=15 value=0x4050 name=r1
sym class=37 desc=1 value=0x1100 name=scale
sym class=8 desc=2
sym class=36 desc=1
sym class=34 desc=3 value=4 name=factor
sym class=64 desc=5 value=-6
sym class=6 desc=1 value=-6 name=tmp
sym class=2 desc=10 value=0x1104
sym class=37 desc=4 value=0x1120 name=inner
sym class=8 desc=0
sym class=95 desc=2 value=0x00010002
sym class=24 desc=1 value=0x4010 name=counter
sym class=2 desc=12 value=0x1124
sym class=17 value=0x1130
sym class=2 desc=14 value=0x1134
sym class=9 value=0x1134 name=blk
sym class=99 desc=1 value=7 name=p
sym class=100 desc=7 value=0x1134 name=R1
sym class=101 desc=7 value=0x1136 name=-1c
sym class=102 desc=7 value=0x1138
sym class=15 value=0x1138
sym class=96 desc=2 value=0x1136
sym class=97
sym class=29 name=inc.p
sym class=86
sym class=2 desc=3 value=0x1138
sym class=86
sym class=17 value=0x1140
sym class=0 value=0x1100 section=code name=local
sym class=92 desc=1 value=0x1100 section=code
sym class=93 value=0x1140 section=code
)";
