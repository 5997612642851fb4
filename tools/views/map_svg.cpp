// The memory map drawn as an SVG picture: a title with the totals, the
// overview of the whole address space (map_overview.cpp), then one bar per
// section in address order, linear over the section, which is also the key
// to the numbers of the overview, and a legend.
#include "tools/views/map_svg.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>

#include "support/format.h"
#include "tools/dump_text/dtext.h"
#include "tools/views/map_draw.h"
#include "tools/views/map_overview.h"

using ull = unsigned long long;

using namespace mapsvg;

namespace {

// The title's baselines at 24, 42 and 58 must stay above kTitle, where the overview starts.
// kLegend must hold what legend() draws: its last baseline lies 52 below the rows, which leaves 6
// of the 58.
constexpr double kTitle = 66, kRowHeight = 24, kLabelWidth = 160, kRightWidth = 280, kLegend = 58;

// At most n bytes, the last of them "~" when something was dropped: with n = 22, a text of 30
// keeps its first 21. n must be at least 1, as n - 1 is unsigned.
std::string cut(const std::string& s, size_t n) { return s.size() <= n ? s : s.substr(0, n - 1) + "~"; }

// The ids are referred to as url(#hole) and url(#overlap) by the boxes, bars and legend, so a
// renamed pattern loses its fill everywhere. The overlap pattern has no background, which lets the
// section's colour show between the crosses.
void defs(std::ostream& os) {
  os << "<defs>\n"
     << "<pattern id=\"hole\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
        "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#ffffff\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#666666\" stroke-width=\"2\"/></pattern>\n"
     << "<pattern id=\"overlap\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
        "<path d=\"M0,0 L6,6 M6,0 L0,6\" stroke=\"#e15759\" stroke-width=\"1.5\"/></pattern>\n"
     << "</defs>\n";
}

// One row per section, in address order: number and name, bar, stretch,
// size and use. The y below the last row.
double section_rows(std::ostream& os, const MemoryMap& m, const std::vector<MapRow>& rows, double top, double width) {
  // Gathered before any bar is drawn, because an overlap belongs to two sections and must appear
  // on the bars of both.
  std::vector<std::vector<MapSpan>> overlaps(m.sections.size());
  for (const MapRow& r : rows)
    if (r.type == MapRow::overlap) {
      overlaps[r.sec].push_back(r.span);
      overlaps[r.other].push_back(r.span);
    }
  // The bars get what the two text columns leave, so they widen with a wide overview.
  const double bar_x0 = kMargin + kLabelWidth, bar_x1 = width - kMargin - kRightWidth;
  os << "<g id=\"sections\">\n";
  double y = top;
  for (const MapRow& r : rows) {
    if (r.type != MapRow::section) continue;
    const MapSection& s = m.sections[r.sec];
    // Within a row of 24 the bar covers y + 4 to y + 18, and an overlap mark y + 2 to y + 20, so
    // marks of neighbouring rows never touch.
    const double by = y + 4, bh = kRowHeight - 10, ty = y + kRowHeight / 2 + 3;
    Scale sc{s.start, s.end(), bar_x0, bar_x1};
    uint64_t loaded = 0;
    for (const MapSpan& p : s.loaded) loaded += p.size();
    os << "<g><title>" << xml(format("%u %s, %s", s.number, s.name.c_str(), s.kind.c_str())) << "</title>\n";
    os << "<text x=\"" << num(kMargin) << "\" y=\"" << num(ty) << "\">"
       << xml(cut(format("%u %s", s.number, s.name.c_str()), 22)) << "</text>\n";
    rect(os, bar_x0, by, bar_x1, bh, box_attrs(s));
    draw_holes(os, s, bar_x0, bar_x1, by, bh);
    for (const MapSpan& o : overlaps[r.sec]) {
      // On a large section a short overlap would scale to almost nothing; the minimum width keeps
      // it visible.
      double a = sc.x(o.start), b = std::max(sc.x(o.end), a + kOverlapMin);
      rect(os, a, by - 2, b, bh + 4, "fill=\"url(#overlap)\" stroke=\"#e15759\" stroke-width=\"1.5\"");
    }
    std::string right = dtext_range(s.start, s.end(), 8);
    // The percentage rounds down: 0x200 loaded bytes of 0x300 give 51200 / 768, shown as 66%.
    // Testing s.size first avoids a division by zero; an empty section shows its range alone.
    if (s.size && s.known) right += format(" 0x%llX %3llu%%", (ull)s.size, (ull)(loaded * 100 / s.size));
    // The padding puts "?" in the column of the percent sign.
    if (s.size && !s.known) right += format(" 0x%llX    ?", (ull)s.size);
    os << "<text x=\"" << num(bar_x1 + 8) << "\" y=\"" << num(ty) << "\">" << xml(right) << "</text>\n</g>\n";
    y += kRowHeight;
  }
  os << "</g>\n";
  return y;
}

void legend(std::ostream& os, double y) {
  struct Key {
    const char* fill;
    const char* text;
    double opacity = 1;
  };
  const Key keys[] = {{fill_of(MapKind::code), "code"},
                      {fill_of(MapKind::data), "data"},
                      {fill_of(MapKind::zero), "data without contents"},
                      {"url(#hole)", "hole"},
                      {"#555555", "partly hole (darker: more)", 0.4},
                      {"url(#overlap)", "overlap"}};
  const double ly = y + 20;
  os << "<g id=\"legend\">\n";
  double lx = kMargin;
  for (const Key& k : keys) {
    rect(os, lx, ly - 9, lx + 14, 10,
         format("fill=\"%s\" fill-opacity=\"%.1f\" stroke=\"#333333\" stroke-width=\"0.5\"", k.fill, k.opacity));
    os << "<text x=\"" << num(lx + 18) << "\" y=\"" << num(ly) << "\">" << k.text << "</text>\n";
    // Swatch and space, the text's estimated width, then the gap to the next key; this relies on
    // the monospace font set on the svg element.
    lx += 18 + kCharWidth * std::string(k.text).size() + 16;
  }
  os << "<text x=\"" << num(kMargin) << "\" y=\"" << num(ly + 18) << "\" fill=\"#555555\">"
     << "Overview: width grows with the fourth root of the size (16 times the size, twice the width); gaps are "
        "not to scale."
     << "</text>\n<text x=\"" << num(kMargin) << "\" y=\"" << num(ly + 32) << "\" fill=\"#555555\">"
     << "Bars: linear over each section. Numbers name the sections of the rows; a mark below a box shows "
        "where holes lie."
     << "</text>\n</g>\n";
}

}  // namespace

// The body is drawn into a buffer first, since the svg element states a width and height known
// only afterwards: the overview settles the width and where the rows start, the rows settle where
// the legend goes.
void map_svg(const MemoryMap& m, std::ostream& os) {
  MapTotals t;
  std::vector<MapRow> rows = map_rows(m, &t);
  std::ostringstream body;
  Overview over = draw_overview(body, m, rows, kTitle, kMinWidth);
  const double width = over.width;
  double y = section_rows(body, m, rows, over.bottom, width);
  legend(body, y);
  const double height = y + kLegend;

  os << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << num(width) << "\" height=\""
     << num(height) << "\" viewBox=\"0 0 " << num(width) << " " << num(height) << "\" font-family=\"monospace\" "
     << "font-size=\"11\">\n";
  defs(os);
  // SVG paints in document order, so the background has to precede the title and the body.
  os << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  os << "<text x=\"" << num(kMargin) << "\" y=\"24\" font-size=\"15\" font-weight=\"bold\">Memory map of "
     << xml(m.file) << "</text>\n";
  std::string sub = format("%zu section%s, addresses and sizes in %s", m.sections.size(),
                           m.sections.size() == 1 ? "" : "s", m.unit.c_str());
  os << "<text x=\"" << num(kMargin) << "\" y=\"42\">" << xml(sub) << "</text>\n";
  if (!m.sections.empty())
    os << "<text x=\"" << num(kMargin) << "\" y=\"58\">span " << xml(map_totals_text(t, m.unit)) << "</text>\n";
  os << body.str() << "</svg>\n";
}
