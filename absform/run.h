// One conversion of absform, owned in one place, so that tests, benchmarks
// and fuzzers can run many conversions in-process: the options, the target
// settings, the load-file model, the module writer over them and the state
// of the debug translation.
#pragma once

#include "absform/options.h"
#include "absform_shared/msg.h"
#include "absform_shared/tgt.h"
#include "aout/load.h"
#include "debug/debug_state.h"
#include "ieee/out.h"

struct Run : Messages {
  explicit Run(std::ostream& m) : Messages(m) {}
  Options opt;
  TgtState tgt;
  aout::LoadFile hd;
  ModuleWriter w{*this, tgt, hd};
  DebugState dbg;
  // What the debug pass works with.
  DebugPass debug() { return DebugPass{*this, tgt, hd, w, opt.strict, dbg}; }
};
