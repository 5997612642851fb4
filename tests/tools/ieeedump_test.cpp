// ieeedump on modules that absform writes: the structural check passes and
// the image equals the load file's contents; corrupted modules are refused
// with the offset of their first fault; damaged input never crashes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "ieee/ieee_codes.h"
#include "ieee/out.h"
#include "support/fileio.h"
#include "tests/support/hexstr.h"
#include "tests/support/host_shell.h"
#include "tests/tools/tool_run.h"

namespace {

// ---- reading an absform module without the tools under test ----

size_t header_len(const std::string& m) {  // MB and AD (EC 08 04 CC) before the ASW records
  size_t proc = static_cast<uint8_t>(m[1]);
  return 2 + proc + 1 + static_cast<uint8_t>(m[2 + proc]) + 4;
}
size_t asw_at(const std::string& m, int n) { return header_len(m) + 8 * n; }  // E2 D7 n 84 xx xx xx xx
uint32_t asw_value(const std::string& m, int n) {
  size_t at = asw_at(m, n) + 4;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(m[at + i]);
  return v;
}
void set_asw(std::string& m, int n, uint32_t v) {
  size_t at = asw_at(m, n) + 4;
  for (int i = 0; i < 4; ++i) m[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
std::string offset(uint64_t at) {
  char b[32];
  std::snprintf(b, sizeof b, "offset 0x%llX: ", static_cast<unsigned long long>(at));
  return b;
}

// ---- load files ----

AoutBuilder one_code_section() {  // the worked module: parts of known length
  AoutBuilder b;
  b.section("code", 0x100, 4).stored("01 02 03 04").kind(0x78);
  b.symbol("_main", {.cls = 0, .flags = 0x40, .value = 0x100, .section = "code"});
  return b;
}

AoutBuilder holes_and_kinds() {
  AoutBuilder b;
  b.section("code", 0x1000, 0x40).hole(0x1010, 0x1020).kind(0x78);
  b.section("data", 0x2000, 0x20).hole(0x2000, 0x2008).hole(0x2018, 0x2020);
  b.section("whole", 0x3000, 0x10).kind(121);           // no range records, all stored
  b.section("bss", 0x4000, 0x10).hole(0x4000, 0x4010);  // nothing stored
  b.section("none", 0x5000, 0);
  b.symbol("_start", {.cls = 0, .flags = 0x40, .value = 0x1000, .section = "code"});
  b.symbol("_buf", {.cls = 0, .flags = 0x80, .value = 0x2008, .section = "data"});
  return b;
}

AoutBuilder across_64k() {  // LD runs over a 64 KiB boundary; 300 bytes above it
  AoutBuilder b;
  b.section("low", 0xFF80, 0x300).kind(0x78);
  b.section("high", 0x12340, 300);
  return b;
}

AoutBuilder many_symbols() {
  AoutBuilder b;
  b.section("code", 0x8000, 0x200).hole(0x8100, 0x8180).kind(0x78);
  for (int i = 0; i < 100; ++i)
    b.symbol("_f" + std::to_string(i), {.cls = 0, .flags = 0x40, .value = 0x8000 + 4 * i, .section = "code"});
  return b;
}

AoutBuilder overlapping_sections() {  // the later section wins where they overlap
  AoutBuilder b;
  b.section("vectors", 0x102, 6).stored("11 12 13 14 15 16").kind(0x78);
  b.section("code", 0x100, 4).stored("01 02 03 04").kind(0x78);
  b.section("data", 0x104, 1).stored("2A");
  return b;
}

// The load file's bytes from its lowest to its highest address, gaps filled with fill.
std::string flat(const std::vector<ImageChunk>& chunks, char fill) {
  if (chunks.empty()) return "";
  uint64_t low = chunks.front().address;
  std::string s;
  for (const ImageChunk& c : chunks) {
    s.resize(c.address - low, fill);
    s += c.bytes;
  }
  return s;
}

struct Fixture {
  const char* name;
  std::function<AoutBuilder()> make;
};
const Fixture kFixtures[] = {{"one code section", one_code_section},
                             {"holes and kinds", holes_and_kinds},
                             {"across 64 KiB", across_64k},
                             {"many symbols", many_symbols},
                             {"overlapping sections", overlapping_sections}};

TEST(AoutImage, LaterSectionsWinWhereSectionsOverlap) {
  std::string e;
  const std::vector<ImageChunk> want{{0x100, std::string("\x01\x02\x03\x04\x2A\x14\x15\x16", 8)}};
  EXPECT_EQ(aout_image(overlapping_sections().build().bytes(), e), want);
  EXPECT_EQ(e, "");
}

TEST(IeeeCheck, ModulesOfAbsformPassAndLoadTheLoadFilesContents) {
  for (const Fixture& fx : kFixtures) {
    SCOPED_TRACE(fx.name);
    AoutFile f = fx.make().build();
    std::string m = absform_module(f);
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(ieee_check(m), "");
    std::string e1, e2;
    std::vector<ImageChunk> got = ieee_image(m, e1), want = aout_image(f.bytes(), e2);
    EXPECT_EQ(e1 + e2, "");
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(got, want);
  }
}

// Debug records of two compilers' units: compiler kind 1 with a procedure
// type with parameters, lifetimes, a nested block and a nested source file;
// compiler kind 2 with its own enumeration, array, range and procedure types,
// followed by a unit without a debug header.
constexpr const char* kKind1Unit = R"(
sym class=4 name=main.obj
sym class=80 value=16 name=main.c
sym class=82 value=1
sym class=45 desc=1 value=0x100000 name=int
sym class=13 desc=10 value=1 name=myint
sym class=38 desc=11 value=10
sym class=40 desc=12 name=pair
sym class=23 desc=1 value=0 name=a
sym class=23 desc=10 value=16 name=b
sym class=18 value=32
sym class=14 desc=13 name=mode
sym class=33 value=0 name=OFF
sym class=33 value=1 name=ON
sym class=37 desc=1 value=0x1000 name=add
sym class=8 desc=2
sym class=36 desc=1
sym class=36 desc=10
sym class=95 desc=4 value=0x00000002
sym class=99 desc=1 value=1 name=x
sym class=100 desc=1 value=0x1000 name=R12
sym class=98 desc=1 value=2 name=t
sym class=101 desc=2 value=0x1004 name=-2
sym class=102 desc=2 value=0x100C
sym class=9 value=0x1004 name=
sym class=24 desc=1 value=0x4004 name=counter
sym class=15 value=0x100A
sym class=2 desc=3 value=0x1000
sym class=29 name=inc.h
sym class=86
sym class=2 desc=1 value=0x1004
sym class=86
sym class=96 desc=4 value=0x1006
sym class=2 desc=5 value=0x100C
sym class=17 value=0x1010
sym class=22 desc=12 value=0x4000 name=gp
sym class=0 value=0x1000 section=code name=_add_local
sym class=92 desc=1 value=0x1000 section=code
sym class=93 value=0x1010 section=code
)";
constexpr const char* kKind2Units = R"(
sym class=4 name=k2.obj
sym class=80 value=16 name=k2.c
sym class=82 value=2
sym class=45 desc=1 value=0x100000 name=int
sym class=45 desc=4 value=0x080000 name=char
sym class=14 desc=10 name=color
sym class=33 value=0 name=RED
sym class=33 value=1 name=GREEN
sym class=5 desc=11 value=1
sym class=47 desc=11 value=1
sym class=30 value=0
sym class=49 value=9
sym class=47 desc=12 value=3
sym class=30 value=-5
sym class=49 value=5
sym class=67 desc=13 value=4
sym class=37 desc=1 value=0x1000 name=f
sym class=8 desc=2
sym class=36 desc=1
sym class=36 desc=10
sym class=95 desc=4 value=0x00000002
sym class=22 desc=11 value=0x4000 name=table
sym class=2 desc=3 value=0x1000
sym class=2 desc=4 value=0x1008
sym class=17 value=0x1010
sym class=37 desc=1 value=0x1020 name=g
sym class=8 desc=0
sym class=95 desc=0 value=0
sym class=2 desc=8 value=0x1020
sym class=17 value=0x1030
sym class=0 value=0x1000 section=code name=_f
sym class=92 desc=1 value=0x1000 section=code
sym class=93 value=0x1030 section=code
sym class=4 name=asm.src
sym class=0 value=0x1040 section=code name=_lab
)";

AoutBuilder with_debug(const char* text) {
  AoutBuilder b;
  b.section("code", 0x1000, 0x100).kind(0x78);
  b.section("data", 0x4000, 0x10);
  b.debug_text(text);
  return b;
}

TEST(IeeeCheck, DebugTranslationOfAbsformPasses) {
  struct Case {
    const char* text;
    const char* units;  // the summary's line of the first unit
  };
  const Case cases[] = {
      {kKind1Unit,
       "  \"main\": 5 types, 4 variables, 1 procedures, 1 local blocks, 2 source files, 3 lines, 1 stack "
       "adjustments, 3 lifetime ranges, 1 local symbols, 1 section blocks\n"},
      {kKind2Units,
       "  \"k2\": 6 types, 1 variables, 2 procedures, 0 local blocks, 1 source files, 5 lines, 0 stack "
       "adjustments, 0 lifetime ranges, 1 local symbols, 1 section blocks\n  \"asm\": "},
  };
  for (const Case& c : cases) {
    AoutFile f = with_debug(c.text).build();
    std::string messages, m = absform_module(f, &messages);
    ASSERT_FALSE(m.empty()) << messages;
    EXPECT_EQ(ieee_check(m), "");
    std::string e1, e2;
    EXPECT_EQ(ieee_image(m, e1), aout_image(f.bytes(), e2));
    ToolResult r = ieeedump({"--summary", write_temp_file("d.ieee", m)});
    EXPECT_NE(r.out.find(c.units), std::string::npos) << r.out;
  }
}

// srec_cat (a reader no one here wrote) turns Intel hex into binary, holes as zeros.
std::string srec_to_binary(const std::string& hex_path, uint64_t low, std::string& errors) {
  std::string dir = make_temp_dir();
  std::string cmd = "srec_cat '" + hex_path + "' -intel -offset -" + std::to_string(low) + " -o '" + dir +
                    "/image.bin' -binary 2>'" + dir + "/errors'";
  int status = host_system(cmd);
  errors = read_file(dir + "/errors");
  if (status != 0) errors += "srec_cat failed\n";
  return status == 0 ? read_file(dir + "/image.bin") : "";
}

TEST(IeeeImage, HexAndBinaryHoldTheLoadFilesContents) {
  for (const Fixture& fx : kFixtures) {
    SCOPED_TRACE(fx.name);
    AoutFile f = fx.make().build();
    std::string path = write_temp_file("m.ieee", absform_module(f));
    std::string e;
    std::vector<ImageChunk> want = aout_image(f.bytes(), e);
    ASSERT_FALSE(want.empty());

    std::string bin = path + ".bin";
    ToolResult r = ieeedump({"--image=bin", "--fill=5A", "-o", bin, path});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(read_file(bin), flat(want, 0x5A));

    std::string hexf = path + ".hex";
    r = ieeedump({"--image", "-o", hexf, path});
    ASSERT_EQ(r.rc, 0) << r.err;
    std::string errors;
    EXPECT_EQ(srec_to_binary(hexf, want.front().address, errors), flat(want, 0));
    EXPECT_EQ(errors, "");
  }
}

// The same bytes as hexform writes for the load file, as srec_cmp compares them.
TEST(IeeeImage, SameBytesAsHexformWrites) {
#ifdef _WIN32
  GTEST_SKIP() << "runs the hexform program and srec_cmp from a POSIX shell; the Windows build's CI step "
                  "compares its hexform records with the Linux build's";
#endif
  // BIN_DIR from CTest, else the bin folder beside this test's folder.
  const char* bin_dir = std::getenv("BIN_DIR");
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string hexform =
      bin_dir ? std::string(bin_dir) + "/hexform" : self.substr(0, self.rfind('/')) + "/../bin/hexform";
  if (access(hexform.c_str(), X_OK) != 0) GTEST_SKIP() << "no hexform binary at " << hexform;
  for (const Fixture& fx : kFixtures) {
    SCOPED_TRACE(fx.name);
    // Overlapping sections give hex records that contradict each other,
    // which srec_cmp refuses to read.
    if (std::string_view(fx.name) == "overlapping sections") continue;
    AoutFile f = fx.make().build();
    std::string in = f.write_temp("f.out");
    std::string module = in + ".ieee";
    ToolResult r = run_tool(absform_main, "absform", {in, module});
    ASSERT_EQ(r.rc, 0) << r.out;
    r = ieeedump({"--image", "-o", in + ".dump.hex", module});
    ASSERT_EQ(r.rc, 0) << r.err;
    std::string cmd = "COPYRIGHT=QUORVEL '" + hexform + "' '" + in + "' '" + in +
                      ".hexform.hex' >/dev/null 2>&1 && srec_cmp '" + in + ".hexform.hex' -intel '" + in +
                      ".dump.hex' -intel >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
}

TEST(IeeeImage, HexRecordsStopAt64KiBAndSwitchTheUpperAddress) {
  std::string path = write_temp_file("m.ieee", absform_module(across_64k().build()));
  ToolResult r = ieeedump({"--image=hex", path});
  ASSERT_EQ(r.rc, 0) << r.err;
  // 0xFF80..0x10000 in four 32-byte records, then the upper address 0001.
  EXPECT_NE(r.out.find(":20FFE000"), std::string::npos) << r.out;
  const std::string nl(kTextLineEnd);  // the host's line end, as hexform's
  EXPECT_NE(r.out.find(nl + ":020000040001F9" + nl + ":20000000"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 11 - nl.size()), ":00000001FF" + nl);
}

// ---- corrupted modules: the first faulty offset ----

struct Corruption {
  const char* what;
  std::function<void(std::string&)> change;
  std::function<size_t(const std::string&)> at;  // of the fault, in the unchanged module
  const char* text;
};

TEST(IeeeCheck, CorruptionNamesTheFirstFaultyOffset) {
  const std::string good = absform_module(one_code_section().build());
  auto part = [](int n) { return [n](const std::string& m) -> size_t { return asw_value(m, n); }; };
  const Corruption cases[] = {
      {"ASW3 off by one", [](std::string& m) { set_asw(m, 3, asw_value(m, 3) + 1); },
       [](const std::string& m) { return asw_at(m, 3); }, "ASW3 gives"},
      {"ASW4 announces an empty part elsewhere", [](std::string& m) { set_asw(m, 4, asw_value(m, 3)); },
       [](const std::string& m) { return asw_at(m, 4); }, "part is empty"},
      {"environment NN skips an index", [](std::string& m) { m[asw_value(m, 1) + 1] = 0x22; }, part(1),
       "name index 34 out of sequence (33 is next)"},
      {"ST index out of sequence", [](std::string& m) { m[asw_value(m, 2) + 1] = 0x02; }, part(2),
       "section index 2 out of sequence"},
      {"section start moved past the first load", [](std::string& m) { m[asw_value(m, 2) + 22] = 0x01; },
       [](const std::string& m) { return asw_value(m, 5) + 8; }, "outside section 1"},
      {"LD count one too large", [](std::string& m) { m[asw_value(m, 5) + 9] = 0x05; },
       [](const std::string& m) { return asw_value(m, 5) + 8; }, "outside section 1"},
      {"ASP for another section", [](std::string& m) { m[asw_value(m, 5) + 4] = 0x02; },
       [](const std::string& m) { return asw_value(m, 5) + 2; }, "ASP record for section 2, but SB selected 1"},
      {"NI index out of sequence", [](std::string& m) { m[asw_value(m, 3) + 1] = 0x23; }, part(3),
       "NI record with name index 35"},
      {"ATI with another attribute", [](std::string& m) { m[asw_value(m, 3) + 8 + 4] = 0x14; },
       [](const std::string& m) { return asw_value(m, 3) + 8; }, "ATI record with attribute 20"},
      {"unknown record type", [](std::string& m) { m[asw_value(m, 6)] = static_cast<char>(0x90); }, part(6),
       "unknown record type byte 0x90"},
      {"a byte after ME", [](std::string& m) { m += '\0'; }, [](const std::string& m) { return m.size(); },
       "1 bytes after the ME record"},
      {"no MB at the start", [](std::string& m) { m[0] = static_cast<char>(kME); },
       [](const std::string&) { return size_t{0}; }, ""},
  };
  for (const Corruption& c : cases) {
    SCOPED_TRACE(c.what);
    std::string m = good;
    c.change(m);
    std::string fault = ieee_check(m);
    EXPECT_EQ(fault.rfind(offset(c.at(good)), 0), 0u) << fault;
    EXPECT_NE(fault.find(c.text), std::string::npos) << fault;
    // The program says the same on its error stream and exits with 1.
    ToolResult r = ieeedump({"--check", write_temp_file("bad.ieee", m)});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find(fault), std::string::npos) << r.err;
  }
}

// ---- a module with a debug part, written record by record ----

// Inserts a debug information part into a module of absform and returns the
// offsets of the records that the tests name. Name indices go on from first.
struct DebugModule {
  std::string module;
  std::map<std::string, size_t> at;
};

DebugModule with_debug_part(const std::string& plain, uint32_t first) {
  OutState o;
  std::string d;
  o.sink.open_memory(&d);
  const size_t base = asw_value(plain, 5);
  DebugModule dm;
  std::vector<uint32_t> open;
  auto mark = [&](const char* k) {
    if (*k) dm.at[k] = base + out_tell(o);
  };
  auto rec = [&](const char* k, std::string_view letters, std::initializer_list<Field> f) {
    mark(k);
    out_record(o, letters, f);
  };
  auto bb = [&](const char* k, int type, const char* name, std::string_view letters = "",
                std::initializer_list<Field> f = {}) {
    mark(k);
    open.push_back(out_tell(o));
    out_record(o, "bbLs", {kBB, type, 0, name});
    out_record(o, letters, f);
  };
  auto be = [&](const char* k, std::optional<uint32_t> n = {}) {
    mark(k);
    if (n)
      out_record(o, "bi", {kBE, *n});
    else
      out_record(o, "b", {kBE});
    uint32_t end = out_tell(o), start = open.back();
    open.pop_back();
    out_seek(o, start + 2);
    out_long(o, end - start);
    out_seek(o, end);
  };
  uint32_t k = first;
  const uint32_t t_uint = k++, t_pt = k++, misc = k++, g = k++, i = k++, kk = k++, v = k++, line = k++, lab = k++;
  bb("BB1", 1, "m");
  rec("", "bis", {kNN, t_uint, "uint"});
  rec("TY256", "bibib", {kTY, 256, kLetterN, t_uint, 'T'});
  rec("", "i", {5});
  rec("NN pt", "bis", {kNN, t_pt, "pt"});
  rec("TY257", "bibibi", {kTY, 257, kLetterN, t_pt, 'S', 4});
  rec("", "siisii", {"x", 256, 0, "y", 256, 2});
  be("BE1");
  bb("BB3", 3, "m");
  rec("", "bis", {kNN, misc, ""});
  rec("", "bbiiiii", {kAT, kLetterN, misc, 0, 64, 50, 3});
  for (uint32_t x : {0u, 1u, 4u}) rec("", "bbii", {kAS, kLetterN, misc, x});
  rec("", "bis", {kNN, g, "g"});
  rec("ATN g", "bbiii", {kAT, kLetterN, g, 257, 8});
  rec("ASN g", "bbii", {kAS, kLetterN, g, 0x200});
  bb("BB4", 4, "main", "iii", {4, 15, 0x100});
  rec("NN i", "bis", {kNN, i, "i"});
  rec("", "bbiiii", {kAT, kLetterN, i, 256, 1, -2});
  bb("BB6", 6, "", "iii", {0, 0, 0x102});
  rec("", "bis", {kNN, kk, "k"});
  rec("", "bbiiiii", {kAT, kLetterN, kk, 256, 10, 4, 2});
  be("BE6", 0x103);
  rec("", "bis", {kNN, v, "v"});
  rec("", "bbiiii", {kAT, kLetterN, v, 256, 1, -4});
  rec("NN v again", "bis", {kNN, v, ""});
  rec("ATN v lifetime", "bbiiiii", {kAT, kLetterN, v, 0, 63, 70, 3});
  for (uint32_t x : {0x100u, 2u, 6u}) rec(x == 2 ? "ASN v 2" : "", "bbii", {kAS, kLetterN, v, x});
  be("BE4", 0x103);
  be("BE3");
  bb("BB5", 5, "m.c");
  rec("", "bis", {kNN, line, ""});
  for (uint32_t n : {1u, 2u}) {
    rec("", "bbiiiii", {kAT, kLetterN, line, 0, 7, n, 1});
    rec("", "bbii", {kAS, kLetterN, line, 0x100 + 2 * n});
  }
  rec("", "bbiiiii", {kAT, kLetterN, line, 0, 64, 51, 2});
  rec("", "bbii", {kAS, kLetterN, line, 0x102});
  rec("", "bbii", {kAS, kLetterN, line, 2});
  be("BE5");
  bb("BB10", 10, "m", "si", {"", 0});
  rec("", "bis", {kNN, lab, "lab"});
  rec("", "bbiiii", {kAT, kLetterN, lab, 15, 19, 1});
  rec("", "bbii", {kAS, kLetterN, lab, 0x100});
  bb("BB11", 11, "", "iii", {1, 1, 0x100});
  be("", 4);
  be("BE10");
  o.sink.flush();

  dm.module = plain;
  dm.module.insert(base, d);
  set_asw(dm.module, 4, static_cast<uint32_t>(base));
  for (int n = 5; n < 8; ++n) set_asw(dm.module, n, asw_value(plain, n) + static_cast<uint32_t>(d.size()));
  return dm;
}

DebugModule debug_module() { return with_debug_part(absform_module(one_code_section().build()), 35); }

TEST(IeeeCheck, DebugBlocksPass) {
  DebugModule dm = debug_module();
  EXPECT_EQ(ieee_check(dm.module), "");
  ToolResult r = ieeedump({"--summary", write_temp_file("d.ieee", dm.module)});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("Debug units: 1\n  \"m\": 2 types, 4 variables, 1 procedures, 1 local blocks, 1 source files, 2 "
                       "lines, 1 stack adjustments, 1 lifetime ranges, 1 local symbols, 1 section blocks\n"),
            std::string::npos)
      << r.out;
}

TEST(IeeeCheck, DebugCorruptionNamesTheFirstFaultyOffset) {
  const DebugModule dm = debug_module();
  struct Case {
    const char* what;
    const char* record;  // whose offset the fault names
    size_t byte;         // changed byte, counted from that record
    uint8_t value;
    const char* text;
  };
  const Case cases[] = {
      {"BB3 size one too small", "BB3", 6, 0, "BB3 block size"},
      {"BB4 size one too large", "BB4", 6, 0xFF, "BB4 block size"},
      {"second TY index skips one", "TY257", 3, 0x02, "type index 258 out of sequence (257 is next)"},
      {"TY names another NN", "TY257", 5, 35, "not the NN record just before it"},
      {"typedef with an array's kind", "TY256", 6, 'Z', "TY kind 'Z' carries 1 numbers, not 2"},
      {"unknown attribute", "ATN g", 6, 9, "unknown attribute 9"},
      {"ASN for another name", "ASN g", 2, 36, "ASN record for name index 38 missing after the ATN record"},
      {"lifetime ASN for another name", "ASN v 2", 2, 36, "missing after the ATN record"},
      {"a repeated NN with its name again", "NN v again", 2, 1, "out of sequence"},
      {"local block as a section block", "BB6", 1, 11, "BB11 block inside a BB4 block"},
      {"NN index skips one", "NN i", 1, 45, "name index 45 out of sequence (39 is next)"},
      {"lifetime group with another count", "ATN v lifetime", 6, 2, "unknown code 70 with count 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string m = dm.module;
    size_t at = dm.at.at(c.record);
    if (c.value == 0xFF)
      m[at + c.byte] = static_cast<char>(m[at + c.byte] + 1);
    else if (c.value == 0)
      m[at + c.byte] = static_cast<char>(m[at + c.byte] - 1);
    else
      m[at + c.byte] = static_cast<char>(c.value);
    std::string fault = ieee_check(m);
    EXPECT_EQ(fault.rfind(offset(at), 0), 0u) << fault;
    EXPECT_NE(fault.find(c.text), std::string::npos) << fault;
  }
}

// ---- the dump ----

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  size_t from = 0;
  for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
    v.push_back(text.substr(from, nl - from));
  return v;
}

TEST(IeeeDump, OneLinePerRecordWithOffsetsNamesAndIndentedBlocks) {
  DebugModule dm = debug_module();
  std::string path = write_temp_file("d.ieee", dm.module);
  ToolResult r = ieeedump({path});
  ASSERT_EQ(r.rc, 0) << r.err;
  std::vector<std::string> lines = lines_of(r.out);
  auto line_at = [&](size_t at) {
    char b[16];
    std::snprintf(b, sizeof b, "%08zX  ", at);
    for (const std::string& l : lines)
      if (l.rfind(b, 0) == 0) return l.substr(10);
    return std::string("(no line)");
  };
  const std::string& m = dm.module;
  EXPECT_EQ(line_at(0), "MB    processor \"80166\", module " +
                            r.out.substr(r.out.find("module ") + 7, r.out.find('\n') - r.out.find("module ") - 7));
  EXPECT_EQ(line_at(header_len(m) - 4), "AD    8 bits per MAU, 4 MAUs per address, order L");
  EXPECT_EQ(
      line_at(asw_at(m, 2)), "ASW2  0x" + [&] {
        char b[16];
        std::snprintf(b, sizeof b, "%X", asw_value(m, 2));
        return std::string(b);
      }() + " (section part)");
  EXPECT_EQ(line_at(asw_value(m, 2)), "ST    1 ASP \"code\"");
  EXPECT_EQ(line_at(asw_value(m, 3)), "NI    34 \"_main\"");
  EXPECT_EQ(line_at(asw_value(m, 3) + 8), "ATI   34 _main type 15 attribute 19 (assembler symbol): 1");
  EXPECT_EQ(line_at(asw_value(m, 5) + 2), "ASP   1 (code) load address 0x100");
  EXPECT_EQ(line_at(asw_value(m, 5) + 8), "LD    0x100, 4 bytes: 01 02 03 04");
  EXPECT_EQ(line_at(asw_value(m, 6)), "ASG   start address 0x0");
  EXPECT_EQ(line_at(dm.at["TY257"]), "  TY    257 36 pt kind 'S': 4 \"x\" 256 0 \"y\" 256 2");
  EXPECT_EQ(line_at(dm.at["ATN g"]), "  ATN   38 g type 257 (pt) attribute 8 (global variable)");
  EXPECT_EQ(line_at(dm.at["BB4"]).substr(0, 8), "  BB4   ");
  EXPECT_EQ(line_at(dm.at["NN i"]), "    NN    39 \"i\"");
  EXPECT_EQ(line_at(dm.at["BB6"]).substr(0, 10), "    BB6   ");
  EXPECT_EQ(line_at(dm.at["BE6"]), "    BE6   last address 0x103");
  EXPECT_EQ(line_at(dm.at["NN v again"]), "    NN    41 \"\" (again for v)");
  EXPECT_EQ(line_at(dm.at["BE3"]), "BE3");
  EXPECT_NE(r.out.find("\n-- debug information part\n"), std::string::npos);
  // Every record has its line: the dump is complete.
  size_t records = 0;
  for (const std::string& l : lines) records += l.rfind("-- ", 0) != 0;
  EXPECT_EQ(r.out.substr(r.out.size() - 3), "ME\n");
  EXPECT_GT(records, 60u);
}

TEST(IeeeDump, SummaryNamesSectionsSymbolsAndUnits) {
  std::string path = write_temp_file("m.ieee", absform_module(holes_and_kinds().build()));
  ToolResult r = ieeedump({"--summary", path});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("Sections: 5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    2 data             ASR  start 0x00002000 size 0x00000020 loaded 0x00000010\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Public symbols: 2\n  0x00001000 _start                   code  in code\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Debug units: 0\n"), std::string::npos) << r.out;
}

// ---- damaged input ----

TEST(IeeeDump, EveryTruncatedModuleIsRefusedWithExitCodeOne) {
  const std::string m = debug_module().module;
  for (size_t n = 0; n < m.size(); ++n) {
    SCOPED_TRACE(n);
    std::string cut = m.substr(0, n);
    EXPECT_NE(ieee_check(cut), "");
    if (n % 7 == 0 || n + 1 == m.size()) {  // the program too, for a sample of lengths
      std::string path = write_temp_file("cut.ieee", cut);
      for (const char* opt : {"--check", "--summary", "--image", ""}) {
        ToolResult r = ieeedump(*opt ? std::vector<std::string>{opt, path} : std::vector<std::string>{path});
        EXPECT_EQ(r.rc, 1) << opt;
        EXPECT_NE(r.err.find("offset 0x"), std::string::npos) << r.err;
      }
    }
  }
}

TEST(IeeeDump, DamagedBytesNeverCrash) {
  const std::string m = debug_module().module;
  std::mt19937 rng(695);
  for (int round = 0; round < 400; ++round) {
    std::string bad = m;
    int changes = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < changes; ++i) bad[rng() % bad.size()] = static_cast<char>(rng());
    std::string e;
    ieee_check(bad);
    ieee_image(bad, e);
    if (round % 20 == 0) {
      std::string path = write_temp_file("bad.ieee", bad);
      for (const char* opt : {"--summary", "--image=bin", ""}) {
        ToolResult r = ieeedump(*opt ? std::vector<std::string>{opt, path} : std::vector<std::string>{path});
        EXPECT_TRUE(r.rc == 0 || r.rc == 1);
        if (r.rc == 1) {
          EXPECT_NE(r.err, "");
        }
      }
    }
  }
}

TEST(IeeeDump, CommandLine) {
  EXPECT_EQ(ieeedump({}).rc, 1);
  EXPECT_EQ(ieeedump({"--bogus", "x"}).rc, 1);
  EXPECT_EQ(ieeedump({"--fill=123", "x"}).rc, 1);
  EXPECT_EQ(ieeedump({"a", "b"}).rc, 1);
  EXPECT_EQ(ieeedump({"-o", "x.hex", "a"}).rc, 1);  // -o without --image
  ToolResult r = ieeedump({"/nonexistent/m.ieee"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err.rfind("ieeedump: cannot read /nonexistent/m.ieee: ", 0), 0u) << r.err;
  r = ieeedump({"--help"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out.rfind("Usage: ieeedump", 0), 0u);
  std::string path = write_temp_file("m.ieee", absform_module(one_code_section().build()));
  r = ieeedump({"--check", path});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, path + ": structure OK: 28 records, 1 sections, 1 public symbols, 0 debug units\n");
}

}  // namespace
