// Messages of absform.
#include "absform_shared/msg.h"

#include <ostream>

#include "support/fatal.h"

// Formats printf-style text for the run's messages. Fatal text is not printed here: it travels in
// the FatalError, and absform_entry writes it once unwinding has destroyed the Run.
void msg_fatal(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = vformat(fmt, ap);
  va_end(ap);
  throw FatalError(1, FatalError::To::out, "Fatal error: " + text + "\n");
}

void msg_warning(Messages& r, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  r.msg << "Warning: " << vformat(fmt, ap) << "\n";
  va_end(ap);
}

void msg_print(Messages& r, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  r.msg << vformat(fmt, ap);
  va_end(ap);
}

void msg_oldstyle(Messages& r) {
  // The flag belongs to the run, so another conversion in the same process warns again.
  if (r.oldstyle_warned) return;
  r.oldstyle_warned = true;
  msg_warning(r, "Input file with old-style lifetime information");
}

void msg_nomemory() { throw FatalError(2, FatalError::To::err, "Not enough memory.\n"); }
