// Every view of the dump tools agrees with --check: over a corpus of damaged
// load files and modules (bytes flipped and files cut short, at fixed places
// of the test builder's files) each mode exits 1 exactly when --check rejects
// the file, and then names the fault that --check names on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/ieeedump_fixture.h"

namespace {

// The damaged copies of a file: about 60 single bytes flipped (all bits, or
// the lowest bit, by turns) from the first byte to the last, and the file cut
// at each eighth and one byte short.
std::vector<std::string> damaged(const std::string& good) {
  std::vector<std::string> out;
  const size_t n = good.size(), step = n / 60 + 1;
  std::vector<size_t> at;
  for (size_t p = 0; p < n; p += step) at.push_back(p);
  if (at.back() != n - 1) at.push_back(n - 1);
  for (size_t k = 0; k < at.size(); ++k) {
    std::string d = good;
    d[at[k]] = static_cast<char>(d[at[k]] ^ (k % 2 ? 0x01 : 0xFF));
    out.push_back(d);
  }
  for (size_t k = 1; k < 8; ++k) out.push_back(good.substr(0, n * k / 8));
  out.push_back(good.substr(0, n - 1));
  return out;
}

void expect_modes_agree(ToolMain tool, const char* name, const std::vector<std::vector<std::string>>& modes,
                        const std::string& good, const std::string& file) {
  const std::string out = make_temp_dir() + "/out";
  size_t rejected = 0, passed = 0;
  const std::vector<std::string> corpus = damaged(good);
  for (size_t i = 0; i < corpus.size(); ++i) {
    const std::string path = write_temp_file(file, corpus[i]);
    const ToolResult check = run_tool(tool, name, {"--check", path});
    ASSERT_TRUE(check.rc == 0 || check.rc == 1) << check.err;
    (check.rc == 1 ? rejected : passed) += 1;
    for (std::vector<std::string> mode : modes) {
      for (std::string& a : mode)
        if (a == "OUT") a = out;
      mode.push_back(path);
      const ToolResult r = run_tool(tool, name, mode);
      SCOPED_TRACE("copy " + std::to_string(i) + ", " + mode[0] + ": " + check.err);
      EXPECT_EQ(r.rc, check.rc) << r.err;
      if (check.rc == 1) {  // the fault --check names, the same words or as damage
        const std::string head = std::string(name) + ": " + path + ": ";
        std::string damaged = check.err;
        damaged.insert(head.size(), name == std::string("ieeedump") ? "damaged module: " : "damaged load file: ");
        EXPECT_TRUE(r.err == check.err || r.err == damaged) << r.err;
      }
    }
  }
  // The corpus holds both kinds, so that it tells the modes apart from --check.
  EXPECT_GT(rejected, 0u);
  EXPECT_GT(passed, 0u);
}

TEST(DumpExit, EveryModeAgreesWithCheckOnDamagedModules) {
  const std::vector<std::vector<std::string>> modes = {
      {"--summary"},           {"--image"}, {"--image=bin", "-o", "OUT"}, {"--map"}, {"--map=svg", "-o", "OUT"},
      {"--summary", "--image"}};
  for (const Fixture& fx : kFixtures) {
    SCOPED_TRACE(fx.name);
    const std::string module = absform_module(fx.make().build());
    ASSERT_FALSE(module.empty());
    expect_modes_agree(ieeedump_main, "ieeedump", modes, module, "m.ieee");
    // The listing without options: every record shown, then the fault.
    expect_modes_agree(ieeedump_main, "ieeedump", {{"--"}}, module, "m.ieee");
  }
}

TEST(DumpExit, EveryModeAgreesWithCheckOnDamagedLoadFiles) {
  const std::vector<std::vector<std::string>> modes = {{"--"}, {"--map"}, {"--map=svg", "-o", "OUT"}};
  for (const Fixture& fx : kFixtures) {
    SCOPED_TRACE(fx.name);
    expect_modes_agree(aoutdump_main, "aoutdump", modes, fx.make().build().bytes(), "f.out");
  }
}

}  // namespace

namespace {

// Two 0x80-byte sections with a 0x10-byte hole each (and a section of kind
// 121 after them), whose range records are then moved or given away: a
// section whose records the file does not hold in their place shows its
// loads as unknown, never the whole section loaded; the other keeps its
// figures, and the map ends with the fault.
TEST(DumpExit, MapFiguresComeOnlyFromSoundRangeRecords) {
  AoutBuilder b;
  b.section("one", 0x1000, 0x80).hole(0x1010, 0x1020);
  b.section("two", 0x2000, 0x80).hole(0x2070, 0x2080);
  b.section("vec", 0x3000, 8).kind(121);
  const AoutFile good = b.build();
  const std::string one_hole = "0x00001010  0x0000101F  0x10          hole",
                    one_unknown =
                        "0x00001000  0x0000107F  0x80        ?              ?  [????????????????????????????????]",
                    two_known = "0x00002000  0x0000207F  0x80        0x70         87%",
                    two_hole = "0x00002070  0x0000207F  0x10          hole",
                    two_unknown =
                        "0x00002000  0x0000207F  0x80        ?              ?  [????????????????????????????????]";
  struct Case {
    const char* what;
    std::function<void(AoutFile&)> change;
    std::vector<std::string> shown, not_shown;
  };
  const Case cases[] = {
      {"sound", [](AoutFile&) {}, {one_hole, two_known, two_hole}, {"?"}},
      {"the second section's record first",
       [](AoutFile& f) { std::swap(f.ranges[0], f.ranges[1]); },
       {one_unknown, two_known, two_hole, "0x108 in sections, ? loaded, ? in holes"},
       {one_hole}},
      {"a record of the first section between those of the second",
       [](AoutFile& f) {
         f.ranges[1].start = 0x2060;  // two holes of 8 bytes each
         f.ranges[1].end = 0x2068;
         aout::RangeRec last = f.ranges[1];
         last.start = 0x2070;
         last.end = 0x2078;
         f.ranges.insert(f.ranges.begin() + 1, last);
         std::swap(f.ranges[0], f.ranges[1]);
       },
       {one_unknown, two_unknown},
       {one_hole, two_hole}},
      {"a record given to the section of kind 121",
       [](AoutFile& f) {
         aout::RangeRec r = f.ranges[1];
         r.section = 4;
         r.start = 0x3000;
         r.end = 0x3000;
         f.ranges.insert(f.ranges.begin() + 1, r);
       },
       {two_unknown, one_hole},
       {two_hole}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AoutFile f = good;
    c.change(f);
    const std::string path = f.write_temp("f.out");
    const ToolResult check = aoutdump({"--check", path});
    const ToolResult r = aoutdump({"--map", path});
    EXPECT_EQ(r.rc, check.rc) << r.err;
    EXPECT_EQ(r.rc, std::string(c.what) == "sound" ? 0 : 1) << check.out << check.err;
    if (r.rc == 1) {
      EXPECT_EQ(r.err, check.err);
    }
    for (const std::string& line : c.shown) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    for (const std::string& line : c.not_shown) EXPECT_EQ(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // The picture draws a section of unknown loads pale and dashed, with no holes, and no share loaded.
    const ToolResult svg = aoutdump({"--map=svg", path});
    EXPECT_EQ(svg.rc, r.rc);
    const bool unknown = r.out.find("[????") != std::string::npos;
    EXPECT_EQ(svg.out.find("fill-opacity=\"0.25\" stroke-dasharray=\"3,2\"") != std::string::npos, unknown);
    EXPECT_EQ(svg.out.find(" 0x80    ?<") != std::string::npos, unknown) << svg.out;
  }
}

}  // namespace
