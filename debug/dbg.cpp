// The debug information pass of absform.
#include "debug/dbg.h"

#include "absform/run.h"

void scp_init(Run&) {}

bool dbg_pass(Run&) { return true; }
