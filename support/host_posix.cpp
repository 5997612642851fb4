// The POSIX side of host.h: the arguments are UTF-8 already, and a terminal
// shows the bytes as they are.
#ifndef _WIN32

#include "support/host.h"

struct HostConsole {};

HostProgram::HostProgram(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i]);
  for (std::string& a : args_) ptrs_.push_back(a.data());
  ptrs_.push_back(nullptr);
}

HostProgram::~HostProgram() = default;

bool HostProgram::stdout_console() const { return false; }

#endif
