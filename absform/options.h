// absform's options: the files, the start address and the strict bits (-c).
#pragma once

#include <cstdint>
#include <string>

struct Options {
  std::string in_path, out_path;
  uint32_t start_address = 0;  // -s, hexadecimal
  int32_t host_value = -1;     // -h, hidden
  uint32_t strict = 0;         // -c<n> sets bit n-1 for 1 <= n <= 15 (the debug pass reads kStrict*, debug/debug_state.h)
};
