// The memory map of a load file (map_from_aout), from aoutdump's scan.
#pragma once

#include <string>

#include "tools/aout_scan/ascan.h"
#include "tools/views/map.h"

// False with a reason when the file cannot be mapped.
bool map_from_aout(const AoutScan& scan, const std::string& name, MemoryMap& m, std::string& why);
