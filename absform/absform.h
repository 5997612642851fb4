// absform's command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct Run;

// The whole program: messages to out, the version header and the front end's
// messages to err; returns the exit code.
int absform_main(int argc, char** argv, std::ostream& out, std::ostream& err);

void abs_usage(std::ostream& os);
void abs_options(Run& r, const std::vector<std::string>& args);  // usage and exit code 1 on any error
