// The overview of the memory map's SVG picture (mapsvg::draw_overview): the
// whole address space on one line.
#pragma once

#include <iosfwd>
#include <vector>

#include "tools/views/map.h"

namespace mapsvg {

// Draws the overview from y = top on: sections left to right in address
// order, labelled, holes and overlaps, break marks for the gaps, and the axis
// with the address of every section boundary. The picture's width (at least
// min_width) and the y where the overview ends.
struct Overview {
  double width = 0, bottom = 0;
};
Overview draw_overview(std::ostream& os, const MemoryMap& m, const std::vector<MapRow>& rows, double top,
                       double min_width);

}  // namespace mapsvg
