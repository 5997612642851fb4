// Runs a command line of the POSIX shell (sh) of the machine that runs the
// tests, for the readers no one here wrote (srec_cat, srec_cmp): std::system
// on a POSIX host. A Windows test program under Wine reaches the shell of
// the Linux machine beneath it.
#pragma once

#include <string>

// The command's exit status (0 for success), as std::system reports it.
int host_system(const std::string& cmd);
