// Entries of the dump tools, callable in-process.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Exit code 0 on success, 1 for usage errors and for damaged or faulty input.
int ieeedump_main(int argc, char** argv, std::ostream& out, std::ostream& err);
int aoutdump_main(int argc, char** argv, std::ostream& out, std::ostream& err);

// "<program> v<version> r<revision>\n": the version line of --version, in the
// notation of the formatters' version header.
std::string dump_version_line(const char* program);
