// ieeedump --values (ivalues_): every variable that the module places at a
// fixed address, by unit, with its type and its value read from memory
// dumps (tools/views/dumpfile.h); one variable or part of one with --var, the
// changes between two dumps with --diff, the same tree as JSON with --json.
// Types, byte order, MAU size and address size come from the module; the
// size of the built-in int and unsigned, which the module does not record,
// is the processor's (16 bits) unless --int-bits says otherwise.
#pragma once

#include <iosfwd>

// Does the command line ask for --values? Options after "--" are names.
bool ivalues_wanted(int argc, char** argv);
// The --values part of ieeedump's usage text.
const char* ivalues_usage();
// Runs --values; usage prints the tool's usage text after a usage error.
int ivalues_main(int argc, char** argv, std::ostream& out, std::ostream& err, void (*usage)(std::ostream&));
