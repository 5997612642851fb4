// Writes the seed corpora of the fuzz harnesses: load files made with the
// test builder that reach every reader path (both layouts, holes and runs,
// section kind 121, segmented and word-addressed files, compiled units of
// both compiler kinds), the example load file with option lines for both
// programs, and command files with every quoting rule.
//
//   fuzz_seeds <output dir> <examples/demo.out>
//
// Makes <output dir>/absform, <output dir>/hexform and <output dir>/argfile.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/aout_builder.h"

namespace {

namespace fs = std::filesystem;

// A C unit (compiler kind 1): types, a structure, an enumeration, an array,
// a procedure type, globals, procedures with parameters, automatics moving
// between registers and the stack, a nested block, a stack adjustment, lines
// over two source files, a local symbol and section blocks.
constexpr std::string_view kCUnit = R"(
sym class=4 name=blink.obj
sym class=80 value=16 name=blink.c
sym class=82 value=1
sym class=45 desc=1 value=0x100000 name=int
sym class=45 desc=2 value=0x080000 name=unsigned char
sym class=45 desc=4 value=0x080000 name=char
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
sym class=37 desc=1 value=0x1060 name=main
sym class=8 desc=2
sym class=95 desc=6 value=0x00000010
sym class=2 desc=20 value=0x1060
sym class=98 desc=12 value=3 name=b
sym class=101 desc=3 value=0x1060 name=-8
sym class=96 desc=8 value=0x1064
sym class=2 desc=21 value=0x1068
sym class=9 value=0x1070 name=
sym class=98 desc=1 value=4 name=k
sym class=100 desc=4 value=0x1070 name=R5
sym class=2 desc=23 value=0x1070
sym class=29 name=leds.h
sym class=86
sym class=2 desc=5 value=0x1078
sym class=86
sym class=15 value=0x1080
sym class=2 desc=25 value=0x1080
sym class=17 value=0x1090
sym class=0 value=0x1040 section=code name=_delay
sym class=92 desc=1 value=0x1040 section=code
sym class=93 value=0x1090 section=code
sym class=92 desc=2 value=0x4000 section=data
sym class=93 value=0x4004 section=data
)";

// A unit of compiler kind 2: ranges, sets, files, variant records, based and
// register variables, constants, nested procedures, old-style lifetimes.
constexpr std::string_view kKind2Unit = R"(
sym class=4 name=ctl.obj
sym class=80 value=16 name=ctl.p
sym class=82 value=2
sym class=11 name=ignored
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
sym class=27 value=0x1100 name=start
sym class=31 desc=1 value=0x4000 name=s31
sym class=89 desc=1 value=0x4020 name=total
sym class=94 value=8
sym class=22 desc=1 value=0x4030 name=based1
sym class=90 desc=3 value=0x4040
sym class=91 desc=1 value=12 name=based3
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

AoutBuilder debug_file() {
  AoutBuilder b;
  b.section("code", 0x1000, 0x200).kind(0x78).hole(0x1180, 0x1200);
  b.section("data", 0x4000, 0x100);
  return b;
}

// Load files for absform (80166, wide layout); hexform reads them too.
std::vector<std::pair<std::string, std::string>> absform_files() {
  std::vector<std::pair<std::string, std::string>> f;
  f.emplace_back("c_unit", debug_file().debug_text(kCUnit).build().bytes());
  f.emplace_back("kind2_unit", debug_file().debug_text(kKind2Unit).build().bytes());
  f.emplace_back("two_units",
                 debug_file().debug_text(kCUnit).debug_text("sym class=1\n").debug_text(kKind2Unit).build().bytes());
  f.emplace_back("sections", AoutBuilder()
                                 .section("vec", 0, 8)
                                 .kind(aout::kKindNoRanges)
                                 .section("code", 0x1000, 0x40)
                                 .kind(0x78)
                                 .hole(0x1010, 0x1020)
                                 .hole(0x1030, 0x1038)
                                 .section("bss", 0x8000, 0x20)
                                 .hole(0x8000, 0x8020)
                                 .section("far", 0x1FFF0, 0x20)
                                 .align(4)
                                 .symbol("_main", {.cls = 0, .flags = 0xC0, .value = 0x1000, .section = "code"})
                                 .symbol("_var", {.cls = 0, .flags = 0x80, .value = 0x8000, .section = "bss"})
                                 .symbol("_local", {.cls = 0, .flags = 0x00, .value = 0x1004, .section = "code"})
                                 .symbol({.cls = 92, .desc = 1, .value = 0x1000, .section = "code"})
                                 .symbol({.cls = 93, .desc = 1, .value = 0x1040, .section = "code"})
                                 .symbol({.cls = 92, .desc = 3, .value = 0x8000, .section = "bss"})
                                 .build()
                                 .bytes());
  f.emplace_back("no_sections", AoutBuilder().symbol("_x", {.cls = 0, .flags = 0xC0, .value = 4}).build().bytes());
  f.emplace_back("flag10_msb", AoutBuilder()
                                   .magic(0x0401)
                                   .flags(0x0003)
                                   .section("code", 0x200, 0x10)
                                   .symbol("_a", {.cls = 0, .flags = 0x40, .value = 0x200, .section = "code"})
                                   .build()
                                   .bytes());
  AoutFile wide = AoutBuilder().section("a", 0x100, 4).skipped(3).build();
  f.emplace_back("skipped", wide.bytes());
  return f;
}

// Load files that only hexform reads: the narrow layout, runs, word
// addressing, segmented addresses.
std::vector<std::pair<std::string, std::string>> hexform_files() {
  std::vector<std::pair<std::string, std::string>> f;
  f.emplace_back("narrow", AoutBuilder().narrow().section("a", 0x100, 0x30).section("b", 0xFFF0, 0x20).build().bytes());
  f.emplace_back("narrow_runs", AoutBuilder()
                                    .narrow()
                                    .magic(0x0401)
                                    .section("a", 0x100, 0x40)
                                    .fill(0x11)
                                    .section("b", 0x2000, 0x10)
                                    .range({.section = 2, .start = 0x100, .end = 0x120})
                                    .range({.section = 2, .start = 0x200, .end = 0x220})
                                    .range({.section = 3, .start = 0x2000, .end = 0x2010})
                                    .build()
                                    .bytes());
  f.emplace_back("word_proc5", AoutBuilder().processor(5).section("w", 0x7FF0, 0x40).build().bytes());
  f.emplace_back("segmented",
                 AoutBuilder().flags(0x0008).section("s", 0x20010, 0x30).hole(0x20020, 0x20028).build().bytes());
  f.emplace_back("zeros", AoutBuilder().section("z", 0xFFE0, 0x60).fill(0).build().bytes());
  return f;
}

// Option lines for hexform: every option with values at its edges.
constexpr std::string_view kHexOptions[] = {
    "-l16 -z",        "-s0,2 -i16",          "-p10 -e20 -i32", "-a10000 -c12,34", "-w -l7",
    "-O -i32 -l252",  "-i16 -c1234",         "-s1;3 -l1",      "-p3 -w",          "-e8 -p0",
    "-aFFFF -z -l64", "-s0 -p0x8 -e0x10 -w", "-l253",          "-i16 -i8 -a-1",
};

// Option lines for absform.
constexpr std::string_view kAbsOptions[] = {"-c1", "-c2", "-c1 -c2 -s0x200", "-sFFFFFFFF", "-h0"};

// Command files: quoting, continuation lines, nesting, standard input.
constexpr std::string_view kCommandFiles[] = {
    "-s0x200 -c1\napp.out app.abs\n",
    "'two words' \"double \\\" quote\" x\n",
    "a\\\n    b 'c\\\nd' \"C:\\dir\\\" e\r\nf\r\n",
    "-fnested -f other -f-\n",
    "'unterminated\n",
    "\"back\\",
    "\\\"not quoted\\\" mixed'q u o t e'd\ttab\n",
    "",
};

void write(const fs::path& p, std::string_view bytes) {
  std::ofstream os(p, std::ios::binary);
  os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!os) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fuzz_seeds <output dir> <examples/demo.out>\n";
    return 2;
  }
  try {
    const fs::path dir = argv[1];
    for (const char* sub : {"absform", "hexform", "argfile"}) fs::create_directories(dir / sub);
    std::ifstream is(argv[2], std::ios::binary);
    const std::string demo((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    if (demo.empty()) throw std::runtime_error(std::string("cannot read ") + argv[2]);

    auto abs = absform_files();
    abs.emplace_back("demo", demo);
    for (const auto& [name, bytes] : abs) {
      write(dir / "absform" / (name + ".out"), bytes);
      write(dir / "hexform" / (name + ".out"), bytes);
    }
    for (const auto& [name, bytes] : hexform_files()) write(dir / "hexform" / (name + ".out"), bytes);
    int n = 0;
    for (std::string_view opts : kAbsOptions)
      write(dir / "absform" / ("opts" + std::to_string(n++) + ".out"), std::string(opts) + "\n" + abs[0].second);
    n = 0;
    for (std::string_view opts : kHexOptions) {
      const std::string& file = n % 2 ? demo : abs[3].second;
      write(dir / "hexform" / ("opts" + std::to_string(n++) + ".out"), std::string(opts) + "\n" + file);
    }
    n = 0;
    for (std::string_view text : kCommandFiles) write(dir / "argfile" / ("cmd" + std::to_string(n++)), text);
  } catch (const std::exception& e) {
    std::cerr << "fuzz_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
