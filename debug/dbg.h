// The debug information pass of absform: the parser of the compiler's debug
// records (debug/parse.cpp, which holds their grammar) and its driver.
#pragma once

struct DebugPass;

// Parses and translates every unit of debug records: 0 when all of them
// parsed, 1 after a parse error (reported through dbg_perror).
int dbg_parse(DebugPass& r);
// "Parser error: <text> at symbol #<record number>" on the message stream.
void dbg_perror(DebugPass& r, const char* text);

bool dbg_pass(DebugPass& r);  // writes the debug information part; false when the records do not parse
