// absform end to end: command line, messages, exit codes and the module
// written for load files without debug records.
#include "absform/absform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/aout_builder.h"
#include "tests/support/hexstr.h"
#include "tests/support/temp_file.h"
#include "tests/tools/tool_run.h"

namespace {

// A run, with the module when convert read one back.
struct Result : ToolResult {
  // Left implicit so that a plain run_absform result can initialize a Result; module then stays
  // empty until a test reads the file itself.
  Result(ToolResult r) : ToolResult(std::move(r)) {}
  std::string module;
};

// Converts a load file; the module is read back when the run created it.
Result convert(const AoutFile& f, std::vector<std::string> options = {}) {
  std::string in = f.write_temp("t.out");
  // Cuts the five characters of "t.out" off the path and puts the output beside the input, so the
  // path must end in exactly that name.
  std::string outp = in.substr(0, in.size() - 5) + "t.ieee";
  options.push_back(in);
  options.push_back(outp);
  Result r = run_absform(options);
  struct stat st;
  // An empty module therefore stands for an output file that was never created, which the tests of
  // invalid input rely on.
  if (::stat(outp.c_str(), &st) == 0) r.module = read_file(outp);
  return r;
}

// The module after the MB record, whose module name holds the temp path.
std::string after_mb(const std::string& m) {
  // The record is E0, a length byte with the processor name, then a length byte with the module
  // name. With "80166" the second length byte is at 2 + 5 = 7.
  size_t proc_len = static_cast<uint8_t>(m[1]);
  size_t name_at = 2 + proc_len;
  return m.substr(name_at + 1 + static_cast<uint8_t>(m[name_at]));
}

// The common starting point of many tests: four stored bytes at 0x100 and one public symbol at
// their start. It is returned by value, so a test can alter its copy without touching the others.
AoutBuilder one_code_section() {
  AoutBuilder b;
  b.section("code", 0x100, 4).stored("01 02 03 04").kind(0x78);
  b.symbol("_main", {.cls = 0, .flags = 0x40, .value = 0x100, .section = "code"});
  return b;
}

TEST(AbsformModule, SmallProgramByteForByte) {
  Result r = convert(one_code_section().build());
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(hex(r.module.substr(0, 7)), "E0 05 38 30 31 36 36");  // MB, "80166"
  std::string rest = after_mb(r.module);
  // The AD record EC 08 04 CC takes 4 bytes and the eight ASW records 8 bytes each, 64 together.
  // base is thus the file offset of the first part behind the header, whatever the length of the
  // temp path in the MB record.
  uint32_t base = static_cast<uint32_t>(r.module.size() - rest.size()) + 4 + 64;  // after AD and ASWs
  auto asw = [](int n, uint32_t v) {
    char b[64];
    std::snprintf(b, sizeof b, "E2 D7 %02X 84 %02X %02X %02X %02X", n, v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF,
                  v & 0xFF);
    return std::string(b);
  };
  // Each ASW holds the file offset of one part, so the numbers are running totals of the part
  // lengths below: 15, then 21 more is 36, 23 more is 59, 20 more is 79, 14 more is 93. ASW 7
  // points at the closing E1, 5 bytes into the trailer. ASW 4 is 0 because this module has no such
  // part. A change in the length of any part moves every later offset.
  std::string want = "EC 08 04 CC " + asw(0, base) + " " + asw(1, base + 15) + " " + asw(2, base + 36) + " " +
                     asw(3, base + 59) + " " + asw(4, 0) + " " + asw(5, base + 79) + " " + asw(6, base + 93) + " " +
                     asw(7, base + 98) +
                     " F0 20 00 F1 CE 20 00 26 01 F1 CE 20 00 27 02"                          // AD extension
                     " F0 21 00 F1 CE 21 00 35 02 F1 CE 21 00 36 84 00 00 00 00 01 00"        // environment
                     " E6 01 C1 D3 D0 04 63 6F 64 65 E7 01 00 E2 D3 01 04 E2 CC 01 82 01 00"  // section
                     " E8 22 05 5F 6D 61 69 6E F1 C9 22 0F 13 01 E2 C9 22 82 01 00"           // public _main
                     " E5 01 E2 D0 01 82 01 00 ED 04 01 02 03 04"                             // data
                     " E2 C7 BE 00 BF E1";                                                    // trailer
  EXPECT_EQ(hex(rest), want);
}

TEST(AbsformModule, StartAddressAndModuleName) {
  Result r = convert(one_code_section().build(), {"-s0x1000"});
  ASSERT_EQ(r.rc, 0);
  // The start address is hexadecimal with or without 0x. 0x1000 needs two bytes, so it is written
  // as 82, the byte count with the top bit set, followed by 10 00.
  EXPECT_TRUE(r.module.ends_with(unhex("E2 C7 BE 82 10 00 BF E1")));
  Result r2 = convert(one_code_section().build(), {"-s1000"});
  EXPECT_TRUE(r2.module.ends_with(unhex("E2 C7 BE 82 10 00 BF E1")));
}

TEST(AbsformModule, ModuleNameIsThePathUpToItsLastDot) {
  std::string bytes = one_code_section().build().bytes();
  std::string dir = make_temp_dir();  // its own name may hold a dot: work relative to it
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_EQ(::mkdir("dir.old", 0755), 0);
  // The last dot counts even when it belongs to a directory, so "dir.old/app" becomes "dir". A
  // path without a dot is kept whole, and a name of 200 characters is cut to 127.
  const std::pair<std::string, std::string> cases[] = {
      {"dir.old/app", "dir"}, {"app.out", "app"}, {"app", "app"}, {std::string(200, 'n'), std::string(127, 'n')}};
  for (auto& [in, name] : cases) {
    std::ofstream(in, std::ios::binary) << bytes;
    Result r = run_absform({in, "m.ieee"});
    ASSERT_EQ(r.rc, 0) << in;
    std::string m = read_file("m.ieee");
    // Skips E0, the length byte and the five characters of "80166" to reach the length byte of the
    // module name.
    size_t at = 2 + 5;
    EXPECT_EQ(m.substr(at + 1, static_cast<uint8_t>(m[at])), name);
  }
  ASSERT_EQ(chdir(old_cwd), 0);
}

TEST(AbsformData, LoadRecordsSplitAt127AndSkipHoles) {
  AoutBuilder b;
  b.section("big", 0x2000, 300).kind(0x78);
  // A hole's end address is the first one stored again: this section yields 0x20 bytes at 0x100
  // and 0x10 bytes at 0x130, each range under its own address record. The next section starts with
  // its hole, so its first address record must already say 0x410.
  b.section("holey", 0x100, 0x40).hole(0x120, 0x130).kind(0x78);
  b.section("gap_first", 0x400, 0x20).hole(0x400, 0x410).kind(0x78);
  b.section("empty", 0x500, 0x10).hole(0x500, 0x510).kind(0x78);
  Result r = convert(b.build());
  ASSERT_EQ(r.rc, 0) << r.out;
  std::string m = hex(r.module);
  // ED is followed by the byte count, and 7F = 127 is the most one record carries.
  EXPECT_NE(m.find("E5 01 E2 D0 01 82 20 00 ED 7F"), std::string::npos);
  EXPECT_NE(m.find("ED 2E"), std::string::npos);  // 300 = 127 + 127 + 46
  EXPECT_NE(m.find("E5 02 E2 D0 02 82 01 00 ED 20"), std::string::npos);
  EXPECT_NE(m.find("E5 02 E2 D0 02 82 01 30 ED 10"), std::string::npos);
  EXPECT_EQ(m.find("E2 D0 03 82 04 00"), std::string::npos);  // nothing before the first hole
  EXPECT_NE(m.find("E5 03 E2 D0 03 82 04 10 ED 10"), std::string::npos);
  EXPECT_EQ(m.find("E5 04"), std::string::npos);  // fully covered: no contents at all
}

// Part offsets beyond 16 and 24 bits: the header's ASW records are patched
// with every byte of their 4-byte field.
TEST(AbsformData, PartOffsetsBeyond64KiBAnd16MiB) {
  for (uint32_t size : {0x10000u, 0x1000000u}) {
    AoutBuilder b;
    b.section("big", 0x10000, size).kind(121).fill(0x5A);
    Result r = convert(b.build());
    ASSERT_EQ(r.rc, 0) << r.out;
    auto asw = [&](int n) {  // ASW n's value, big-endian after its 0x84
      const size_t at = r.module.find(unhex("E2 D7") + static_cast<char>(n) + '\x84');
      uint32_t v = 0;
      for (size_t i = 0; at != std::string::npos && i < 4; ++i) v = v << 8 | static_cast<uint8_t>(r.module[at + 4 + i]);
      return v;
    };
    // The trailer without a start address is the 6 bytes E2 C7 BE 00 BF E1. ASW 6 must give its
    // first byte and ASW 7 the E1 at its end, 5 bytes on. Both offsets lie beyond the section's
    // size, so they need the third or fourth byte of the field.
    const uint32_t trailer = static_cast<uint32_t>(r.module.size() - 6);
    EXPECT_GT(trailer, size);
    EXPECT_EQ(asw(6), trailer) << size;
    EXPECT_EQ(asw(7), trailer + 5) << size;
    EXPECT_EQ(hex(r.module.substr(trailer)), "E2 C7 BE 00 BF E1");
  }
}

TEST(AbsformData, SectionWithoutRangesIsWrittenWhole) {
  AoutBuilder b;
  b.section("vec", 0x0, 8).kind(121).fill(0xAB);
  b.section("none", 0x10, 8).kind(121).stored("");
  Result r = convert(b.build());
  ASSERT_EQ(r.rc, 0) << r.out;
  // The address 0 fits the single byte 00. The match runs straight into E2 C7 of the trailer,
  // which also shows that the second section, with nothing stored, gets no data part.
  EXPECT_TRUE(contains_hex(r.module, "E5 01 E2 D0 01 00 ED 08 AB AB AB AB AB AB AB AB E2 C7"));
}

TEST(AbsformSections, TypeLettersAndWarningsAfterTheRewrite) {
  AoutBuilder b;
  b.section("code", 0x100, 2).stored("01 02").kind(0x78);
  b.section("data", 0x200, 2).stored("01 02").kind(0x20);
  // Same kind as "data", but the hole covers all of it: the absence of contents is what turns R
  // into D.
  b.section("bss", 0x300, 2).hole(0x300, 0x302).kind(0x20);
  b.section("odd", 0x400, 2).stored("01 02").kind(0x20);
  // A class 92 record with desc 4 leads to no known type, so "odd" falls back to code in spite of
  // its kind. That is a warning, not an error: the exit code stays 0.
  b.symbol({.cls = 92, .desc = 4, .section = "odd"});
  Result r = convert(b.build());
  ASSERT_EQ(r.rc, 0) << r.out;
  // The section type is the letter's ASCII code plus 0x80: P is D0, R is D2 and D is C4.
  EXPECT_TRUE(contains_hex(r.module, "E6 01 C1 D3 D0 04 63 6F 64 65"));  // P
  EXPECT_TRUE(contains_hex(r.module, "E6 02 C1 D3 D2 04 64 61 74 61"));  // R
  EXPECT_TRUE(contains_hex(r.module, "E6 03 C1 D3 C4 03 62 73 73"));     // D
  EXPECT_TRUE(contains_hex(r.module, "E6 04 C1 D3 D0 03 6F 64 64"));     // P after the warning
  EXPECT_EQ(r.out, "Warning: Section type of odd could not be determined, so CODE is selected\n\n");
}

TEST(AbsformSections, NoClassOneRecordsMeansCodeEverywhere) {
  AoutBuilder b;
  // The section's own record has class 0 here, so the file holds no class 1 record. The class 92
  // record added next then has no effect: the section comes out as code, and without a warning.
  b.section("data", 0x200, 2).stored("01 02").own_record({.cls = 0, .name = "data"});
  b.symbol({.cls = 92, .desc = 3, .section = "data"});
  Result r = convert(b.build());
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_TRUE(contains_hex(r.module, "E6 01 C1 D3 D0 04 64 61 74 61"));
  EXPECT_EQ(r.out, "");
}

TEST(AbsformSections, TypeAndMvalueRecords) {
  AoutBuilder b;
  // These records come before the section's own and name it by number. The second of each pair
  // contradicts the first, which gives one warning per pair while the conversion goes on. The load
  // file's number 2 is what the messages show; in the module the same section is number 1.
  b.symbol({.cls = 92, .desc = 3, .section = 2});
  b.symbol({.cls = 92, .desc = 2, .section = 2});
  b.symbol({.cls = 93, .desc = 5, .section = 2});
  b.symbol({.cls = 93, .desc = 6, .section = 2});
  b.section("data", 0x200, 2).stored("01 02").kind(0x78);  // the class-1 record keeps the type of the 92s
  Result r = convert(b.build());
  ASSERT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out,
            "Warning: section type mismatch for section #2\n"
            "Warning: M-value mismatch for section #2\n");
  EXPECT_TRUE(contains_hex(r.module, "E6 01 C1 D3 D2 04 64 61 74 61"));  // type 2 with contents: R
}

TEST(AbsformExternals, PublicityRules) {
  auto build = [](uint16_t magic) {
    AoutBuilder b;
    b.magic(magic);
    b.section("data", 0x200, 2).stored("01 02").kind(0x20);
    // Four symbols that differ in flags or type: bit 6 makes one public, bit 7 does so under magic
    // 0x0001 but not under 0x0401, and no flag keeps it out. The last has bit 6 set, yet its type
    // 0x8040 keeps it out as well.
    b.symbol("bit6", {.cls = 0, .flags = 0x40, .value = 0x200, .section = "data"});
    b.symbol("bit7", {.cls = 0, .flags = 0x80, .value = 0x201, .section = "data"});
    b.symbol("local", {.cls = 0, .flags = 0x00, .value = 0x202, .section = "data"});
    b.symbol("hi", {.cls = 0, .flags = 0x40, .section = "data", .type = 0x8040});
    return b.build();
  };
  Result r = convert(build(0x0001));
  ASSERT_EQ(r.rc, 0) << r.out;
  // The section's type record comes after the symbols, so its type is still the initial 1 (code).
  EXPECT_TRUE(contains_hex(r.module, "E8 22 04 62 69 74 36 F1 C9 22 0F 13 01 E2 C9 22 82 02 00"));
  // Public symbols are numbered from 0x22 in the order they are written, and those left out use up
  // no number. With two of them public, 0x24 must not occur.
  EXPECT_TRUE(contains_hex(r.module, "E8 23 04 62 69 74 37"));
  EXPECT_FALSE(contains_hex(r.module, "6C 6F 63 61 6C"));
  EXPECT_FALSE(contains_hex(r.module, "E8 24"));
  Result r10 = convert(build(0x0401));
  ASSERT_EQ(r10.rc, 0) << r10.out;
  EXPECT_FALSE(contains_hex(r10.module, "62 69 74 37"));
}

TEST(AbsformCommandLine, UsageErrors) {
  // In order: too few names, too many, an unknown option, a start address that is not hexadecimal,
  // a dash with no letter, and a number too large for 32 bits. Each must give the usage text
  // rather than a complaint about a file.
  const std::vector<std::vector<std::string>> cases = {
      {"in"}, {"a", "b", "c"}, {"-x", "a", "b"}, {"-sxyz", "a", "b"}, {"-", "a", "b"}, {"-c99999999999", "a", "b"}};
  for (const auto& args : cases) {
    Result r = run_absform(args);
    EXPECT_EQ(r.rc, 1) << args[0];
    EXPECT_TRUE(r.out.starts_with("Usage: absform [-s<startaddr>] [-c<num>] infile outfile\n")) << args[0];
    EXPECT_TRUE(r.out.ends_with("        Use all -c<num> options for strict IEEE-695 output.\n"));
  }
}

TEST(AbsformCommandLine, AcceptedOptionsAndCommandFiles) {
  AoutFile f = one_code_section().build();
  // The usage line names neither -h nor a range for -c, yet -h5, -c0 and -c16 must pass without an
  // error.
  for (std::string opt : {"-c0", "-c16", "-c3", "-h5", "-s1000"}) EXPECT_EQ(convert(f, {opt}).rc, 0) << opt;
  std::string in = f.write_temp("x.out");
  // The command file supplies the whole command line; its words are separated by line ends as well
  // as blanks.
  std::string cmd = write_temp_file("opts", "-s10\n" + in + " " + in + ".ieee\n");
  Result r = run_absform({"-f", cmd});
  ASSERT_EQ(r.rc, 0) << r.out << r.err;
  // 0x10 is small enough to stand as a single byte, without the count byte that 0x1000 needs.
  EXPECT_TRUE(read_file(in + ".ieee").ends_with(unhex("E2 C7 BE 10 BF E1")));
}

// -c1 merges register parameters into the automatics, -c2 stack parameters
// and drops the stack adjustments: each leaves out its own records. The
// example converted as "demo.out", module name "demo".
TEST(AbsformCommandLine, StrictnessOptionsShrinkTheExample) {
  const char* src = std::getenv("SRC_DIR");  // set by CTest
  if (!src) GTEST_SKIP() << "SRC_DIR does not name the source tree";
  const std::string dir = make_temp_dir();
  std::ofstream(dir + "/demo.out", std::ios::binary) << read_file(std::string(src) + "/examples/demo.out");
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  // The module name is part of the output and comes from the input path. Running inside the
  // directory with a bare file name keeps the temp path out of it, so the sizes below are the same
  // on every run.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // The savings add up: -c1 takes off 3 bytes, -c2 takes off 17, and both together 20 in either
  // order.
  const std::pair<std::vector<std::string>, size_t> cases[] = {
      {{}, 2480}, {{"-c1"}, 2477}, {{"-c2"}, 2463}, {{"-c1", "-c2"}, 2460}, {{"-c2", "-c1"}, 2460}};
  for (auto [opts, size] : cases) {
    opts.push_back("demo.out");
    opts.push_back("demo.ieee");
    Result r = run_absform(opts);
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(read_file("demo.ieee").size(), size) << opts[0];
  }
  ASSERT_EQ(chdir(old_cwd), 0);
}

TEST(AbsformCommandLine, VersionHeaderAndHelp) {
  Result v = run_absform({"-V"});
  EXPECT_EQ(v.rc, 0);
  // The version text goes to the error stream and the help text to standard output, both with exit
  // code 0.
  EXPECT_TRUE(v.err.starts_with("C166/ST10 IEEE-695 formatter")) << v.err;
  Result h = run_absform({"-?"});
  EXPECT_EQ(h.rc, 0);
  EXPECT_TRUE(h.out.starts_with("Usage: absform"));
}

TEST(AbsformInput, InvalidInputsNeverCreateTheOutput) {
  struct Case {
    const char* what;
    AoutBuilder b;
    std::vector<std::string> opts;
  };
  std::vector<Case> cases;
  cases.push_back({"magic 2", one_code_section().magic(2), {}});
  cases.push_back({"version 3", one_code_section().version(3), {}});
  cases.push_back({"processor 9", one_code_section().processor(9), {}});
  // The load file is the valid one here, so the option alone brings about the refusal, with the
  // same message as a bad header.
  for (const char* opt : {"-8051", "-68000", "-z80", "-Z80"}) cases.push_back({opt, one_code_section(), {opt}});
  for (auto& c : cases) {
    Result r = convert(c.b.build(), c.opts);
    EXPECT_EQ(r.rc, 1) << c.what;
    EXPECT_EQ(r.out, "Fatal error: input is not a valid a.out load-file\n") << c.what;
    EXPECT_EQ(r.module, "") << c.what;
  }
  // Not every magic other than 0x0001 is refused: these two convert.
  for (uint16_t magic : {0x0601, 0x0201}) EXPECT_EQ(convert(one_code_section().magic(magic).build()).rc, 0);

  // Neither path can be opened; the message must be about the input.
  Result missing = run_absform({"/nonexistent/in.out", "/nonexistent/out"});
  EXPECT_EQ(missing.out, "Fatal error: cannot open input file \"/nonexistent/in.out\"\n");
}

TEST(AbsformInput, EveryPrefixEndsWithUnexpectedEndOfFile) {
  AoutBuilder b = one_code_section();
  // A second section with a hole adds a range record, so that the cuts below also fall inside the
  // range part.
  b.section("data", 0x200, 0x10).hole(0x204, 0x208).kind(0x20);
  std::string full = b.build().bytes();
  std::string dir = make_temp_dir();
  // n = 0 is the empty file, and the last n leaves out a single byte. The message is the same
  // wherever the cut falls.
  for (size_t n = 0; n < full.size(); ++n) {
    std::string in = dir + "/p.out";
    std::ofstream(in, std::ios::binary | std::ios::trunc) << full.substr(0, n);
    Result r = run_absform({in, dir + "/p.ieee"});
    EXPECT_EQ(r.rc, 1) << n;
    EXPECT_EQ(r.out, "Fatal error: unexpected end of file on input\n") << n;
  }
}

// The range part is the file's last block. A file cut inside it, or one whose
// range header announces records that are not there, fails even when no
// section asks for the missing records.
TEST(AbsformInput, RangePartMustBeWholeEvenWhenNoSectionReadsIt) {
  std::vector<AoutFile> files;
  files.push_back(AoutBuilder().symbol("_x", {.cls = 0, .flags = 0x40, .value = 4}).build());     // no sections
  files.push_back(one_code_section().range({.section = 9, .start = 0x10, .end = 0x20}).build());  // nobody's
  std::string dir = make_temp_dir();
  for (const AoutFile& f : files) {
    // The whole file must convert first; otherwise the failures below would not be due to the cut.
    EXPECT_EQ(convert(f).rc, 0);
    std::string full = f.bytes();
    for (size_t n = full.size() - 20; n < full.size(); ++n) {
      std::string in = dir + "/p.out";
      std::ofstream(in, std::ios::binary | std::ios::trunc) << full.substr(0, n);
      Result r = run_absform({in, dir + "/p.ieee"});
      EXPECT_EQ(r.rc, 1) << n;
      EXPECT_EQ(r.out, "Fatal error: unexpected end of file on input\n") << n;
    }
  }
  AoutFile more = one_code_section().build();
  // No byte is missing from the file as it was; only its range header now promises more than
  // follows.
  more.range_header[2] = 1;
  Result r = convert(more);
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "Fatal error: unexpected end of file on input\n");
}

TEST(AbsformInput, BrokenSectionsAreFatalAndNameTheSection) {
  struct Case {
    const char* what;
    AoutFile f;
    const char* message;
  };
  auto holes = [](std::vector<std::pair<uint32_t, uint32_t>> hs) {
    AoutBuilder b;
    // The section covers 0x100 to 0x13F. Of the cases below, a hole at 0x110 after one that ended
    // at 0x120 is out of order, one starting at 0x118 overlaps it, and one ending at 0x150 passes
    // the section's end at 0x140.
    b.section("code", 0x100, 0x40).kind(0x78);
    for (auto [s, e] : hs) b.hole(s, e);
    return b.build();
  };
  AoutFile missing = holes({{0x110, 0x120}});
  // One stored byte more than the range records account for.
  missing.sections[0].stored += 1;
  AoutFile kind121 = AoutBuilder().section("vec", 0, 8).kind(121).fill(1).build();
  // A section of this kind is stored whole, without ranges, so 4 stored bytes against a size of 8
  // cannot be right.
  kind121.sections[0].stored = 4;
  AoutFile beyond = AoutBuilder().section("a", 0, 8).kind(0x78).section("b", 0x10, 8).kind(0x78).build();
  // Size and stored size are raised together so that they still agree with each other. Only the
  // image, built for 8 bytes of this section, is then too short for its 12.
  beyond.sections[1].size = beyond.sections[1].stored = 12;
  std::vector<Case> cases;
  cases.push_back({"stored size", missing, "Fatal error: Missing range record(s) for section: code\n"});
  cases.push_back({"out of order", holes({{0x120, 0x130}, {0x110, 0x118}}),
                   "Fatal error: Section code: range records out of order or outside the section\n"});
  cases.push_back({"overlap", holes({{0x110, 0x120}, {0x118, 0x128}}),
                   "Fatal error: Section code: range records out of order or outside the section\n"});
  cases.push_back({"outside", holes({{0x130, 0x150}}),
                   "Fatal error: Section code: range records out of order or outside the section\n"});
  cases.push_back({"kind 121", kind121, "Fatal error: Section vec: stored size does not match its size\n"});
  cases.push_back({"beyond the image", beyond, "Fatal error: Section b: contents reach beyond the image\n"});
  for (auto& c : cases) {
    Result r = convert(c.f);
    EXPECT_EQ(r.rc, 1) << c.what;
    // The whole output is compared, so a warning printed ahead of the fatal error would fail the
    // test too.
    EXPECT_EQ(r.out, c.message) << c.what;
  }
}

TEST(AbsformOutput, SameFileIsRefused) {
  std::string in = one_code_section().build().write_temp("same.out");
  std::string before = read_file(in);
  Result r = run_absform({in, in});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "Fatal error: cannot open output file \"" + in + "\"\n");
  // Opening the input for writing would have emptied it, so the refusal has to come before that.
  EXPECT_EQ(read_file(in), before);
}

TEST(AbsformOutput, WriteErrorsAreFatal) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device whose every write fails (/dev/full)";
#endif
  std::string in = one_code_section().build().write_temp("full.out");
  // On Linux this device opens normally and fails each write for lack of space. A module this
  // small may sit in a buffer until the file is flushed or closed, so an error reported that late
  // has to be noticed as well.
  Result full = run_absform({in, "/dev/full"});
  EXPECT_EQ(full.rc, 1);
  EXPECT_NE(full.out.find("Fatal error: "), std::string::npos);
}

}  // namespace
