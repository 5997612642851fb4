// UTF-8 and UTF-16 conversions (see utf.h).
#include "support/utf.h"

// Both append functions and the decoder rest on this one test. The appenders turn a value that
// fails it into U+FFFD; utf8_next rejects the sequence that spelled it. The string conversions are
// loops that feed one side's decoded code point to the other side's appender.
static bool valid_scalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

void utf8_append(std::string& out, char32_t c) {
  if (!valid_scalar(c)) c = kReplacementChar;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC gives 0xE2, 0x82, 0xAC: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void utf16_append(std::u16string& out, char32_t c) {
  if (!valid_scalar(c)) c = kReplacementChar;
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // Leaves 20 bits, 10 for each surrogate: U+1F600 becomes 0xF600, then D83D and DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (c >> 10));
    out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
  }
}

// Length of the sequence that lead byte b starts, 0 if it starts none.
static int sequence_length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;  // a continuation byte, C0, C1 (always overlong) or F5..FF
}

char32_t utf8_next(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  const int n = sequence_length(b);
  if (n == 1) return s[i++];
  // i must be below s.size(). A cut-short sequence gives up its lead byte only, so the bytes after
  // it are decoded afresh.
  if (n == 0 || s.size() - i < static_cast<size_t>(n)) {
    ++i;
    return kReplacementChar;
  }
  // Keeps the payload bits of the lead byte: mask 0x1F for n = 2, 0x0F for 3, 0x07 for 4.
  char32_t c = b & (0x7F >> n);
  for (int k = 1; k < n; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) {
      ++i;
      return kReplacementChar;
    }
    c = (c << 6) | (t & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};  // shorter forms are overlong
  // E0 80 80 decodes to 0, below 0x800; ED A0 80 decodes to the surrogate D800. Both are refused
  // here.
  if (c < kLeast[n] || !valid_scalar(c)) {
    ++i;
    return kReplacementChar;
  }
  i += static_cast<size_t>(n);
  return c;
}

std::u16string utf16_from_utf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) utf16_append(out, utf8_next(s, i));
  return out;
}

std::string utf8_from_utf16(std::u16string_view s) {
  std::string out;
  // Enough for any input: a single unit takes at most 3 bytes, a surrogate pair 4 for its two
  // units.
  out.reserve(s.size() * 3);
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // The ++i consumes the low surrogate, so the loop does not meet it again as an unpaired one.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    }
    utf8_append(out, c);  // an unpaired surrogate becomes U+FFFD there
  }
  return out;
}

size_t utf8_complete_prefix(std::string_view s) {
  // Only the last three bytes can belong to an unfinished sequence.
  for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const auto b = static_cast<unsigned char>(s[s.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const int n = sequence_length(b);
    // For "a" E2 82 the lead byte is found at back = 2 and wants 3 bytes, so the result is 1. A
    // byte that can start nothing has n = 0 and is not held back.
    return n > static_cast<int>(back) ? s.size() - back : s.size();
  }
  return s.size();
}
