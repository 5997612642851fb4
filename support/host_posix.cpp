// The POSIX side of host.h: the arguments are UTF-8 already, a terminal
// shows the bytes as they are, and closed standard descriptors are opened
// on /dev/null, so that a file the program opens later never takes
// descriptor 0-2. Standard input is opened for writing only, as the C library
// does for its secure programs: reading a closed standard input fails with
// EBADF and is named, never taken for an empty one. The outputs take writes
// and drop them, as the caller asked by closing them.
#ifndef _WIN32

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "support/host.h"

void host_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is fd itself: 0 to fd-1 are open by now.
    const int got = open("/dev/null", fd == 0 ? O_WRONLY : O_RDWR);
    if (got >= 0 && got != fd) close(got);
  }
}

struct HostConsole {};

HostProgram::HostProgram(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i]);
  for (std::string& a : args_) ptrs_.push_back(a.data());
  ptrs_.push_back(nullptr);
}

HostProgram::~HostProgram() = default;

bool HostProgram::stdout_console() const { return false; }

#endif
