// The shared pieces of the memory map's SVG picture: escaped text, numbers,
// the fills and boxes of sections, and the holes drawn true to scale.
#include "tools/views/map_draw.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "support/format.h"

using ull = unsigned long long;

namespace mapsvg {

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

std::string num(double v) { return format("%.2f", v); }

const char* fill_of(MapKind k) {
  switch (k) {
    case MapKind::code: return "#4c78a8";
    case MapKind::data: return "#59a14f";
    case MapKind::zero: return "#bab0ac";
  }
  return "#bab0ac";
}

std::string box_attrs(const MapSection& s) {
  // Loads that the file does not tell apart are drawn pale: neither loaded nor hole.
  return format("fill=\"%s\"%s stroke=\"#333333\" stroke-width=\"0.5\"", fill_of(s.draw),
                s.known ? "" : " fill-opacity=\"0.25\" stroke-dasharray=\"3,2\"");
}

void rect(std::ostream& os, double x0, double y, double x1, double h, const std::string& attrs) {
  os << "<rect x=\"" << num(x0) << "\" y=\"" << num(y) << "\" width=\"" << num(std::max(0.0, x1 - x0))
     << "\" height=\"" << num(h) << "\" " << attrs << "/>\n";
}

void draw_holes(std::ostream& os, const MapSection& s, double x0, double x1, double y, double h) {
  std::vector<MapSpan> holes = map_holes(s);
  if (holes.empty() || s.size == 0) return;
  // Hole pixels per column of the box; column c covers x0 + c .. x0 + c + 1.
  const size_t cols = static_cast<size_t>(std::ceil(std::max(1.0, x1 - x0) - 1e-9));
  const Scale sc{s.start, s.end(), 0, x1 - x0};
  std::vector<double> hole(cols, 0.0);
  for (const MapSpan& p : holes) {
    double a = sc.x(p.start), b = sc.x(p.end);
    for (size_t c = static_cast<size_t>(a); c < cols && c < b; ++c)
      hole[c] += std::min(b, c + 1.0) - std::max(a, static_cast<double>(c));
  }
  auto width_of = [&](size_t c) { return std::min(1.0, (x1 - x0) - c); };  // the last column may be narrower
  auto full = [&](size_t c) { return hole[c] >= width_of(c) * 0.999; };
  for (size_t c = 0; c < cols;) {
    size_t e = c + 1;
    if (full(c)) {
      while (e < cols && full(e)) ++e;
      rect(os, x0 + c, y, std::min(x1, x0 + e), h, "fill=\"url(#hole)\"");
    } else if (hole[c] > 0) {
      rect(os, x0 + c, y, x0 + c + width_of(c), h,
           format("fill=\"#555555\" fill-opacity=\"%.3f\"", hole[c] / width_of(c)));
    }
    c = e;
  }
  // Where the holes lie, under the box.
  for (size_t c = 0; c < cols;) {
    if (hole[c] <= 0) {
      ++c;
      continue;
    }
    size_t e = c + 1;
    while (e < cols && hole[e] > 0) ++e;
    rect(os, x0 + c, y + h + 0.5, std::min(x1, x0 + e), 2, "fill=\"#555555\"");
    c = e;
  }
}

}  // namespace mapsvg
