// ieeedump on modules that absform writes: the structural check passes and
// the image equals the load file's contents; corrupted modules are refused
// with the offset of their first fault.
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
#include "tests/tools/ieeedump_fixture.h"
#include "tests/tools/tool_run.h"

namespace {

// The comparison pins the chunking as well as the bytes: the overlapped sections must come out as
// one chunk of eight bytes at 0x100. The same bytes split over two chunks would fail.
TEST(AoutImage, LaterSectionsWinWhereSectionsOverlap) {
  std::string e;
  const std::vector<ImageChunk> want{{0x100, std::string("\x01\x02\x03\x04\x2A\x14\x15\x16", 8)}};
  EXPECT_EQ(aout_image(overlapping_sections().build().bytes(), e), want);
  EXPECT_EQ(e, "");
}

// Each fixture is read back along two separate paths: absform's module through ieee_image, and the
// load file itself through aout_image. The two chunk lists must be equal, so a byte that moved or
// went missing in the conversion shows up here.
TEST(IeeeCheck, ModulesOfAbsformPassAndLoadTheLoadFilesContents) {
  for (const Fixture& fx : kFixtures) {
    SCOPED_TRACE(fx.name);
    AoutFile f = fx.make().build();
    std::string m = absform_module(f);
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(ieee_check(m), "");
    std::string e1, e2;
    std::vector<ImageChunk> got = ieee_image(m, e1), want = aout_image(f.bytes(), e2);
    // The two error strings are joined, so a complaint from either reader fails the test.
    EXPECT_EQ(e1 + e2, "");
    // Without this, two readers that both returned no chunks would compare as equal.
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
// The class 82 record carries 2 here, against 1 in the text above. The two class 37 records, f at
// 0x1000 and g at 0x1020, and the one class 22 record, table, are the 2 procedures and 1 variable
// of the expected summary line. The second class 4 record, asm.src, opens a unit with neither an
// 80 nor an 82 record.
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

// Supplies the sections that the debug texts refer to: their code addresses, 0x1000 to 0x1040, lie
// in "code" (0x1000 to 0x10FF), and 0x4000 and 0x4004 lie in "data" (0x4000 to 0x400F). The
// builder is returned unbuilt, so the caller still has to call build().
AoutBuilder with_debug(const char* text) {
  AoutBuilder b;
  // The texts refer to this section by name (section=code), so a rename here has to be made there
  // too.
  b.section("code", 0x1000, 0x100).kind(0x78);
  b.section("data", 0x4000, 0x10);
  b.debug_text(text);
  return b;
}

// Takes each debug text through absform, then looks at the module three ways: its structure, the
// bytes it loads and the counts that --summary prints for its first unit.
TEST(IeeeCheck, DebugTranslationOfAbsformPasses) {
  struct Case {
    const char* text;
    const char* units;  // the summary's line of the first unit
  };
  // The counts follow from the records of the texts, so adding a record to a text can change its
  // line here. The second entry runs on past its line end to "asm", which also pins that the unit
  // without a debug header comes directly after "k2".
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
    // messages comes first in the declaration because the call that initialises m already takes
    // its address.
    std::string messages, m = absform_module(f, &messages);
    ASSERT_FALSE(m.empty()) << messages;
    EXPECT_EQ(ieee_check(m), "");
    std::string e1, e2;
    // Debug records may add to the module but must not change what it loads.
    EXPECT_EQ(ieee_image(m, e1), aout_image(f.bytes(), e2));
    ToolResult r = ieeedump({"--summary", write_temp_file("d.ieee", m)});
    EXPECT_NE(r.out.find(c.units), std::string::npos) << r.out;
  }
}

// srec_cat (a reader no one here wrote) turns Intel hex into binary, holes as zeros.
std::string srec_to_binary(const std::string& hex_path, uint64_t low, std::string& errors) {
  std::string dir = make_temp_dir();
  // The negative offset moves the lowest address to file position 0; otherwise the binary would
  // begin with a run of zeros as long as that address. With low at 0x100 the option reads -offset
  // -256.
  std::string cmd = "srec_cat '" + hex_path + "' -intel -offset -" + std::to_string(low) + " -o '" + dir +
                    "/image.bin' -binary 2>'" + dir + "/errors'";
  int status = host_system(cmd);
  errors = read_file(dir + "/errors");
  // A failed run leaves errors non-empty even if the program printed nothing. Warnings of a
  // successful run stay in errors too, so a caller that expects "" rejects them as well.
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
    // 5A differs from the zero that srec_cat leaves in holes, so the comparison below shows that
    // the gaps really take the --fill value.
    ToolResult r = ieeedump({"--image=bin", "--fill=5A", "-o", bin, path});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(read_file(bin), flat(want, 0x5A));

    std::string hexf = path + ".hex";
    r = ieeedump({"--image", "-o", hexf, path});
    ASSERT_EQ(r.rc, 0) << r.err;
    std::string errors;
    // front() needs at least one chunk, which the assertion on want above ensures.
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
  // Without BIN_DIR the path is built from this program's own: /b/tests/t gives
  // /b/tests/../bin/hexform.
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
    // srec_cmp runs only if hexform succeeded, and a non-zero status from either fails the test.
    // It compares addresses and data, not text, so the two hex files may cut their records
    // differently. Both programs' output is discarded; the command is printed on failure so that
    // it can be run by hand.
    std::string cmd = "COPYRIGHT=QUORVEL '" + hexform + "' '" + in + "' '" + in +
                      ".hexform.hex' >/dev/null 2>&1 && srec_cmp '" + in + ".hexform.hex' -intel '" + in +
                      ".dump.hex' -intel >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
}

// An Intel hex data record has only a 16-bit address, so data beyond 0xFFFF needs an extended
// address record (type 04) before it. The test pins the last record below the boundary, the
// switch, and the first record above it.
TEST(IeeeImage, HexRecordsStopAt64KiBAndSwitchTheUpperAddress) {
  std::string path = write_temp_file("m.ieee", absform_module(across_64k().build()));
  ToolResult r = ieeedump({"--image=hex", path});
  ASSERT_EQ(r.rc, 0) << r.err;
  // 0xFF80..0x10000 in four 32-byte records, then the upper address 0001.
  EXPECT_NE(r.out.find(":20FFE000"), std::string::npos) << r.out;
  const std::string nl(kTextLineEnd);  // the host's line end, as hexform's
  // The switch record reads: 02 data bytes, address 0000, type 04, upper half 0001, checksum F9,
  // since 02 + 04 + 01 + F9 is 0x100. The line ends in the pattern make the three parts adjacent,
  // so the next data record restarts at offset 0000.
  EXPECT_NE(r.out.find(nl + ":020000040001F9" + nl + ":20000000"), std::string::npos) << r.out;
  // The end record has 11 characters; nothing may follow it but its line end.
  EXPECT_EQ(r.out.substr(r.out.size() - 11 - nl.size()), ":00000001FF" + nl);
}

// ---- corrupted modules: the first faulty offset ----

struct Corruption {
  const char* what;
  // Edits a copy of the module in place.
  std::function<void(std::string&)> change;
  std::function<size_t(const std::string&)> at;  // of the fault, in the unchanged module
  // Must occur somewhere in the message; an empty text matches any message, leaving only the
  // offset to be checked.
  const char* text;
};

// The changes poke bytes at fixed distances from the start of a part, such as 22 bytes into part
// 2. Those distances hold for the module of this one fixture, so a different fixture or record
// layout means working them out again.
TEST(IeeeCheck, CorruptionNamesTheFirstFaultyOffset) {
  const std::string good = absform_module(one_code_section().build());
  // Gives a function that returns where part n starts, as its ASW record states it; n is captured
  // by value because the function outlives this call.
  auto part = [](int n) { return [n](const std::string& m) -> size_t { return asw_value(m, n); }; };
  // The expected offset is that of the record at fault, not of the changed byte: the LD count is
  // changed 9 bytes into part 5, but the fault is at 8. The fault can even lie in another part:
  // moving the section start in part 2 is noticed only at the first load in part 5. Numbers in the
  // texts are decimal, so the byte 0x22 appears as name index 34.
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
    // A fresh copy for each case, so that corruptions do not add up.
    std::string m = good;
    c.change(m);
    std::string fault = ieee_check(m);
    // rfind with position 0 tests for a prefix: the message must begin with the offset. It is
    // computed from good, because a change to an ASW value would also mislead the function that
    // looks the offset up.
    EXPECT_EQ(fault.rfind(offset(c.at(good)), 0), 0u) << fault;
    EXPECT_NE(fault.find(c.text), std::string::npos) << fault;
    // The program says the same on its error stream and exits with 1.
    ToolResult r = ieeedump({"--check", write_temp_file("bad.ieee", m)});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find(fault), std::string::npos) << r.err;
  }
}

}  // namespace
