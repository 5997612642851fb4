// The debug information pass of absform.
#include "debug/dbg.h"

#include "absform/run.h"

bool dbg_pass(Run&) { return true; }
