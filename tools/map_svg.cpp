// The memory map drawn as an SVG picture: an overview of the whole address
// space and one bar per section.
//
// The overview lays the sections out left to right in address order.
// Sections that overlap form one group, drawn to a common linear scale; each
// group's width grows with the logarithm of its size, from a minimum width
// on, and the gaps between groups are break marks of a fixed width. So a
// 4-byte section beside a 4 GiB one stays visible, and so does a section at
// the top of the address space. The axis names the address at every group
// boundary. Each section's own bar below is linear over the section; holes
// and overlaps keep a minimum width, so one hole in a huge section still shows.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "support/format.h"
#include "tools/map.h"

using ull = unsigned long long;

namespace {

constexpr double kMargin = 16, kMinWidth = 1000;
constexpr double kOverTop = 72, kOverHeight = 36, kAxis = 70, kAxisRoom = 48;
constexpr double kGroupMin = 18, kGapWidth = 28;
constexpr double kRowHeight = 24, kLabelWidth = 160, kRightWidth = 250, kLegend = 44;
constexpr double kHoleMin = 1.5, kOverlapMin = 2;

const char* fill_of(MapKind k) {
  switch (k) {
    case MapKind::code: return "#4c78a8";
    case MapKind::data: return "#59a14f";
    case MapKind::zero: return "#bab0ac";
  }
  return "#bab0ac";
}

// Text for XML: markup characters escaped, and bytes that are not printable
// ASCII written as \xNN, so any section name gives well-formed UTF-8.
std::string xml(const std::string& s) {
  std::string o;
  for (unsigned char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      case '\'': o += "&apos;"; break;
      default:
        if (c < 0x20 || c >= 0x7F)
          o += format("\\x%02X", c);
        else
          o += static_cast<char>(c);
    }
  }
  return o;
}

std::string cut(const std::string& s, size_t n) { return s.size() <= n ? s : s.substr(0, n - 1) + "~"; }
std::string num(double v) { return format("%.2f", v); }
std::string addr(uint64_t a) { return format("0x%08llX", (ull)a); }

// A linear scale from an address stretch onto x coordinates.
struct Scale {
  uint64_t from = 0, to = 0;
  double x0 = 0, x1 = 0;
  double x(uint64_t a) const {
    if (to <= from) return x0;
    return x0 + (x1 - x0) * (static_cast<double>(a - from) / static_cast<double>(to - from));
  }
};

// Stretches turned into x intervals of at least min_w, merged where they
// meet, so a section with many holes draws at most one rectangle per pixel.
std::vector<std::pair<double, double>> pixels(const std::vector<MapSpan>& spans, const Scale& sc, double min_w) {
  std::vector<std::pair<double, double>> out;
  for (const MapSpan& s : spans) {
    double a = sc.x(s.start), b = sc.x(s.end);
    if (b - a < min_w) {
      double mid = (a + b) / 2;
      a = std::max(sc.x0, mid - min_w / 2);
      b = std::min(sc.x1, a + min_w);
      a = std::max(sc.x0, b - min_w);
    }
    if (!out.empty() && a <= out.back().second + 0.5)
      out.back().second = std::max(out.back().second, b);
    else
      out.emplace_back(a, b);
  }
  return out;
}

void rect(std::ostream& os, double x0, double y, double x1, double h, const std::string& attrs) {
  os << "<rect x=\"" << num(x0) << "\" y=\"" << num(y) << "\" width=\"" << num(std::max(0.0, x1 - x0))
     << "\" height=\"" << num(h) << "\" " << attrs << "/>\n";
}

struct Group {
  uint64_t start = 0, end = 0;
  std::vector<size_t> sections;
  double x0 = 0, x1 = 0;
};

}  // namespace

void map_svg(const MemoryMap& m, std::ostream& os) {
  MapTotals t;
  std::vector<MapRow> rows = map_rows(m, &t);

  // Groups of overlapping sections, in address order.
  std::vector<Group> groups;
  for (const MapRow& r : rows) {
    if (r.type != MapRow::section) continue;
    const MapSection& s = m.sections[r.sec];
    if (groups.empty() || s.start >= groups.back().end) {
      groups.push_back({s.start, s.end(), {r.sec}});
    } else {
      groups.back().end = std::max(groups.back().end, s.end());
      groups.back().sections.push_back(r.sec);
    }
  }
  size_t gaps = 0;
  for (size_t i = 1; i < groups.size(); ++i) gaps += groups[i].start > groups[i - 1].end;

  // Widths: a minimum per group, the rest shared by 1 + log2(1 + size).
  const double fixed = 2 * kMargin + kAxisRoom + gaps * kGapWidth + groups.size() * kGroupMin;
  const double width = std::max(kMinWidth, fixed);
  const double spare = width - fixed;
  double weights = 0;
  for (const Group& g : groups) weights += 1 + std::log2(1.0 + static_cast<double>(g.end - g.start));
  double x = kMargin;
  std::vector<std::pair<double, double>> gap_marks;
  for (size_t i = 0; i < groups.size(); ++i) {
    Group& g = groups[i];
    if (i > 0 && g.start > groups[i - 1].end) {
      gap_marks.emplace_back(x, x + kGapWidth);
      x += kGapWidth;
    }
    double w = kGroupMin + (weights > 0 ? spare * (1 + std::log2(1.0 + static_cast<double>(g.end - g.start))) / weights : 0);
    g.x0 = x;
    g.x1 = x + w;
    x += w;
  }

  const double rows_top = kOverTop + kOverHeight + kAxis;
  const double height = rows_top + m.sections.size() * kRowHeight + 8 + kLegend;
  const double bar_x0 = kMargin + kLabelWidth, bar_x1 = width - kMargin - kRightWidth;

  os << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << num(width) << "\" height=\""
     << num(height) << "\" viewBox=\"0 0 " << num(width) << " " << num(height) << "\" font-family=\"monospace\" "
     << "font-size=\"11\">\n"
     << "<defs>\n"
     << "<pattern id=\"hole\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
        "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#ffffff\"/>"
        "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#666666\" stroke-width=\"2\"/></pattern>\n"
     << "<pattern id=\"overlap\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\">"
        "<path d=\"M0,0 L6,6 M6,0 L0,6\" stroke=\"#e15759\" stroke-width=\"1.5\"/></pattern>\n"
     << "</defs>\n"
     << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  os << "<text x=\"" << num(kMargin) << "\" y=\"24\" font-size=\"15\" font-weight=\"bold\">Memory map of "
     << xml(m.file) << "</text>\n";
  std::string sub = format("%zu section%s, addresses and sizes in %s", m.sections.size(),
                           m.sections.size() == 1 ? "" : "s", m.unit.c_str()), sub2;
  if (!m.sections.empty())
    sub2 = format("span %s..%s: 0x%llX in sections, 0x%llX loaded, 0x%llX in holes, 0x%llX in gaps, %llu overlap%s",
                  addr(t.span.start).c_str(), addr(t.span.end - (t.span.size() ? 1 : 0)).c_str(), (ull)t.in_sections,
                  (ull)t.loaded, (ull)t.holes, (ull)t.gaps, (ull)t.overlaps, t.overlaps == 1 ? "" : "s");
  os << "<text x=\"" << num(kMargin) << "\" y=\"42\">" << xml(sub) << "</text>\n";
  os << "<text x=\"" << num(kMargin) << "\" y=\"58\">" << xml(sub2) << "</text>\n";

  // Overview: groups, holes, overlaps, break marks for the gaps.
  const double oy = kOverTop, oh = kOverHeight;
  auto scale_of = [&](const Group& g) { return Scale{g.start, g.end, g.x0, g.x1}; };
  std::vector<size_t> group_of(m.sections.size());
  for (size_t gi = 0; gi < groups.size(); ++gi)
    for (size_t i : groups[gi].sections) group_of[i] = gi;
  os << "<g id=\"overview\">\n";
  for (const Group& g : groups) {
    Scale sc = scale_of(g);
    for (size_t i : g.sections) {
      const MapSection& s = m.sections[i];
      auto px = pixels({{s.start, s.end()}}, sc, kOverlapMin);
      if (px.empty()) continue;
      os << "<g><title>" << xml(format("%u %s, %s: ", s.number, s.name.c_str(), s.kind.c_str())) << addr(s.start)
         << (s.size ? ".." + addr(s.end() - 1) : std::string()) << "</title>\n";
      rect(os, px[0].first, oy, px[0].second, oh, format("fill=\"%s\" stroke=\"#333333\" stroke-width=\"0.5\"", fill_of(s.draw)));
      for (auto [a, b] : pixels(map_holes(s), sc, kHoleMin)) rect(os, a, oy, b, oh, "fill=\"url(#hole)\"");
      os << "</g>\n";
    }
    // The number of a lone section when it fits, on a white ground that keeps it legible over hatching.
    std::string n = g.sections.size() == 1 ? format("%u", m.sections[g.sections[0]].number) : std::string();
    double tw = 7.0 * n.size();
    if (!n.empty() && g.x1 - g.x0 >= tw + 6) {
      double cx = (g.x0 + g.x1) / 2;
      rect(os, cx - tw / 2 - 2, oy + oh / 2 - 8, cx + tw / 2 + 2, 12, "fill=\"#ffffff\" fill-opacity=\"0.85\"");
      os << "<text x=\"" << num(cx) << "\" y=\"" << num(oy + oh / 2 + 2) << "\" text-anchor=\"middle\">" << n
         << "</text>\n";
    }
  }
  for (const MapRow& r : rows) {
    if (r.type != MapRow::overlap) continue;
    for (auto [a, b] : pixels({r.span}, scale_of(groups[group_of[r.sec]]), kOverlapMin))
      rect(os, a, oy - 3, b, oh + 6, "fill=\"url(#overlap)\" stroke=\"#e15759\" stroke-width=\"1.5\"");
  }
  for (auto [a, b] : gap_marks) {
    double my = oy + oh / 2, q = (b - a) / 4;
    os << "<polyline points=\"" << num(a) << "," << num(my) << " " << num(a + q) << "," << num(my - 6) << " "
       << num(a + 3 * q) << "," << num(my + 6) << " " << num(b) << "," << num(my)
       << "\" fill=\"none\" stroke=\"#999999\" stroke-width=\"1.5\"/>\n";
  }
  os << "</g>\n";

  // Axis: a tick and the address at every group boundary.
  const double ay = oy + oh + 4;
  os << "<g id=\"axis\" font-size=\"10\">\n";
  if (!groups.empty())
    os << "<line x1=\"" << num(groups.front().x0) << "\" y1=\"" << num(ay) << "\" x2=\"" << num(groups.back().x1)
       << "\" y2=\"" << num(ay) << "\" stroke=\"#333333\"/>\n";
  auto tick = [&](double tx, uint64_t a) {
    os << "<line x1=\"" << num(tx) << "\" y1=\"" << num(ay) << "\" x2=\"" << num(tx) << "\" y2=\"" << num(ay + 4)
       << "\" stroke=\"#333333\"/>\n"
       << "<text x=\"" << num(tx) << "\" y=\"" << num(ay + 12) << "\" transform=\"rotate(40 " << num(tx) << " "
       << num(ay + 12) << ")\">" << addr(a) << "</text>\n";
  };
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i == 0 || groups[i].start > groups[i - 1].end) tick(groups[i].x0, groups[i].start);
    bool last = i + 1 == groups.size() || groups[i + 1].start > groups[i].end;
    if (last && groups[i].end > groups[i].start) tick(groups[i].x1, groups[i].end - 1);
  }
  os << "</g>\n";

  // The overlaps each section takes part in.
  std::vector<std::vector<MapSpan>> overlaps(m.sections.size());
  for (const MapRow& r : rows)
    if (r.type == MapRow::overlap) {
      overlaps[r.sec].push_back(r.span);
      overlaps[r.other].push_back(r.span);
    }

  // One row per section, in address order: name, bar, stretch and use.
  os << "<g id=\"sections\">\n";
  double y = rows_top;
  for (const MapRow& r : rows) {
    if (r.type != MapRow::section) continue;
    const MapSection& s = m.sections[r.sec];
    const double by = y + 4, bh = kRowHeight - 8, ty = y + kRowHeight / 2 + 4;
    Scale sc{s.start, s.end(), bar_x0, bar_x1};
    uint64_t loaded = 0;
    for (const MapSpan& p : s.loaded) loaded += p.size();
    os << "<g><title>" << xml(format("%u %s, %s", s.number, s.name.c_str(), s.kind.c_str())) << "</title>\n";
    os << "<text x=\"" << num(kMargin) << "\" y=\"" << num(ty) << "\">"
       << xml(cut(format("%u %s", s.number, s.name.c_str()), 22)) << "</text>\n";
    rect(os, bar_x0, by, bar_x1, bh, format("fill=\"%s\" stroke=\"#333333\" stroke-width=\"0.5\"", fill_of(s.draw)));
    if (s.size > 0)
      for (auto [a, b] : pixels(map_holes(s), sc, kHoleMin)) rect(os, a, by, b, bh, "fill=\"url(#hole)\"");
    for (const MapSpan& o : overlaps[r.sec])
      for (auto [a, b] : pixels({o}, sc, kOverlapMin))
        rect(os, a, by - 2, b, bh + 4, "fill=\"url(#overlap)\" stroke=\"#e15759\" stroke-width=\"1.5\"");
    std::string right = s.size ? format("%s..%s %3llu%%", addr(s.start).c_str(), addr(s.end() - 1).c_str(),
                                        (ull)(loaded * 100 / s.size))
                               : addr(s.start) + " empty";
    os << "<text x=\"" << num(bar_x1 + 8) << "\" y=\"" << num(ty) << "\">" << xml(right) << "</text>\n</g>\n";
    y += kRowHeight;
  }
  os << "</g>\n";

  // Legend.
  const double ly = y + 8 + 12;
  struct Key {
    const char* fill;
    const char* text;
  };
  const Key keys[] = {{fill_of(MapKind::code), "code"},
                      {fill_of(MapKind::data), "data"},
                      {fill_of(MapKind::zero), "nothing loaded"},
                      {"url(#hole)", "hole"},
                      {"url(#overlap)", "overlap"}};
  os << "<g id=\"legend\">\n";
  double lx = kMargin;
  for (const Key& k : keys) {
    rect(os, lx, ly - 9, lx + 14, 10, format("fill=\"%s\" stroke=\"#333333\" stroke-width=\"0.5\"", k.fill));
    os << "<text x=\"" << num(lx + 18) << "\" y=\"" << num(ly) << "\">" << k.text << "</text>\n";
    lx += 18 + 7.0 * std::string(k.text).size() + 16;
  }
  os << "<text x=\"" << num(kMargin) << "\" y=\"" << num(ly + 18) << "\" fill=\"#555555\">"
     << "Overview: widths grow with the logarithm of the size, gaps are not to scale. Bars: linear in each section."
     << "</text>\n</g>\n</svg>\n";
}
