// The overview of the memory map's picture: the whole address space on one
// line. Sections that overlap form a group drawn to one linear scale, each
// section in a lane of its own so none hides another. A group's width grows
// with the fourth root of its size (sixteen times the size, twice the width)
// from a small minimum, so that a reader can judge sizes from 2 bytes to
// gigabytes side by side; gaps between groups are break marks of one width.
// Every section carries its number and, where it fits, its name; a number
// that does not fit in its box stands above it with a leader line, and the
// rows below the overview are the key. The axis names every section boundary.
#include "tools/views/map_overview.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "support/format.h"
#include "tools/dump_text/dtext.h"
#include "tools/views/map_draw.h"

namespace mapsvg {
namespace {

constexpr double kGroupMin = 10, kGapWidth = 16, kSpareEach = 24, kAxisRoom = 48;
constexpr double kHeight = 40, kTier = 14, kAxis = 72, kAxisPitch = 13, kBoxMin = 2;

struct Group {
  uint64_t start = 0, end = 0;
  std::vector<size_t> sections;
  size_t lanes = 1;
  double x0 = 0, x1 = 0;
  Scale scale() const { return Scale{start, end, x0, x1}; }
};

struct Box {
  size_t sec = 0, group = 0, lane = 0;
  double x0 = 0, x1 = 0;
  std::string inside;  // the label in the box, or "" when it stands above
  size_t tier = 0;     // of the label above the box
};

std::vector<Group> groups_of(const MemoryMap& m, const std::vector<MapRow>& rows) {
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
  return groups;
}

// Widths: a minimum per group, and a share of the rest by the fourth root
// of the size. The picture grows with the number of groups, so that the
// shares never vanish.
double lay_out(std::vector<Group>& groups, double min_width) {
  size_t gaps = 0;
  for (size_t i = 1; i < groups.size(); ++i) gaps += groups[i].start > groups[i - 1].end;
  const double fixed = 2 * kMargin + kAxisRoom + gaps * kGapWidth + groups.size() * kGroupMin;
  const double spare = std::max(min_width - fixed, kSpareEach * groups.size());
  double weights = 0;
  for (const Group& g : groups) weights += std::pow(static_cast<double>(g.end - g.start), 0.25);
  double x = kMargin;
  for (size_t i = 0; i < groups.size(); ++i) {
    Group& g = groups[i];
    if (i > 0 && g.start > groups[i - 1].end) x += kGapWidth;
    double share = weights > 0 ? std::pow(static_cast<double>(g.end - g.start), 0.25) / weights : 1.0 / groups.size();
    g.x0 = x;
    g.x1 = x + kGroupMin + spare * share;
    x = g.x1;
  }
  return fixed + spare;
}

// Each section of a group in the first lane free at its start.
void assign_lanes(const MemoryMap& m, Group& g, std::vector<Box>& boxes, size_t gi) {
  std::vector<uint64_t> lane_end;
  for (size_t i : g.sections) {
    const MapSection& s = m.sections[i];
    size_t lane = 0;
    while (lane < lane_end.size() && lane_end[lane] > s.start) ++lane;
    if (lane == lane_end.size()) lane_end.push_back(0);
    lane_end[lane] = std::max(s.end(), s.start + 1);
    Scale sc = g.scale();
    double a = sc.x(s.start), b = sc.x(s.end());
    if (b - a < kBoxMin) {  // tiny beside its group: a sliver that still shows
      a = std::max(g.x0, std::min((a + b - kBoxMin) / 2, g.x1 - kBoxMin));
      b = a + kBoxMin;
    }
    boxes.push_back({i, gi, lane, a, b, "", 0});
  }
  g.lanes = std::max<size_t>(1, lane_end.size());
}

// The label in the box: number and name, or the number alone, when it fits
// the box with a little room; "" sends the number above the box.
std::string inside_label(const MapSection& s, double width, double lane_height) {
  if (lane_height < 12) return "";
  std::string n = format("%u", s.number), full = n + " " + s.name;
  auto fits = [&](const std::string& t) { return t.size() * kCharWidth + 6 <= width; };
  if (!s.name.empty() && fits(full)) return full;
  return fits(n) ? n : "";
}

// Labels above the overview: in the lowest tier where they touch no other.
size_t place_above(const MemoryMap& m, std::vector<Box>& boxes, double width) {
  std::vector<double> tier_end;
  std::vector<size_t> order;
  for (size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i].inside.empty()) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].x0 < boxes[b].x0; });
  for (size_t i : order) {
    Box& b = boxes[i];
    double w = format("%u", m.sections[b.sec].number).size() * kCharWidth;
    double cx = std::clamp((b.x0 + b.x1) / 2, kMargin + w / 2, width - kMargin - w / 2);
    size_t t = 0;
    while (t < tier_end.size() && tier_end[t] > cx - w / 2 - 3) ++t;
    if (t == tier_end.size()) tier_end.push_back(0);
    tier_end[t] = cx + w / 2;
    b.tier = t;
  }
  return tier_end.size();
}

void gap_mark(std::ostream& os, double a, double b, double my) {
  double q = (b - a) / 4;
  os << "<polyline points=\"" << num(a) << "," << num(my) << " " << num(a + q) << "," << num(my - 6) << " "
     << num(a + 3 * q) << "," << num(my + 6) << " " << num(b) << "," << num(my)
     << "\" fill=\"none\" stroke=\"#999999\" stroke-width=\"1.5\"/>\n";
}

// A tick at every section boundary, labelled with the first address of what
// starts there or else the last address of what ends there. Labels closer
// than the text's height move right, with a leader to their tick.
double draw_axis(std::ostream& os, const MemoryMap& m, const std::vector<Group>& groups, double ay, double width) {
  struct Tick {
    double x;
    uint64_t address;
    bool start;
  };
  std::vector<Tick> ticks;
  for (const Group& g : groups) {
    Scale sc = g.scale();
    for (size_t i : g.sections) {
      const MapSection& s = m.sections[i];
      ticks.push_back({sc.x(s.start), s.start, true});
      if (s.size > 0) ticks.push_back({sc.x(s.end()), s.end() - 1, false});
    }
  }
  std::sort(ticks.begin(), ticks.end(), [](const Tick& a, const Tick& b) {
    return a.x != b.x ? a.x < b.x : a.start != b.start ? a.start : a.address < b.address;
  });
  os << "<g id=\"axis\" font-size=\"10\">\n";
  if (!groups.empty())
    os << "<line x1=\"" << num(groups.front().x0) << "\" y1=\"" << num(ay) << "\" x2=\"" << num(groups.back().x1)
       << "\" y2=\"" << num(ay) << "\" stroke=\"#333333\"/>\n";
  double last = -1e9, last_x = -1e9;
  uint64_t last_address = 0;
  for (const Tick& t : ticks) {
    // One label per place and address: a start beside the end before it says it all.
    if (t.x - last_x < 0.5 && (t.address == last_address || !t.start)) continue;
    double lx = std::max(t.x, last + kAxisPitch);
    os << "<line x1=\"" << num(t.x) << "\" y1=\"" << num(ay) << "\" x2=\"" << num(t.x) << "\" y2=\"" << num(ay + 4)
       << "\" stroke=\"#333333\"/>\n";
    if (lx > t.x + 0.5)
      os << "<line x1=\"" << num(t.x) << "\" y1=\"" << num(ay + 4) << "\" x2=\"" << num(lx) << "\" y2=\"" << num(ay + 9)
         << "\" stroke=\"#999999\" stroke-width=\"0.5\"/>\n";
    os << "<text x=\"" << num(lx) << "\" y=\"" << num(ay + 12) << "\" transform=\"rotate(70 " << num(lx) << " "
       << num(ay + 12) << ")\">" << map_addr(t.address) << "</text>\n";
    last = lx;
    last_x = t.x;
    last_address = t.address;
  }
  os << "</g>\n";
  return std::max(width, last + 36 + kMargin);
}

}  // namespace

Overview draw_overview(std::ostream& os, const MemoryMap& m, const std::vector<MapRow>& rows, double top,
                       double min_width) {
  std::vector<Group> groups = groups_of(m, rows);
  double width = lay_out(groups, min_width);
  std::vector<Box> boxes;
  for (size_t gi = 0; gi < groups.size(); ++gi) assign_lanes(m, groups[gi], boxes, gi);
  for (Box& b : boxes) b.inside = inside_label(m.sections[b.sec], b.x1 - b.x0, kHeight / groups[b.group].lanes);
  const size_t tiers = place_above(m, boxes, width);
  const double oy = top + tiers * kTier + (tiers ? 6 : 0), oh = kHeight;

  os << "<g id=\"overview\">\n";
  auto lane_of = [&](const Box& b) {
    double lh = oh / groups[b.group].lanes;
    return std::make_pair(oy + b.lane * lh, lh);
  };
  for (const Box& b : boxes) {
    const MapSection& s = m.sections[b.sec];
    auto [ly, lh] = lane_of(b);
    os << "<g><title>" << xml(format("%u %s, %s: ", s.number, s.name.c_str(), s.kind.c_str()))
       << xml(dtext_range(s.start, s.end(), 8)) << "</title>\n";
    rect(os, b.x0, ly, b.x1, lh, box_attrs(s));
    draw_holes(os, s, b.x0, b.x1, ly, lh);
    os << "</g>\n";
  }
  std::vector<size_t> group_of(m.sections.size());
  for (const Box& b : boxes) group_of[b.sec] = b.group;
  for (const MapRow& r : rows) {
    if (r.type != MapRow::overlap) continue;
    Scale sc = groups[group_of[r.sec]].scale();
    double a = sc.x(r.span.start), b = std::max(sc.x(r.span.end), a + kOverlapMin);
    os << "<g><title>" << xml("overlap " + dtext_range(r.span.start, r.span.end, 8)) << "</title>";
    rect(os, a, oy - 3, b, oh + 6, "fill=\"url(#overlap)\" stroke=\"#e15759\" stroke-width=\"1.5\"");
    os << "</g>\n";
  }
  // The labels last, above what they label.
  for (const Box& b : boxes) {
    auto [ly, lh] = lane_of(b);
    const double cx = (b.x0 + b.x1) / 2;
    if (!b.inside.empty()) {
      double tw = b.inside.size() * kCharWidth;
      rect(os, cx - tw / 2 - 2, ly + lh / 2 - 8, cx + tw / 2 + 2, 12, "fill=\"#ffffff\" fill-opacity=\"0.85\"");
      os << "<text x=\"" << num(cx) << "\" y=\"" << num(ly + lh / 2 + 2) << "\" text-anchor=\"middle\">"
         << xml(b.inside) << "</text>\n";
    } else {
      std::string n = format("%u", m.sections[b.sec].number);
      double w = n.size() * kCharWidth;
      double tx = std::clamp(cx, kMargin + w / 2, width - kMargin - w / 2), ty = oy - 6 - b.tier * kTier;
      os << "<line x1=\"" << num(tx) << "\" y1=\"" << num(ty + 2) << "\" x2=\"" << num(cx) << "\" y2=\"" << num(ly)
         << "\" stroke=\"#666666\" stroke-width=\"0.5\"/>\n"
         << "<text x=\"" << num(tx) << "\" y=\"" << num(ty) << "\" text-anchor=\"middle\">" << n << "</text>\n";
    }
  }
  for (size_t i = 1; i < groups.size(); ++i)
    if (groups[i].start > groups[i - 1].end) gap_mark(os, groups[i - 1].x1, groups[i].x0, oy + oh / 2);
  os << "</g>\n";
  width = draw_axis(os, m, groups, oy + oh + 4, width);
  return {width, oy + oh + 4 + kAxis};
}

}  // namespace mapsvg
