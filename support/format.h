// printf-style formatting into std::string (g++ 12 has no <format>).
#pragma once

#include <cstdarg>
#include <string>

// MinGW-w64's C++ library formats with its own printf, which knows %zu and
// %llu; the checks must follow it rather than the Microsoft runtime's.
#if defined(__MINGW32__)
#define PRINTF_FORMAT(fmt_index, first_arg) __attribute__((format(gnu_printf, fmt_index, first_arg)))
#else
#define PRINTF_FORMAT(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#endif

std::string vformat(const char* fmt, va_list ap);
std::string format(const char* fmt, ...) PRINTF_FORMAT(1, 2);
