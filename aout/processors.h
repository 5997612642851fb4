// The processors that a load file's header names by its processor code, with
// what absform (the MAU conversion and the address width of its target
// settings) and aoutdump (the name) need of each. One table for both.
#pragma once

#include <cstdint>

namespace aout {

inline constexpr uint8_t kProc8051 = 1;
inline constexpr uint8_t kProc8096 = 2;
inline constexpr uint8_t kProc68000 = 3;
inline constexpr uint8_t kProcZ80 = 4;
inline constexpr uint8_t kProcWordAddressed = 5;  // hex output counts 16-bit words
inline constexpr uint8_t kProc80166 = 6;          // range records are holes; the wide records

struct Processor {
  int code;
  const char* name;
  int bits_per_mau;
  int maus_per_address;
};

inline constexpr Processor kProcessors[] = {
    {kProc8051, "8051", 8, 2}, {kProc8096, "8096", 8, 2},  {kProc68000, "68000", 8, 4},
    {kProcZ80, "Z80", 8, 2},   {kProc80166, "80166", 8, 4}, {0, "unknown", 8, 2},  // ends the search; taken when no row has the code
};

// The row of code, or the last row ("unknown") when no row has it.
constexpr const Processor& processor_row(int code) {
  const Processor* row = kProcessors;
  while (row->code != 0 && row->code != code) ++row;
  return *row;
}

}  // namespace aout
