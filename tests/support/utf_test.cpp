// UTF-8 and UTF-16 conversions: both directions at the ends of every
// sequence length, faulty input, and the prefix a writer may pass on.
#include "support/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Pair {
  const char* utf8;
  std::u16string utf16;
};

// The first and last code point of every UTF-8 length, the ends of the
// surrogate gap and the last code point of all.
const Pair kPairs[] = {
    {"\x01\x7F", u"\x01\x7F"},
    {"\xC2\x80\xDF\xBF", u"\x0080\x07FF"},
    {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", u"\x0800\xD7FF\xE000\xFFFF"},
    {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\xD800\xDC00\xDBFF\xDFFF"},
    {"Δοκιμή Проверка 漢字", u"Δοκιμή Проверка 漢字"},
    {"", u""},
};

TEST(Utf, WellFormedTextConvertsBothWays) {
  for (const Pair& p : kPairs) {
    EXPECT_EQ(utf16_from_utf8(p.utf8), p.utf16) << p.utf8;
    EXPECT_EQ(utf8_from_utf16(p.utf16), p.utf8) << p.utf8;
  }
}

TEST(Utf, EachFaultyByteBecomesOneReplacementCharacter) {
  const struct {
    const char* bytes;
    std::u16string text;
  } cases[] = {
      {"a\x80z", u"a\xFFFDz"},                            // a stray continuation byte
      {"\xC0\xAF\xC1\xBF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // C0 and C1 start only overlong forms
      {"\xE0\x9F\xBF", u"\xFFFD\xFFFD\xFFFD"},            // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // overlong four-byte form
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // beyond U+10FFFF
      {"\xF5\xFF", u"\xFFFD\xFFFD"},
      {"\xE2\x82z", u"\xFFFD\xFFFDz"},            // cut short by another character
      {"x\xF0\x9F\x98", u"x\xFFFD\xFFFD\xFFFD"},  // cut short by the end
  };
  for (const auto& c : cases) EXPECT_EQ(utf16_from_utf8(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(utf8_from_utf16(u"\xD800z\xDC00"), "\xEF\xBF\xBDz\xEF\xBF\xBD");  // unpaired halves
  EXPECT_EQ(utf8_from_utf16(u"\xDBFF"), "\xEF\xBF\xBD");
}

TEST(Utf, CompletePrefixHoldsBackOnlyAnUnfinishedLastCharacter) {
  const struct {
    const char* bytes;
    size_t prefix;
  } cases[] = {
      {"", 0},
      {"ab", 2},
      {"a\xC3", 1},
      {"a\xC3\xBC", 3},
      {"a\xE6\xBC", 1},
      {"a\xE6\xBC\xA2", 4},
      {"\xF0\x9F\x98", 0},
      {"\xF0\x9F\x98\x80", 4},
      {"a\x80\x80\x80", 4},  // stray continuation bytes: nothing can complete them
      {"a\xFF", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_complete_prefix(c.bytes), c.prefix) << c.bytes;
}

}  // namespace
