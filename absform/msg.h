// Messages of absform: warnings and printed text go to the run's message
// stream; fatal errors end the run through FatalError.
#pragma once

#include "support/format.h"

struct Run;

[[noreturn]] void msg_fatal(const char* fmt, ...) PRINTF_FORMAT(1, 2);
void msg_warning(Run& r, const char* fmt, ...) PRINTF_FORMAT(2, 3);
void msg_print(Run& r, const char* fmt, ...) PRINTF_FORMAT(2, 3);
void msg_oldstyle(Run& r);         // one warning per run about old-style lifetime records
[[noreturn]] void msg_nomemory();  // "Not enough memory.\n" on stderr, exit code 2
