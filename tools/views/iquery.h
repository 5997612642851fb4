// ieeedump's query modes (iquery_): the line table (--lines), what holds an
// address (--where), every symbol with its size (--symbols) and where the
// bytes go, alone or as the difference of two builds (--sizes), all answered
// from the index of the module's debug and symbol parts.
#pragma once

#include <iosfwd>

class InFile;

// Does the command line ask for a query mode? Options after "--" are names.
bool iquery_wanted(int argc, char** argv);
// The query modes' part of ieeedump's usage text.
const char* iquery_usage();
// Runs a query mode. Addresses for "--where -" come from in (nullptr: the
// standard input, adopted); usage prints the tool's usage text after a usage error.
int iquery_main(int argc, char** argv, const InFile* in, std::ostream& out, std::ostream& err,
                void (*usage)(std::ostream&));
