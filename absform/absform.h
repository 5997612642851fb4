// absform's command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct Run;

void abs_usage(std::ostream& os);
void abs_options(Run& r, const std::vector<std::string>& args);  // usage and exit code 1 on any error
