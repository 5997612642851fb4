// Running the dump tools and absform in-process, for the tests of tools/ and
// absform/.
#pragma once

#include <cstdlib>
#include <functional>
#include <iosfwd>
#include <sstream>
#include <string>
#include <vector>

#include "absform/absform.h"
#include "tests/support/aout_builder.h"
#include "tests/support/temp_file.h"
#include "tools/adump.h"
#include "tools/idump.h"

struct ToolResult {
  int rc = -1;
  std::string out, err;
};

using ToolMain = int (*)(int, char**, std::ostream&, std::ostream&);

inline ToolResult run_tool(ToolMain entry, const char* name, std::vector<std::string> args) {
  args.insert(args.begin(), name);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream out, err;
  ToolResult r;
  r.rc = entry(static_cast<int>(argv.size()), argv.data(), out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

inline ToolResult ieeedump(std::vector<std::string> args) { return run_tool(ieeedump_main, "ieeedump", args); }
inline ToolResult aoutdump(std::vector<std::string> args) { return run_tool(aoutdump_main, "aoutdump", args); }

// absform without its version header, as in ordinary runs.
inline ToolResult run_absform(std::vector<std::string> args) {
  setenv("COPYRIGHT", "QUORVEL", 1);
  return run_tool(absform_main, "absform", std::move(args));
}

// The module absform writes for a load file; "" when the conversion fails.
inline std::string absform_module(const AoutFile& f, std::string* messages = nullptr) {
  std::string in = f.write_temp("in.out");
  std::string out = in.substr(0, in.size() - 6) + "out.ieee";
  ToolResult r = run_absform({in, out});
  if (messages) *messages = r.out + r.err;
  return r.rc == 0 ? read_file(out) : std::string();
}
