// UTF-8 and UTF-16 conversions for the system boundary: the wide command
// line and wide paths of Windows, its console, and command files saved as
// UTF-16. Inside the programs all text is UTF-8. Pure functions, no system
// calls; bytes that are not well-formed become U+FFFD, one per faulty byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Appends the UTF-8 form of code point c (U+FFFD for a surrogate or a value
// beyond U+10FFFF).
void utf8_append(std::string& out, char32_t c);
// Appends the UTF-16 form of code point c (the same substitutions).
void utf16_append(std::u16string& out, char32_t c);

// Decodes the code point at s[i] and moves i past it. A byte that starts no
// well-formed sequence (a stray continuation byte, an overlong form, a
// surrogate, a value beyond U+10FFFF, a sequence cut short) yields U+FFFD
// and moves i by one.
char32_t utf8_next(std::string_view s, size_t& i);

std::u16string utf16_from_utf8(std::string_view s);
// An unpaired surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view s);

// The length of the longest prefix of s that does not end inside a sequence
// that the bytes after s could still complete: what a writer can pass on
// now, keeping the rest for the next bytes.
size_t utf8_complete_prefix(std::string_view s);
