// The version line of the dump tools (dump_version_line).
#pragma once

#include <string>

// "<program> v<version> r<revision>\n": the version line of --version, in the
// notation of the formatters' version header.
std::string dump_version_line(const char* program);
