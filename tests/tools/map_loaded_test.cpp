// What the load file's map shows as loaded is what absform's module loads:
// both maps of one conversion give the same rows (addresses, sizes, loaded
// bytes, bars, holes, gaps) for holes (touching ones, at the ends of their
// section), overlapping sections and kind 121. Runs and files without a range part (other processors,
// which absform does not take) load what hexform writes.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "tests/tools/tool_run.h"

namespace {

// The rows of a text map without what names the file, numbers the sections
// or gives the unit: the two maps agree on everything else.
std::string placement(const std::string& map) {
  std::istringstream in(map);
  std::string line, out;
  std::getline(in, line);  // "Memory map of FILE: ..."
  while (std::getline(in, line)) {
    if (size_t bar = line.find(']'); bar != std::string::npos) line.resize(bar + 1);
    if (size_t clash = line.find("!! overlap"); clash != std::string::npos) line.resize(clash + 10);
    if (size_t span = line.find("): "); line.rfind("Span ", 0) == 0 && span != std::string::npos)
      line = line.substr(span);
    out += line + "\n";
  }
  return out;
}

TEST(MapLoaded, LoadFileAndModuleAgree) {
  struct Case {
    const char* what;
    std::function<void(AoutBuilder&)> build;
  };
  const Case cases[] = {
      {"holes, overlapping sections, the top of the address space",
       [](AoutBuilder& b) {
         b.section("top", 0xFFFFFFF0, 0x10).hole(0xFFFFFFF8, 0xFFFFFFFF).fill(0xA5);
         b.section("code", 0x100, 0x40).hole(0x100, 0x104).hole(0x110, 0x120).kind(0x78);
         b.section("data", 0x130, 0x20).hole(0x14F, 0x150);
         b.section("bss", 0x1000, 0x100).hole(0x1000, 0x1100);
       }},
      {"kind 121 beside a section with holes",
       [](AoutBuilder& b) {
         b.section("vec", 0, 8).kind(121);
         b.section("code", 0x200, 0x20).hole(0x208, 0x210);
       }},
      {"holes that touch, at both ends of their section",
       [](AoutBuilder& b) {
         b.section("code", 0x100, 0x40).hole(0x100, 0x108).hole(0x108, 0x110).hole(0x13C, 0x140).fill(0x5A);
         b.section("data", 0x200, 0x10).hole(0x204, 0x208).hole(0x208, 0x210);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AoutBuilder b;
    c.build(b);
    const AoutFile f = b.build();
    const std::string load = f.write_temp("m.out");
    std::string messages;
    const std::string module = absform_module(f, &messages);
    ASSERT_FALSE(module.empty()) << messages;
    ToolResult a = aoutdump({"--map", load});
    ToolResult i = ieeedump({"--map", write_temp_file("m.ieee", module)});
    ASSERT_EQ(a.rc, 0) << a.err;
    ASSERT_EQ(i.rc, 0) << i.err;
    EXPECT_EQ(placement(a.out), placement(i.out)) << a.out << i.out;
    EXPECT_EQ(aoutdump({"--check", load}).rc, 0);
  }
}

// The runs of another processor and a file without a range part: the map
// loads what hexform writes data records for (its records beside the rows).
TEST(MapLoaded, RunsAndNoRangePartAsHexformWrites) {
  struct Case {
    const char* what;
    std::function<void(AoutBuilder&)> build;
    const char* rows;
  };
  const Case cases[] = {
      {"runs (bit 10 of the magic)",
       [](AoutBuilder& b) {
         b.narrow().magic(0x0401);
         b.section("code", 0x1000, 0x40).stored("01 02 03 04 05 06");
         b.range({.section = "code", .start = 0x1000, .end = 0x1002});
         b.range({.section = "code", .start = 0x1030, .end = 0x1034});
       },
       // hexform: ":021000000102EB", ":0410300003040506AA"
       "start       end         size        loaded      used  # loaded . hole + both              section\n"
       "0x00001000  0x0000103F  0x40        0x6           9%  [#.......................##......]\n"
       "0x00001002  0x0000102F  0x2E          hole\n"
       "0x00001034  0x0000103F  0xC           hole\n"
       "): 0x40 in sections, 0x6 loaded, 0x3A in holes, 0x0 in gaps, no overlap\n"},
      {"no range part",
       [](AoutBuilder& b) {
         b.narrow();
         b.section("code", 0x1000, 0x10).stored("01 02 03 04");
         b.section("data", 0x2000, 0x8).fill(0xFF);
       },
       // hexform: ":0410000001020304E2", ":08200000FFFFFFFFFFFFFFFFE0"
       "start       end         size        loaded      used  # loaded . hole + both              section\n"
       "0x00001000  0x0000100F  0x10        0x4          25%  [########........................]\n"
       "0x00001004  0x0000100F  0xC           hole\n"
       "0x00001010  0x00001FFF  0xFF0       gap\n"
       "0x00002000  0x00002007  0x8         0x8         100%  [################################]\n"
       "): 0x18 in sections, 0xC loaded, 0xC in holes, 0xFF0 in gaps, no overlap\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AoutBuilder b;
    c.build(b);
    AoutFile f = b.build();
    f.range_part = f.header.magic & aout::kMagicFlag10;
    const std::string load = f.write_temp("m.out");
    ToolResult a = aoutdump({"--map", load});
    ASSERT_EQ(a.rc, 0) << a.err;
    EXPECT_EQ(placement(a.out), c.rows);
    EXPECT_EQ(aoutdump({"--check", load}).rc, 0) << aoutdump({"--check", load}).err;
  }
}

}  // namespace
