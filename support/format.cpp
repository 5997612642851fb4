// printf-style formatting into std::string.
#include "support/format.h"

#include <cstdio>

// Formats into a stack buffer first and, if the text is too long, again into a string of the exact
// size.
std::string vformat(const char* fmt, va_list ap) {
  char small[256];
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  if (n < 0) {
    va_end(again);
    return {};
  }
  // n leaves out the closing null: 255 characters fit, 256 take the second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    va_end(again);
    return std::string(small, static_cast<size_t>(n));
  }
  std::string s(static_cast<size_t>(n), '\0');
  std::vsnprintf(s.data(), s.size() + 1, fmt, again);
  va_end(again);
  return s;
}

std::string format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  return s;
}
