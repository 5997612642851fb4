// aoutdump on load files of the test builder: the dump names every block and
// record class, --check passes for sound files and names the first faulty
// offset of broken ones, and damaged files never crash it.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/oracles/oracles.h"
#include "tests/tools/tool_run.h"

namespace {

// Builds load files in memory, damages some of them, and compares what aout_check and the aoutdump
// tool say. Most tests start from program(), whose sizes, holes and symbol order the expected
// texts and offsets rely on, so a change to it means recomputing those. An AoutBuilder describes
// the file, build() turns it into an AoutFile whose fields can still be altered, and bytes() or
// write_temp() serialises the result. Sound files must give an empty fault string and exit code 0,
// faulty ones a text that starts with the offset and exit code 1.
AoutBuilder program() {
  AoutBuilder b;
  b.section("code", 0x1000, 0x40).hole(0x1010, 0x1020).hole(0x1030, 0x1038).kind(0x78);
  b.section("data", 0x2000, 0x10);
  b.section("whole", 0x3000, 8).kind(121);
  b.symbol("_main", {.cls = 0, .flags = 0x40, .value = 0x1000, .section = "code"});
  b.debug_text(R"(
      sym class=4 name=main
      sym class=80 value=32 name=main.c
      sym class=45 desc=5 name=int
      sym class=92 desc=1 value=0x1000 section=code
      sym class=93 desc=1 value=0x1010 section=code
      sym class=98 desc=5 value=1 name=x
  )");
  return b;
}

// Gives the start of a fault text, in upper-case hex without leading zeros: 22 becomes "offset
// 0x16: ". The cast matches %llX on platforms where uint64_t is unsigned long.
std::string offset(uint64_t at) {
  char b[32];
  std::snprintf(b, sizeof b, "offset 0x%llX: ", static_cast<unsigned long long>(at));
  return b;
}

TEST(AoutCheck, SoundFilesPass) {
  struct Case {
    const char* what;
    std::function<AoutBuilder()> make;
  };
  const Case cases[] = {
      {"program", program},
      {"no sections", [] { return AoutBuilder(); }},
      {"narrow layout with runs",
       [] {
         AoutBuilder b;
         b.narrow().magic(0x0401);
         // The ranges cover both sections whole: 0x110 - 0x100 is the 0x10 bytes of a, 0x204 -
         // 0x200 the 4 of b.
         b.section("a", 0x100, 0x10).section("b", 0x200, 4);
         b.range({.section = "a", .start = 0x100, .end = 0x110}).range({.section = "b", .start = 0x200, .end = 0x204});
         return b;
       }},
      {"narrow layout without a range part",
       [] {
         AoutBuilder b;
         b.narrow().section("a", 0x100, 0x10);
         return b;
       }},
      {"more than 65535 symbol records",
       [] {
         AoutBuilder b;
         b.section("code", 0, 2).kind(0x78);
         // 66000 records push the count and the record numbers past what 16 bits hold.
         for (int i = 0; i < 66000; ++i) b.debug({.cls = 97, .value = i});
         return b;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AoutFile f = c.make().build();
    // The range part is switched off on the built file, not in the builder, so the case is picked
    // by its text. Rewording that text in the table would quietly turn this into an ordinary file
    // with a range part.
    if (std::string(c.what) == "narrow layout without a range part") f.range_part = false;
    EXPECT_EQ(aout_check(f.bytes()), "");
    ToolResult r = aoutdump({"--check", f.write_temp("f.out")});
    EXPECT_EQ(r.rc, 0) << r.err;
  }
}

TEST(AoutDump, BlocksHolesClassesAndUnits) {
  AoutFile f = program().build();
  std::string path = f.write_temp("p.out");
  ToolResult r = aoutdump({path});
  ASSERT_EQ(r.rc, 0) << r.err;
  aout::Layout l = f.layout();
  // The added newline pins the end of the line; its start is not pinned, since find accepts a
  // match anywhere.
  auto has = [&](const std::string& line) {
    EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << line << "\n" << r.out;
  };
  has("00000000  header   magic 0x0001, version 4, processor 6 (80166), flags 0x0000 (order L), wide layout");
  // The image counts stored bytes only: 0x28 of code, 0x10 of data and 8 of whole make 0x40. The
  // size of the name area is taken from the header, so it follows the builder.
  has("          3 sections, 0 skipped records, 10 symbols, image 0x40 bytes, name area 0x" +
      [&] {
        char b[16];
        std::snprintf(b, sizeof b, "%X", f.header.names_size);
        return std::string(b);
      }() +
      " bytes, range records are holes");
  // The holes take 0x10 + 8 bytes from the 0x40 of code, which leaves 0x28 stored. The first
  // section record stands at 0x16, right after the 22-byte header, and is numbered 2.
  has("00000016  section  2 \"code\": start 0x00001000 size 0x40 stored 0x28 align 0x0 kind 0x78 (third field 0x0)");
  char b[128];
  // The second hole record lies past the 8 bytes that open the range part and one record of 14
  // bytes. The builder's end 0x1038 is exclusive, while the dump prints the last address, 0x1037.
  std::snprintf(b, sizeof b, "%08llX    hole   0x00001030..0x00001037 (0x8 bytes)",
                static_cast<unsigned long long>(l.ranges_at + 8 + 14));
  has(b);
  std::snprintf(b, sizeof b, "%08llX  symbol       0 class   0 public symbol",
                static_cast<unsigned long long>(l.symbol_at(0)));
  EXPECT_NE(r.out.find(b), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" symbol       6 class  98 sdc_lia "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" symbol       4 class  92 section block start "), std::string::npos) << r.out;
  has("Debug units: 1");
  // Record 0 is the public symbol, so the six debug_text lines become records 1 to 6.
  has("  \"main\": symbol records 1..6, source \"main.c\"");
}

TEST(AoutCheck, BrokenFilesNameTheFirstFaultyOffset) {
  const AoutFile good = program().build();
  // Offsets are computed once from the sound file. They hold for the damaged copies because the
  // changes alter values and order, never the number of records.
  const aout::Layout l = good.layout();
  auto range_at = [&](size_t j) { return l.ranges_at + 8 + 14 * j; };
  struct Case {
    const char* what;
    std::function<void(AoutFile&)> change;
    uint64_t at;
    const char* text;
  };
  // Each change breaks one rule. After the swap, for instance, the hole at 0x1010 follows the one
  // at 0x1030, so record 1 is at fault; an end of 0x1048 passes the end of code, 0x1000 + 0x40 =
  // 0x1040.
  const Case cases[] = {
      {"magic word", [](AoutFile& f) { f.header.magic = 3; }, 0, "magic word 0x0003"},
      {"image size does not add up", [](AoutFile& f) { f.header.image_size += 1; }, 12, "image size 0x41"},
      {"holes do not add up", [](AoutFile& f) { f.sections[0].size += 2; }, 22, "do not add up to its size 0x42"},
      {"holes out of order", [](AoutFile& f) { std::swap(f.ranges[0], f.ranges[1]); }, range_at(1),
       "goes back or overlaps"},
      {"hole of a missing section", [](AoutFile& f) { f.ranges[1].section = 9; }, range_at(1),
       "names section 9, which has no section record"},
      {"hole outside its section", [](AoutFile& f) { f.ranges[1].end = 0x1048; }, range_at(1),
       "lies outside section 2"},
      {"name outside the file", [](AoutFile& f) { f.symbols[2].name = 0xFFFFFF; }, l.symbol_at(2),
       "has no NUL before the end of the file"},
      {"section block of a missing section", [](AoutFile& f) { f.symbols[4].section = 7; }, l.symbol_at(4),
       "class 92 names section 7"},
      {"a byte after the range part", [](AoutFile&) {}, good.bytes().size(), "0x1 bytes after the range part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AoutFile f = good;
    c.change(f);
    std::string bytes = f.bytes();
    // An AoutFile has no field changed here for surplus bytes, so the byte is added after
    // serialising. Its offset is the length of the sound file.
    if (std::string(c.what) == "a byte after the range part") bytes += 'x';
    std::string fault = aout_check(bytes);
    // rfind with position 0 matches only at the start, so the offset must open the message.
    EXPECT_EQ(fault.rfind(offset(c.at), 0), 0u) << fault;
    EXPECT_NE(fault.find(c.text), std::string::npos) << fault;
    ToolResult r = aoutdump({"--check", write_temp_file("bad.out", bytes)});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find(fault), std::string::npos) << r.err;
  }
}

TEST(AoutCheck, KindWithoutRangesHasNoRangeRecords) {
  AoutBuilder b;
  b.section("whole", 0x3000, 8).kind(121).range({.section = "whole", .start = 0x3000, .end = 0x3002});
  AoutFile f = b.build();
  std::string fault = aout_check(f.bytes());
  // The fault belongs to the first range record, directly behind the 8 opening bytes of the range
  // part.
  EXPECT_EQ(fault.rfind(offset(f.layout().ranges_at + 8), 0), 0u) << fault;
  EXPECT_NE(fault.find("of kind 121, which has none"), std::string::npos) << fault;
}

TEST(AoutDump, EveryTruncatedFileIsRefusedWithExitCodeOne) {
  const std::string bytes = program().build().bytes();
  // The loop stops one short of the full length, which would be a sound file.
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    std::string cut = bytes.substr(0, n);
    EXPECT_NE(aout_check(cut), "");
    // The library check covers every length; the tool, which needs a file on disk each time, runs
    // for every eleventh.
    if (n % 11 == 0) {
      std::string path = write_temp_file("cut.out", cut);
      for (const char* opt : {"--check", ""}) {
        // The empty string stands for a plain dump and must not reach the tool as an argument of
        // its own.
        ToolResult r = aoutdump(*opt ? std::vector<std::string>{opt, path} : std::vector<std::string>{path});
        EXPECT_EQ(r.rc, 1) << opt << r.out;
        EXPECT_NE(r.err.find("offset 0x"), std::string::npos) << r.err;
      }
    }
  }
}

TEST(AoutDump, DamagedBytesNeverCrash) {
  const std::string bytes = program().build().bytes();
  // A fixed seed gives the same damage on every run and platform, so a failing round can be
  // repeated.
  std::mt19937 rng(166);
  for (int round = 0; round < 400; ++round) {
    std::string bad = bytes;
    int changes = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < changes; ++i) {  // the header and section records more often than the rest
      // About half the changes fall in the first 64 bytes; the modulo below keeps the index valid
      // should the file be shorter than that.
      size_t at = rng() % 2 ? rng() % 64 : rng() % bad.size();
      bad[at % bad.size()] = static_cast<char>(rng());
    }
    std::string e;
    // The results are ignored, as damage may hit a harmless byte or write back the old value; the
    // calls only have to return.
    aout_check(bad);
    aout_image(bad, e);
    if (round % 20 == 0) {
      ToolResult r = aoutdump({write_temp_file("bad.out", bad)});
      EXPECT_TRUE(r.rc == 0 || r.rc == 1);
    }
  }
}

TEST(AoutDump, CommandLine) {
  EXPECT_EQ(aoutdump({}).rc, 1);
  EXPECT_EQ(aoutdump({"-x", "f"}).rc, 1);
  EXPECT_EQ(aoutdump({"/nonexistent/f.out"}).rc, 1);
  ToolResult r = aoutdump({"--help"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out.rfind("Usage: aoutdump", 0), 0u);
  std::string path = program().build().write_temp("p.out");
  r = aoutdump({"--check", path});
  EXPECT_EQ(r.out, path + ": structure OK: 3 sections, 10 symbols, 2 range records, 1 debug units\n");
}

}  // namespace
