// One conversion of absform: everything a run needs, owned in one place, so
// that tests, benchmarks and fuzzers can run many conversions in-process.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "absform/tgt.h"
#include "aout/hd.h"
#include "debug/debug_state.h"
#include "ieee/out.h"
#include "ieee/sec.h"

struct Options {
  std::string in_path, out_path;
  uint32_t start_address = 0;  // -s, hexadecimal
  int32_t host_value = -1;     // -h, hidden
  uint32_t strict = 0;         // -c<n> sets bit n-1 for 1 <= n <= 15
};

struct Run {
  explicit Run(std::ostream& m) : msg(m) {}
  std::ostream& msg;  // std::cout in main, a stringstream in tests
  bool oldstyle_warned = false;
  Options opt;
  TgtState tgt;
  HdState hd;
  OutState out;
  SecTable sec;
  std::string module_name;
  uint32_t part[8] = {};     // part offsets announced by ASW0..ASW7
  uint32_t env_name = 0;     // name index of the environment part, fixed by its first write
  uint32_t name_count = 31;  // bumped before each use: the first index is 32
  DebugState dbg;
};

int absform_main(int argc, char** argv, std::ostream& out, std::ostream& err);
