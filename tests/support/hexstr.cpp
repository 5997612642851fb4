// Byte helpers for tests.
#include "tests/support/hexstr.h"

#include <cctype>
#include <cstdio>

std::string hex(std::string_view bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    // The buffer just fits a space, two digits and the NUL; c must be unsigned, or bytes from 0x80
    // up would print as more digits.
    std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", c);
    s += b;
  }
  return s;
}

std::string unhex(std::string_view text) {
  std::string out;
  // The pending high digit, or -1 if none; an odd digit left at the end is dropped.
  int nib = -1;
  for (char ch : text) {
    if (!std::isxdigit(static_cast<unsigned char>(ch))) continue;
    int v = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : (std::toupper(ch) - 'A' + 10);
    if (nib < 0) {
      nib = v;
    } else {
      out += static_cast<char>(nib * 16 + v);
      nib = -1;
    }
  }
  return out;
}

// Text without a digit pair decodes to nothing and is found in any bytes.
bool contains_hex(std::string_view bytes, std::string_view text) {
  return bytes.find(unhex(text)) != std::string_view::npos;
}
