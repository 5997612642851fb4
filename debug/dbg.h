// The debug information pass of absform.
#pragma once

struct Run;

void scp_init(Run& r);   // start-up of the debug translation (pools, tables, register names)
bool dbg_pass(Run& r);   // writes the debug information part; false when the records do not parse
