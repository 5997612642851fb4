// Messages of absform: warnings and printed text go to the run's message
// stream; fatal errors end the run through FatalError.
#pragma once

#include <iosfwd>

#include "support/format.h"

// The message side of a run: std::cout in main, a stringstream in tests.
struct Messages {
  explicit Messages(std::ostream& m) : msg(m) {}
  std::ostream& msg;
  bool oldstyle_warned = false;
};

[[noreturn]] void msg_fatal(const char* fmt, ...) PRINTF_FORMAT(1, 2);
void msg_warning(Messages& r, const char* fmt, ...) PRINTF_FORMAT(2, 3);
void msg_print(Messages& r, const char* fmt, ...) PRINTF_FORMAT(2, 3);
void msg_oldstyle(Messages& r);    // one warning per run about old-style lifetime records
[[noreturn]] void msg_nomemory();  // "Not enough memory.\n" on stderr, exit code 2
