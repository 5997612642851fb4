// ieeedump on a module with a debug information part written record by
// record: its blocks pass the check and its corruptions are refused with the
// offset of their first fault; the dump and the summary; damaged input never
// crashes.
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

// ---- a module with a debug part, written record by record ----

// Inserts a debug information part into a module of absform and returns the
// offsets of the records that the tests name. Name indices go on from first.
struct DebugModule {
  std::string module;
  // Offsets in the finished module, not in the debug part alone, so a test can index module with
  // them directly. The keys are the names given to rec, bb and be below; an empty name is not
  // stored.
  std::map<std::string, size_t> at;
};

DebugModule with_debug_part(const std::string& plain, uint32_t first) {
  OutState o;
  std::string d;
  o.sink.open_memory(&d);
  // The new part goes in where part 5 begins in the plain module, so this offset is also what
  // every mark is counted from.
  const size_t base = asw_value(plain, 5);
  DebugModule dm;
  // Start offsets of the blocks still open, innermost last. They count from the start of d, as
  // out_seek needs, while dm.at counts from the start of the module.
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
    // The size is not known until the block ends, so a zero is written now and the start kept for
    // be to fill in. The letters and fields after the name differ from one block type to another.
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
    // The size runs from the first byte of the BB record to just past this BE record, so it takes
    // in both, and any blocks nested between them. It must be taken before the seek moves the
    // position.
    uint32_t end = out_tell(o), start = open.back();
    open.pop_back();
    // The size field follows the BB byte and the type byte, hence 2. It always takes five bytes (a
    // length byte 0x84, then four), so the final value overwrites the zero without moving
    // anything; the last seek returns to the end, or the next record would land inside the block.
    out_seek(o, start + 2);
    out_long(o, end - start);
    out_seek(o, end);
  };
  uint32_t k = first;
  const uint32_t t_uint = k++, t_pt = k++, misc = k++, g = k++, i = k++, kk = k++, v = k++, line = k++, lab = k++;
  bb("BB1", 1, "m");
  rec("", "bis", {kNN, t_uint, "uint"});
  rec("TY256", "bibib", {kTY, 256, kLetterN, t_uint, 'T'});
  // The last number of the TY record above, written by a separate call. It has no name of its own
  // because no new record starts here; the x and y members after TY257 continue their record in
  // the same way.
  rec("", "i", {5});
  rec("NN pt", "bis", {kNN, t_pt, "pt"});
  rec("TY257", "bibibi", {kTY, 257, kLetterN, t_pt, 'S', 4});
  rec("", "siisii", {"x", 256, 0, "y", 256, 2});
  be("BE1");
  bb("BB3", 3, "m");
  rec("", "bis", {kNN, misc, ""});
  rec("", "bbiiiii", {kAT, kLetterN, misc, 0, 64, 50, 3});
  // The last number of the ATN record above, 3, is the count of ASN records that must follow it,
  // so this loop has to write exactly three.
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
  // The same index as the NN record above with an empty name: this is how a second group for v is
  // introduced without using up a new index.
  rec("NN v again", "bis", {kNN, v, ""});
  rec("ATN v lifetime", "bbiiiii", {kAT, kLetterN, v, 0, 63, 70, 3});
  // Only the middle one of the three is marked, so that a test can damage a group after its first
  // ASN record was accepted.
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
  // This end record carries 4, equal to the length of the code section, where those of BB6 and BB4
  // carry the last address, 0x103.
  be("", 4);
  be("BE10");
  o.sink.flush();

  dm.module = plain;
  dm.module.insert(base, d);
  // The ASW records stand before base, so the insertion did not move them. ASW4 now points at the
  // new part, and parts 5 to 7 start later by its length; for part 5 that is base + d.size().
  set_asw(dm.module, 4, static_cast<uint32_t>(base));
  for (int n = 5; n < 8; ++n) set_asw(dm.module, n, asw_value(plain, n) + static_cast<uint32_t>(d.size()));
  return dm;
}

// The plain module's one public symbol, _main, has name index 34, so the debug part's names start
// at 35.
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
    // The byte to write, except that 0xFF stands for one more than the byte there and 0 for one
    // less. The block sizes need this, as their values come from the build; a case can therefore
    // not write a plain 0 or 0xFF.
    uint8_t value;
    const char* text;
  };
  // Byte positions follow the encoding: a number below 128 takes one byte, while 257 takes three
  // (82 01 01). TY257 is thus F2 82 01 01 CE 24, which puts the low byte of the type index at 3
  // and the name index at 5. In a BB record byte 6 is the low byte of the size. In "NN v again"
  // byte 2 is the name's length, so 1 makes the next record's first byte its name.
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
    // A fresh copy for each case, so that the changes do not add up.
    std::string m = dm.module;
    size_t at = dm.at.at(c.record);
    if (c.value == 0xFF)
      m[at + c.byte] = static_cast<char>(m[at + c.byte] + 1);
    else if (c.value == 0)
      m[at + c.byte] = static_cast<char>(m[at + c.byte] - 1);
    else
      m[at + c.byte] = static_cast<char>(c.value);
    std::string fault = ieee_check(m);
    // The fault must begin with the offset of the named record, not of the changed byte inside it.
    EXPECT_EQ(fault.rfind(offset(at), 0), 0u) << fault;
    EXPECT_NE(fault.find(c.text), std::string::npos) << fault;
  }
}

// ---- the dump ----

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  size_t from = 0;
  // Text after the last newline is dropped; the listing ends with one, so no record line is lost.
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
    // Eight hex digits and two spaces make the ten characters cut off below. What is left keeps
    // the indentation, so the expected lines check the nesting too: two spaces for each enclosing
    // block.
    std::snprintf(b, sizeof b, "%08zX  ", at);
    for (const std::string& l : lines)
      if (l.rfind(b, 0) == 0) return l.substr(10);
    return std::string("(no line)");
  };
  const std::string& m = dm.module;
  // The module's name is copied from the listing itself, so only the rest of the line is compared.
  // This relies on the MB line being the first one printed.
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
  // The NI record before it is eight bytes long: the type byte, the index, the length byte and the
  // five characters of _main.
  EXPECT_EQ(line_at(asw_value(m, 3) + 8), "ATI   34 _main type 15 attribute 19 (assembler symbol): 1");
  // The SB record at the start of the part takes two bytes. The ASP record takes six (E2 D0 01,
  // then 82 01 00 for 0x100), which puts the LD record at 8.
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
  // Part headings start with "-- " and are not counted as records.
  for (const std::string& l : lines) records += l.rfind("-- ", 0) != 0;
  EXPECT_EQ(r.out.substr(r.out.size() - 3), "ME\n");
  EXPECT_GT(records, 60u);
}

TEST(IeeeDump, SummaryNamesSectionsSymbolsAndUnits) {
  std::string path = write_temp_file("m.ieee", absform_module(holes_and_kinds().build()));
  ToolResult r = ieeedump({"--summary", path});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("Sections: 5\n"), std::string::npos) << r.out;
  // The section has 0x20 bytes and two holes of 8, which leaves 0x10 loaded.
  EXPECT_NE(r.out.find("    2 data             ASR  start 0x00002000 size 0x00000020 loaded 0x00000010\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Public symbols: 2\n  0x00001000 _start                   code  in code\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Debug units: 0\n"), std::string::npos) << r.out;
}

// A public's section is the one that holds its address, wherever the
// sections stand in the file: const lies above bss and data, which follow it.
TEST(IeeeDump, SummaryPlacesEachPublicInItsSection) {
  AoutBuilder b;
  b.section("code", 0x200, 0x10).kind(0x78);
  b.section("const", 0x10000, 0x20);
  b.section("data", 0xC000, 0xC);
  b.section("bss", 0xC100, 0x24).hole(0xC100, 0xC124);
  struct Row {
    const char* name;
    uint32_t value;
    const char* section;
    const char* line;
  };
  // The first and last addresses inside a section are both tried: const ends at 0x1001F, being
  // 0x20 bytes from 0x10000. bss ends before 0xC100 + 0x24 = 0xC124, so _past_bss gets no section
  // in the listing although its symbol record names bss.
  const Row rows[] = {
      {"_start", 0x200, "code", "  0x00000200 _start                   code  in code\n"},
      {"_sine_table", 0x10000, "const", "  0x00010000 _sine_table              code  in const\n"},
      {"_table_end", 0x1001F, "const", "  0x0001001F _table_end               code  in const\n"},
      {"_counter", 0xC100, "bss", "  0x0000C100 _counter                 code  in bss\n"},
      {"_past_bss", 0xC124, "bss", "  0x0000C124 _past_bss                code\n"},  // a section's end is outside it
  };
  for (const Row& r : rows) b.symbol(r.name, {.cls = 0, .flags = 0x40, .value = r.value, .section = r.section});
  ToolResult r = ieeedump({"--summary", write_temp_file("m.ieee", absform_module(b.build()))});
  ASSERT_EQ(r.rc, 0) << r.err;
  for (const Row& row : rows) EXPECT_NE(r.out.find(row.line), std::string::npos) << row.line << r.out;
}

// ---- damaged input ----

TEST(IeeeDump, EveryTruncatedModuleIsRefusedWithExitCodeOne) {
  const std::string m = debug_module().module;
  // Every length short of the whole is tried, the empty file included.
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
        // The summary shows the records before the cut once they hold the whole header.
        if (std::string(opt) == "--summary") {
          // ASW records are numbered 0 to 7, so asw_at(m, 8) is the first offset past the header.
          // From that length on the summary must start with its module line; at any shorter length
          // it must not.
          EXPECT_EQ(r.out.rfind("Module \"", 0) == 0, n >= asw_at(m, 8)) << r.out;
        }
      }
    }
  }
}

TEST(IeeeDump, DamagedBytesNeverCrash) {
  const std::string m = debug_module().module;
  // A fixed seed gives the same damage on every run, so a failing round can be repeated.
  std::mt19937 rng(695);
  for (int round = 0; round < 400; ++round) {
    std::string bad = m;
    int changes = 1 + static_cast<int>(rng() % 4);
    // One to four bytes are overwritten. A draw may hit the same place twice or write the value
    // already there, so a round can leave the module valid; exit code 0 is therefore accepted
    // below.
    for (int i = 0; i < changes; ++i) bad[rng() % bad.size()] = static_cast<char>(rng());
    std::string e;
    // The results are ignored: these calls only have to return.
    ieee_check(bad);
    ieee_image(bad, e);
    // Rounds 0, 20 and so on up to 380 also go through the program, 20 modules with three modes
    // each.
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
  // Only the start is compared, as the reason after the path comes from the system.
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
