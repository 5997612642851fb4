// The module being written and what it is written from: the options of the
// conversion, the target settings, the load-file model, the writer, the section table
// and the counters that the parts share. The debug translation extends it
// into the whole run (debug/run.h).
#pragma once

#include <cstdint>
#include <string>

#include "aout/load.h"
#include "ieee/out.h"
#include "ieee/sec.h"
#include "target/msg.h"
#include "target/tgt.h"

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
  uint32_t part[8] = {};     // part offsets announced by ASW0..ASW7
  uint32_t env_name = 0;     // name index of the environment part, fixed by its first write
  uint32_t name_count = 31;  // bumped before each use: the first index is 32
};
