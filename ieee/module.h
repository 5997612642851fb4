// The module being written and what it is written from: the options of the
// conversion, the target settings, the load-file model, the writer, the section table
// and the counters that the parts share. The debug translation extends it
// into the whole run (debug/run.h).
#pragma once

#include <cstdint>
#include <string>

#include "aout/load.h"
#include "ieee/ieee_tables.h"
#include "ieee/out.h"
#include "ieee/sec.h"
#include "common/msg.h"
#include "common/tgt.h"

// Bits of Options::strict that the debug translation reads.
inline constexpr uint32_t kStrictLocals = 1;      // -c1: register parameters and automatics alike
inline constexpr uint32_t kStrictNoStackAdj = 2;  // -c2: stack parameters and automatics alike, no stack adjustments

struct Options {
  std::string in_path, out_path;
  uint32_t start_address = 0;  // -s, hexadecimal
  int32_t host_value = -1;     // -h, hidden
  uint32_t strict = 0;         // -c<n> sets bit n-1 for 1 <= n <= 15
};

struct Module : Messages {
  explicit Module(std::ostream& m) : Messages(m) {}
  Options opt;
  TgtState tgt;
  aout::LoadFile hd;  // the load file, decoded once; the writer reads it by position
  OutState out;
  SecTable sec;
  std::string module_name;
  uint32_t part[kIeeePartCount] = {};  // where each part begins (IeeePart order), announced by ASW0..ASW7
  uint64_t data_size = 0;              // bytes of the data part, measured before the debug part
  uint32_t env_name = 0;               // name index of the environment part, fixed by its first write
  uint32_t name_count = 31;            // bumped before each use: the first index is 32
};
