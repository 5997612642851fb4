// What the parts of the memory map's SVG picture share (mapsvg::): text and
// number forms, rectangles, the linear scale of a stretch onto x, and the
// shading of holes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tools/views/map.h"

namespace mapsvg {

inline constexpr double kMargin = 16, kMinWidth = 1000;
inline constexpr double kCharWidth = 6.6;  // of the 11-pixel monospace font
inline constexpr double kOverlapMin = 2;   // overlaps are faults: they stay visible at any scale

std::string xml(const std::string& s);  // markup escaped, bytes outside printable ASCII as \xNN
std::string num(double v);
const char* fill_of(MapKind k);
// The fill and stroke of a section's box: pale and dashed when its loads are unknown.
std::string box_attrs(const MapSection& s);
void rect(std::ostream& os, double x0, double y, double x1, double h, const std::string& attrs);

// A linear scale from an address stretch onto x coordinates.
struct Scale {
  uint64_t from = 0, to = 0;
  double x0 = 0, x1 = 0;
  double x(uint64_t a) const {
    if (to <= from) return x0;
    return x0 + (x1 - x0) * (static_cast<double>(a - from) / static_cast<double>(to - from));
  }
};

// The holes of a section inside its box from x0 to x1, true to scale: a
// pixel column that is all hole is hatched (neighbours merged), one that is
// partly hole is shaded grey as dark as its share of hole. Below the box, a
// thin mark under every column that holds a hole shows where they lie.
void draw_holes(std::ostream& os, const MapSection& s, double x0, double x1, double y, double h);

}  // namespace mapsvg
