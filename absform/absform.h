// absform's command line.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

struct Run;

// The whole program: messages to out, the version header and the front end's
// messages to err; returns the exit code.
int absform_main(int argc, char** argv, std::ostream& out, std::ostream& err);

// The same with the input and output files in memory (tests, fuzzers): the
// paths on the command line still name them (module name, messages), but
// the load file is read from in and the module written to *out.
struct MemoryFiles {
  std::string_view in;
  std::string* out = nullptr;
};
int absform_main(int argc, char** argv, std::ostream& out, std::ostream& err, const MemoryFiles& files);

void abs_usage(std::ostream& os);
// The options, the processor they select and the module's name (the input
// path without its extension); usage and exit code 1 on any error.
void abs_options(Run& r, const std::vector<std::string>& args);
