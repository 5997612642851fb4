// The memory map of aoutdump --map and ieeedump --map: the text of small
// fixtures pinned (address order, holes, gaps, overlaps, a section at the
// top of the address space, an empty one), one rule for a section's kind in
// both maps, totals that count shared addresses once, the SVG picture parsed
// as XML and rendered by rsvg-convert to a PNG of the size the picture
// declares, from a two-byte image to one that spans 4 GiB, and the option
// errors. The picture's overview: map_overview_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <utility>

#include "tests/support/host_shell.h"
#include "tests/tools/tool_run.h"

namespace {

// Sections out of address order; "code" has a hole and overlaps "data";
// "bss" loads nothing; "empty" has no size; "top" ends at 0xFFFFFFFF with a
// hole below its last byte.
AoutBuilder mixed() {
  AoutBuilder b;
  b.section("top", 0xFFFFFFF0, 0x10).hole(0xFFFFFFF8, 0xFFFFFFFF);
  b.section("code", 0x100, 0x40).hole(0x110, 0x120).kind(0x78);
  b.section("boot", 0, 0x10).kind(0x78);
  b.section("data", 0x130, 0x20);
  b.section("bss", 0x1000, 0x100).hole(0x1000, 0x1100);
  b.section("empty", 0x2000, 0);
  return b;
}

const char* const kMixedText =
    "Memory map of %s: 6 sections, addresses and sizes in bytes\n"
    "start       end         size        loaded      used  # loaded . hole + both              section\n"
    "0x00000000  0x0000000F  0x10        0x10        100%  [################################]  4 \"boot\" code (type 1, "
    "kind 0x78)\n"
    "0x00000010  0x000000FF  0xF0        gap\n"
    "0x00000100  0x0000013F  0x40        0x30         75%  [########........################]  3 \"code\" code (type 1, "
    "kind 0x78)\n"
    "0x00000110  0x0000011F  0x10          hole\n"
    "0x00000130  0x0000014F  0x20        0x20        100%  [################################]  5 \"data\" data (type 2, "
    "kind 0x00)\n"
    "0x00000130  0x0000013F  0x10        !! overlap: 5 \"data\" and 3 \"code\"\n"
    "0x00000150  0x00000FFF  0xEB0       gap\n"
    "0x00001000  0x000010FF  0x100       0x0           0%  [................................]  6 \"bss\" uninitialised "
    "(type 2, kind 0x00)\n"
    "0x00001000  0x000010FF  0x100         hole\n"
    "0x00001100  0x00001FFF  0xF00       gap\n"
    "0x00002000  -           0x0         0x0            -  [                                ]  7 \"empty\" "
    "uninitialised (type 2, kind 0x00)\n"
    "0x00002000  0xFFFFFFEF  0xFFFFDFF0  gap\n"
    "0xFFFFFFF0  0xFFFFFFFF  0x10        0x9          56%  [################..............##]  2 \"top\" data (type 2, "
    "kind 0x00)\n"
    "0xFFFFFFF8  0xFFFFFFFE  0x7           hole\n"
    "Span 0x00000000..0xFFFFFFFF, 0x100000000 (4.0 GiB): 0x170 in sections, 0x59 loaded, 0x117 in holes, "
    "0xFFFFFE90 in gaps, 1 overlap over 0x10\n";

std::string format_size(uint32_t w, uint32_t h) {
  return "width=\"" + std::to_string(w) + ".00\" height=\"" + std::to_string(h) + ".00\"";
}

// The pinned text with the fixture's path for its "%s".
std::string with_path(std::string text, const std::string& path) { return text.replace(text.find("%s"), 2, path); }

TEST(MapText, LoadFilePinned) {
  std::string path = mixed().build().write_temp("mixed.out");
  ToolResult r = aoutdump({"--map", path});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, with_path(kMixedText, path));
  EXPECT_EQ(r.err, "");
  ToolResult t = aoutdump({"--map=text", path});
  EXPECT_EQ(t.out, r.out);
}

TEST(MapText, ModuleInMausWithTheSectionLetters) {
  AoutBuilder b;
  b.section("code", 0x200, 0x20).hole(0x208, 0x210).kind(0x78);
  b.section("tab", 0x1000, 4);
  b.section("bss", 0xC000, 0x10).hole(0xC000, 0xC010);
  std::string module = absform_module(b.build());
  ASSERT_FALSE(module.empty());
  std::string path = write_temp_file("m.ieee", module);
  ToolResult r = ieeedump({"--map", path});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(
      r.out,
      with_path("Memory map of %s: 3 sections, addresses and sizes in MAUs of 8 bits\n"
                "start       end         size        loaded      used  # loaded . hole + both              section\n"
                "0x00000200  0x0000021F  0x20        0x18         75%  [########........################]  1 \"code\" "
                "code (ASP)\n"
                "0x00000208  0x0000020F  0x8           hole\n"
                "0x00000220  0x00000FFF  0xDE0       gap\n"
                "0x00001000  0x00001003  0x4         0x4         100%  [################################]  2 \"tab\" "
                "data (ASR)\n"
                "0x00001004  0x0000BFFF  0xAFFC      gap\n"
                "0x0000C000  0x0000C00F  0x10        0x0           0%  [................................]  3 \"bss\" "
                "uninitialised (ASD)\n"
                "0x0000C000  0x0000C00F  0x10          hole\n"
                "Span 0x00000200..0x0000C00F, 0xBE10 (47.5 Ki MAUs): 0x34 in sections, 0x1C loaded, 0x18 in holes, "
                "0xBDDC in gaps, no overlap\n",
                path));
}

// Width and height from a PNG's IHDR chunk; {0, 0} when the bytes are no PNG.
std::pair<uint32_t, uint32_t> png_size(const std::string& b) {
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return {0, 0};
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

// A command of the machine's shell (the Linux one beneath Wine, too).
int shell(const std::string& command) {
  int rc = host_system(command + " > /dev/null 2>&1");
  return rc == -1 ? -1 : WEXITSTATUS(rc);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The picture of each fixture is well-formed XML, and rsvg-convert renders
// it to a PNG of the size it declares: 1000 pixels wide unless the sections
// need more room, and as high as its rows.
TEST(MapSvg, ParsesAndRendersAtTheDeclaredSize) {
  struct Case {
    const char* what;
    std::function<std::string()> file;  // path of the load file
    uint32_t width, height;
    std::vector<std::string> shows;  // texts the picture holds
  };
  const char* src = std::getenv("SRC_DIR");
  ASSERT_NE(src, nullptr);
  const Case cases[] = {
      {"two bytes",
       [] {
         AoutBuilder b;
         b.section("b", 0x40, 2).stored("01 02");
         return b.build().write_temp("two.out");
       },
       1000,
       264,
       {">0x00000040<", ">0x00000041<"}},
      {"the example",
       [&] { return std::string(src) + "/examples/demo.out"; },
       1000,
       360,
       // Each section's bar in the colour of its kind: code, data, data without contents.
       {"url(#hole)", ">3 code<",
        "3 code</text>\n<rect x=\"176.00\" y=\"210.00\" width=\"528.00\" height=\"14.00\" fill=\"#4c78a8\"",
        "5 data</text>\n<rect x=\"176.00\" y=\"234.00\" width=\"528.00\" height=\"14.00\" fill=\"#59a14f\"",
        "6 bss</text>\n<rect x=\"176.00\" y=\"258.00\" width=\"528.00\" height=\"14.00\" fill=\"#bab0ac\"",
        "kind 0x78): 0x00000200..0x000002B5</title>\n<rect x=\"240.67\" y=\"66.00\" width=\"225.28\" "
        "height=\"40.00\" fill=\"#4c78a8\""}},
      {"4 GiB with a huge unloaded section, a one-byte hole and an overlap",
       [] {
         AoutBuilder b;
         b.section("low", 0, 4);
         b.section("huge", 0x10000000, 0x80000000).kind(121).stored("");
         b.section("over", 0x20000000, 0x100);
         b.section("top", 0xFFFFFFF0, 0x10).hole(0xFFFFFFF2, 0xFFFFFFF3);
         return b.build().write_temp("wide.out");
       },
       1000,
       356,
       {">0x00000000<", ">0xFFFFFFFF<", "fill=\"url(#overlap)\" stroke", "url(#hole)"}},
      {"60 sections",
       [] {
         AoutBuilder b;
         for (int i = 0; i < 60; ++i) {
           std::string name = "s";  // appended: g++ 12 warns falsely (-Wrestrict) about "s" + to_string
           name += std::to_string(i);
           b.section(name, 0x1000 * i, 0x10);
         }
         return b.build().write_temp("many.out");
       },
       3064,
       1680,
       {">60 s58<", ">0x0003B00F<"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = make_temp_dir(), svg = dir + "/map.svg", png = dir + "/map.png";
    ToolResult r = aoutdump({"--map=svg", "-o", svg, c.file()});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::string text = read_file(svg);
    for (const std::string& s : c.shows) EXPECT_NE(text.find(s), std::string::npos) << s;
    EXPECT_NE(text.find(format_size(c.width, c.height)), std::string::npos);
    EXPECT_EQ(shell("xmllint --noout " + svg), 0);
    ASSERT_EQ(shell("rsvg-convert -o " + png + " " + svg), 0);
    EXPECT_EQ(png_size(read_file(png)), std::make_pair(c.width, c.height));
  }
}

// ieeedump draws a module the same way, to the standard output without -o.
TEST(MapSvg, ModuleToStandardOutput) {
  AoutBuilder b;
  b.section("code", 0x200, 0x20).hole(0x208, 0x210).kind(0x78);
  std::string module = absform_module(b.build());
  ASSERT_FALSE(module.empty());
  ToolResult r = ieeedump({"--map=svg", write_temp_file("m.ieee", module)});
  ASSERT_EQ(r.rc, 0) << r.err;
  std::string svg = write_temp_file("m.svg", r.out);
  EXPECT_EQ(shell("xmllint --noout " + svg), 0);
  EXPECT_NE(r.out.find("MAUs of 8 bits"), std::string::npos);
  EXPECT_EQ(count(r.out, "url(#hole)"), 3u);  // overview, bar, legend
}

// Names are any bytes in a load file; in the picture they become text that
// XML takes.
TEST(MapSvg, AnyNameIsWellFormed) {
  AoutBuilder b;
  b.section(std::string("<&\"'\x01\xC3>"), 0, 2);
  std::string dir = make_temp_dir();
  ToolResult r = aoutdump({"--map=svg", "-o", dir + "/n.svg", b.build().write_temp("n.out")});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(shell("xmllint --noout " + dir + "/n.svg"), 0);
  EXPECT_NE(read_file(dir + "/n.svg").find("&lt;&amp;&quot;&apos;\\x01\\xC3&gt;"), std::string::npos);
}

// The kind word of each section ("code", "data", ...) in a text map, by name.
std::map<std::string, std::string> kinds(const std::string& map) {
  std::map<std::string, std::string> k;
  static const std::regex row(R"re(\d+ "([^"]*)" (\w+) \()re");
  for (std::sregex_iterator it(map.begin(), map.end(), row), end; it != end; ++it) k[(*it)[1]] = (*it)[2];
  return k;
}

// A section's kind is the section type absform writes for it: both maps say
// the same of every section, whatever records set the type.
TEST(MapKind, LoadFileAndModuleAgree) {
  struct Case {
    const char* what;
    std::function<void(AoutBuilder&)> build;
    std::map<std::string, std::string> want;
  };
  const Case cases[] = {
      {"section types from class-1 and class-92 records",
       [](AoutBuilder& b) {
         b.section("vec", 0, 4).kind(121).symbol({.cls = 92, .desc = 1, .section = "vec"});
         b.section("code", 0x100, 4).kind(0x78);
         b.section("tab", 0x200, 4);
         b.section("bss", 0x300, 4).hole(0x300, 0x304);
         b.section("zero", 0x400, 4).kind(0x78).symbol({.cls = 92, .desc = 3, .section = "zero"});
         b.section("data", 0x500, 4).kind(0x78).symbol({.cls = 92, .desc = 2, .section = "data"});
         b.section("odd", 0x600, 4).symbol({.cls = 92, .desc = 0xFFFF, .section = "odd"});
         b.section("nought", 0x700, 4).symbol({.cls = 92, .desc = 0, .section = "nought"});  // type 0 wins over data
       },
       {{"vec", "code"},
        {"code", "code"},
        {"tab", "data"},
        {"bss", "uninitialised"},
        {"zero", "uninitialised"},
        {"data", "data"},
        {"odd", "code"},
        {"nought", "code"}}},
      {"no class-1 record: every section is code",
       [](AoutBuilder& b) {
         b.section("tab", 0x200, 4).own_record({.cls = 0, .name = "tab"});
         b.section("bss", 0x300, 4).hole(0x300, 0x304).own_record({.cls = 0, .name = "bss"});
       },
       {{"tab", "code"}, {"bss", "code"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AoutBuilder b;
    c.build(b);
    AoutFile f = b.build();
    std::string module = absform_module(f);
    ASSERT_FALSE(module.empty());
    ToolResult a = aoutdump({"--map", f.write_temp("k.out")});
    ToolResult i = ieeedump({"--map", write_temp_file("k.ieee", module)});
    ASSERT_EQ(a.rc, 0) << a.err;
    ASSERT_EQ(i.rc, 0) << i.err;
    EXPECT_EQ(kinds(a.out), c.want);
    EXPECT_EQ(kinds(i.out), c.want);
  }
}

// The shipped example with its data section moved to 0x220, into "code".
std::string overlapping_example() {
  const char* src = std::getenv("SRC_DIR");
  std::string bytes = read_file(std::string(src ? src : ".") + "/examples/demo.out");
  EXPECT_EQ(bytes.substr(0x52, 4), std::string("\x00\xC0\x00\x00", 4));  // section 5, start
  bytes.replace(0x52, 4, std::string("\x20\x02\x00\x00", 4));
  return write_temp_file("overlap.out", bytes);
}

// An address is counted once however many sections hold it: the span is
// what lies in sections plus the gaps, and that is loaded plus holes.
TEST(MapText, OverlapCountedOnce) {
  std::string path = overlapping_example();
  ToolResult r = aoutdump({"--map", path});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("0x00000220  0x0000022B  0xC         !! overlap: 5 \"data\" and 3 \"code\"\n"
                       "0x000002B6  0x0000C0FF  0xBE4A      gap\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nSpan 0x00000000..0x0001001F, 0x10020 (64.0 KiB): 0x17E in sections, 0x14E loaded, "
                       "0x30 in holes, 0xFEA2 in gaps, 1 overlap over 0xC\n"),
            std::string::npos)
      << r.out;
}

TEST(MapOptions, ErrorsAndDamagedFiles) {
  std::string load = mixed().build().write_temp("mixed.out");
  std::string module = write_temp_file("m.ieee", absform_module(mixed().build()));
  std::string cut_load = write_temp_file("cut.out", read_file(load).substr(0, 30));
  std::string cut_module = write_temp_file("cut.ieee", read_file(module).substr(0, 40));
  AoutBuilder wide;  // loaded bytes from 0 to just over 1 GiB
  wide.section("low", 0, 1).section("high", 0x40000000, 1);
  std::string wide_module = write_temp_file("wide.ieee", absform_module(wide.build()));
  struct Case {
    ToolMain tool;
    std::vector<std::string> args;
    const char* err;  // the message line
  };
  const Case cases[] = {
      {aoutdump_main, {"--map=pdf", load}, "aoutdump: unknown option --map=pdf (--map, --map=text or --map=svg)\n"},
      {ieeedump_main, {"--mapx", module}, "ieeedump: unknown option --mapx (--map, --map=text or --map=svg)\n"},
      {aoutdump_main, {"-o", "x.svg", load}, "aoutdump: -o names the file of the map: it goes with --map\n"},
      {aoutdump_main, {"--map", "-o"}, "aoutdump: -o needs a file name\n"},
      {aoutdump_main, {"--map", "-o", "", load}, "aoutdump: -o needs a file name\n"},
      {ieeedump_main, {"--map", "-o", "", module}, "ieeedump: -o needs a file name\n"},
      {ieeedump_main, {"--image", "-o", "", module}, "ieeedump: -o needs a file name\n"},
      {aoutdump_main, {"--check", "--map", load}, "aoutdump: --check and --map go one at a time\n"},
      {ieeedump_main,
       {"--map", "--summary", module},
       "ieeedump: --map goes alone: not with --check, --summary or --image\n"},
      {aoutdump_main, {"--map", cut_load}, "damaged load file: offset 0x"},
      {ieeedump_main, {"--map=svg", cut_module}, "damaged module: offset 0x"},
      {ieeedump_main,
       {"--image=bin", wide_module},
       "ieeedump: image: the binary image would span 0x40000001 bytes (0x0..0x40000000); --image=hex writes "
       "no gaps\n"},
      {aoutdump_main,
       {"--map", "-o", "/nonexistent/dir/m.txt", load},
       "aoutdump: cannot create /nonexistent/dir/m.txt: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ToolResult r = run_tool(c.tool, "tool", c.args);
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
