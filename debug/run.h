// One conversion of absform: the module's context and the debug
// translation's state, owned in one place, so that tests, benchmarks and
// fuzzers can run many conversions in-process. The grammar and every debug
// writer take it.
#pragma once

#include "aout/hd.h"  // the positioned reads of the debug passes
#include "debug/debug_state.h"
#include "ieee/module.h"

struct Run : Module {
  explicit Run(std::ostream& m) : Module(m) {}
  DebugState dbg;
};
