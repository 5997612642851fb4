// The memory map as an SVG picture: a title with the totals, the overview of
// the whole address space, one bar per section, and a legend.
#pragma once

#include <iosfwd>

#include "tools/views/map.h"

void map_svg(const MemoryMap& m, std::ostream& os);
