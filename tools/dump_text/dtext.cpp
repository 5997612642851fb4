/*
 * Formats quoted byte strings and half-open address stretches as text for the dump output.
 */
#include "tools/dump_text/dtext.h"

#include "support/format.h"

std::string dtext_quoted(const std::string& s) {
  std::string q = "\"";
  // Unsigned, so a byte such as 0xE9 compares as 233 and prints as two digits.
  for (unsigned char ch : s) {
    if (ch == '"' || ch == '\\') {
      q += '\\';
      q += static_cast<char>(ch);
    } else if (ch < 0x20 || ch >= 0x7F) {
      q += format("\\x%02X", ch);
    } else {
      q += static_cast<char>(ch);
    }
  }
  return q + "\"";
}

std::string dtext_range(uint64_t start, uint64_t end, int digits) {
  using ull = unsigned long long;
  // With end above start, end - 1 cannot wrap below zero.
  if (end > start) return format("0x%0*llX..0x%0*llX", digits, (ull)start, digits, (ull)(end - 1));
  if (end == start) return format("0x%0*llX (empty)", digits, (ull)start);
  return format("0x%0*llX (end 0x%0*llX before it)", digits, (ull)start, digits, (ull)end);
}
