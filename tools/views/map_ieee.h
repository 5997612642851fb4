// The memory map of a module (map_from_ieee), from ieeedump's walk.
#pragma once

#include <string>

#include "support/fileio.h"
#include "tools/views/map.h"

// False with a reason when the module cannot be mapped. A module that can be
// mapped but fails the structural check gives its first fault ("offset
// 0x<hex>: <what is wrong>") in fault, else "".
bool map_from_ieee(const SeekableInput& src, const std::string& name, MemoryMap& m, std::string& why, std::string& fault);
