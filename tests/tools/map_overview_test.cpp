// The overview of the memory map's picture, read back from the SVG: the
// example with two overlapping sections (each labelled, the overlap's bounds
// on the axis) and 25 sections from 2 bytes to 64 MiB (each findable, widths
// that grow with the size, a 99 % loaded section that looks loaded).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/host_shell.h"
#include "tests/tools/tool_run.h"

namespace {

// The shipped example with its data section moved to 0x220, into "code".
std::string overlapping_example() {
  const char* src = std::getenv("SRC_DIR");
  std::string bytes = read_file(std::string(src ? src : ".") + "/examples/demo.out");
  EXPECT_EQ(bytes.substr(0x52, 4), std::string("\x00\xC0\x00\x00", 4));  // section 5, start
  bytes.replace(0x52, 4, std::string("\x20\x02\x00\x00", 4));
  return write_temp_file("overlap.out", bytes);
}

// The overview of the picture: per section its box's width, the share of
// the box that its hole shading paints, and whether its label is there.
struct OverviewBox {
  double width = 0, hole_paint = 0;
  bool labelled = false;
};
std::map<unsigned, OverviewBox> overview(const std::string& svg) {
  std::string part = svg.substr(svg.find("<g id=\"overview\">"));
  part = part.substr(0, part.find("<g id=\"axis\""));
  std::map<unsigned, OverviewBox> boxes;
  static const std::regex box(
      R"re(<g><title>(\d+) [^<]*</title>\n<rect x="[^"]*" y="[^"]*" width="([^"]*)"([^]*?)</g>)re");
  static const std::regex hole(
      R"re(width="([^"]*)" height="[^"]*" fill="(url\(#hole\)|#555555" fill-opacity="([^"]*))")re");
  for (std::sregex_iterator it(part.begin(), part.end(), box), end; it != end; ++it) {
    OverviewBox& b = boxes[std::stoul((*it)[1])];
    b.width = std::stod((*it)[2]);
    std::string rest = (*it)[3];
    for (std::sregex_iterator h(rest.begin(), rest.end(), hole); h != end; ++h)
      b.hole_paint += std::stod((*h)[1]) * ((*h)[3].matched ? std::stod((*h)[3]) : 1.0);
  }
  for (auto& [n, b] : boxes) {
    std::string label = "text-anchor=\"middle\">" + std::to_string(n);
    for (size_t at = part.find(label); at != std::string::npos; at = part.find(label, at + 1))
      b.labelled |= part[at + label.size()] == '<' || part[at + label.size()] == ' ';
  }
  return boxes;
}

// Overlapping sections: each labelled, the overlap's bounds on the axis.
TEST(MapSvg, OverlappingSectionsAreLabelledAndBounded) {
  std::string svg = make_temp_dir() + "/o.svg";
  ToolResult r = aoutdump({"--map=svg", "-o", svg, overlapping_example()});
  ASSERT_EQ(r.rc, 0) << r.err;
  std::string text = read_file(svg);
  std::map<unsigned, OverviewBox> boxes = overview(text);
  ASSERT_EQ(boxes.size(), 5u);
  for (auto& [n, b] : boxes) EXPECT_TRUE(b.labelled) << n;
  for (const char* a : {">0x00000200<", ">0x00000220<", ">0x0000022B<", ">0x000002B5<"})
    EXPECT_NE(text.find(a), std::string::npos) << a;
  EXPECT_NE(text.find("0x17E in sections"), std::string::npos);
}

// 25 sections from 2 bytes to 64 MiB: each one findable, widths that grow
// with the size and let a reader judge it, and a section 99 % loaded
// through 400 small holes that looks loaded, not half hatched.
TEST(MapSvg, ManySectionsOfEverySize) {
  AoutBuilder b;
  uint32_t at = 0x1000;
  std::vector<uint32_t> sizes;
  for (int i = 0; i < 25; ++i) {
    uint32_t size = static_cast<uint32_t>(std::llround(std::pow(2.0, 1 + 25.0 * i / 24)));
    sizes.push_back(size);
    std::string name = "s";
    name += std::to_string(i);
    b.section(name, at, size);
    if (i == 17) {
      for (uint32_t h = 0; h < 400; ++h) b.hole(at + 16 + h * (size / 400), at + 26 + h * (size / 400));
    } else if (i == 24) {
      b.kind(121).stored("");
    } else if (size > 0x10000) {
      b.hole(at + 16, at + size);
    }
    at += size + (i % 3 == 0 ? 0x100 : 0);
  }
  std::string svg = make_temp_dir() + "/many.svg";
  ToolResult r = aoutdump({"--map=svg", "-o", svg, b.build().write_temp("m25.out")});
  ASSERT_EQ(r.rc, 0) << r.err;
  std::map<unsigned, OverviewBox> boxes = overview(read_file(svg));
  ASSERT_EQ(boxes.size(), 25u);
  for (unsigned n = 2; n <= 26; ++n) {
    EXPECT_TRUE(boxes[n].labelled) << n;
    if (n > 2) {
      EXPECT_GT(boxes[n].width, boxes[n - 1].width) << n;
    }
  }
  EXPECT_GT(boxes[26].width, 8 * boxes[2].width);
  const OverviewBox& holey = boxes[19];
  EXPECT_GT(holey.hole_paint, 0);
  EXPECT_LT(holey.hole_paint, 0.03 * holey.width);
  EXPECT_EQ(WEXITSTATUS(host_system("xmllint --noout " + svg + " > /dev/null 2>&1")), 0);
}

}  // namespace
