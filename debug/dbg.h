// The debug information pass of absform.
#pragma once

#include "debug/scp.h"  // scp_init: start-up of the debug translation

struct Run;

bool dbg_pass(Run& r);   // writes the debug information part; false when the records do not parse
