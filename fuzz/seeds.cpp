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

#include "tests/debug/debug_units.h"
#include "tests/support/aout_builder.h"

namespace {

namespace fs = std::filesystem;

// The compiled units of the debug tests (kBlink, kCtl) in their sections.
AoutBuilder debug_file() {
  // Each call returns a new builder by value, so the debug text that one seed adds does not carry
  // over into the next.
  AoutBuilder b;
  // The hole ends where the section does, 0x1000 + 0x200 = 0x1200, so it takes the last 0x80
  // bytes.
  b.section("code", 0x1000, 0x200).kind(0x78).hole(0x1180, 0x1200);
  b.section("data", 0x4000, 0x100);
  return b;
}

// Load files for absform (80166, wide layout); hexform reads them too.
std::vector<std::pair<std::string, std::string>> absform_files() {
  // The order of the first entries matters: main takes element 0 (c_unit) and element 3 (sections)
  // by position as the load files behind its option lines. An entry put in before them would
  // change those seeds without an error. Each name becomes a file name and must differ from the
  // others here and in hexform_files, because both lists are written to the hexform directory and
  // a later file replaces an earlier one.
  std::vector<std::pair<std::string, std::string>> f;
  f.emplace_back("c_unit", debug_file().debug_text(kBlink).build().bytes());
  f.emplace_back("kind2_unit", debug_file().debug_text(kCtl).build().bytes());
  f.emplace_back("two_units",
                 debug_file().debug_text(kBlink).debug_text("sym class=1\n").debug_text(kCtl).build().bytes());
  // The two holes leave three pieces of code: 0x1000 to 0x1010, 0x1020 to 0x1030 and 0x1038 to
  // 0x1040. The hole in bss covers all of its 0x20 bytes, and far runs from 0x1FFF0 to 0x20010,
  // across the 64 KiB boundary at 0x20000.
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
  // The symbol names no section here, as there is none it could belong to.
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
  // Section b starts in 16-bit address space but ends at 0xFFF0 + 0x20 = 0x10010, beyond it.
  f.emplace_back("narrow", AoutBuilder().narrow().section("a", 0x100, 0x30).section("b", 0xFFF0, 0x20).build().bytes());
  // Range records count a as section 2 and b as section 3. The two runs of a are 0x20 bytes each,
  // together its 0x40 bytes, yet the second starts at 0x200, beyond 0x100 + 0x40 = 0x140. The
  // single run of b covers it whole.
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
  // The hole splits the 0x30 bytes into pieces of 0x10 and 0x18 bytes.
  f.emplace_back("segmented",
                 AoutBuilder().flags(0x0008).section("s", 0x20010, 0x30).hole(0x20020, 0x20028).build().bytes());
  // The zero bytes cross 0x10000: 0x20 of them lie below it and 0x40 from it on.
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

// Replaces a file that exists. Binary mode keeps Windows from turning "\n" into "\r\n", which
// would damage the load files.
void write(const fs::path& p, std::string_view bytes) {
  std::ofstream os(p, std::ios::binary);
  os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state, so this one test reports it as well as a
  // failed write.
  if (!os) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

// Ends with 0 when the seeds are written, 1 on a failure and 2 on a wrong argument count.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fuzz_seeds <output dir> <examples/demo.out>\n";
    return 2;
  }
  try {
    const fs::path dir = argv[1];
    // Directories that exist already are no error, so the program can run again over an earlier
    // corpus.
    for (const char* sub : {"absform", "hexform", "argfile"}) fs::create_directories(dir / sub);
    std::ifstream is(argv[2], std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string demo((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also reads as empty, so this catches both cases.
    if (demo.empty()) throw std::runtime_error(std::string("cannot read ") + argv[2]);

    auto abs = absform_files();
    // Added at the end, so that the positions used below stay as they are.
    abs.emplace_back("demo", demo);
    for (const auto& [name, bytes] : abs) {
      write(dir / "absform" / (name + ".out"), bytes);
      write(dir / "hexform" / (name + ".out"), bytes);
    }
    for (const auto& [name, bytes] : hexform_files()) write(dir / "hexform" / (name + ".out"), bytes);
    int n = 0;
    // The option line goes in front of the load file, ended by a newline, since the harness takes
    // its options from the input's first line. So opts0.out is "-c1", a newline and the bytes of
    // c_unit.
    for (std::string_view opts : kAbsOptions)
      write(dir / "absform" / ("opts" + std::to_string(n++) + ".out"), std::string(opts) + "\n" + abs[0].second);
    n = 0;
    for (std::string_view opts : kHexOptions) {
      // Even numbers get the sections seed and odd ones the example file: opts0.out has "-l16 -z"
      // before sections, opts1.out "-s0,2 -i16" before the example. n must be read here before the
      // next line increments it.
      const std::string& file = n % 2 ? demo : abs[3].second;
      write(dir / "hexform" / ("opts" + std::to_string(n++) + ".out"), std::string(opts) + "\n" + file);
    }
    n = 0;
    // The texts are written as they stand, with no option line in front.
    for (std::string_view text : kCommandFiles) write(dir / "argfile" / ("cmd" + std::to_string(n++)), text);
  } catch (const std::exception& e) {
    // Takes the runtime_error thrown above and by write, and the errors of std::filesystem. Seeds
    // written before the failure stay on disk.
    std::cerr << "fuzz_seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
