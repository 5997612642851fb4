/*
 * Turns a byte string into a quoted, escaped literal, reading bytes as unsigned so 0x80 and up
 * become \xNN.
 */
#include "tools/dtext.h"

#include "support/format.h"

std::string dtext_quoted(const std::string& s) {
  std::string q = "\"";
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
