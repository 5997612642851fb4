// printf-style formatting into std::string (g++ 12 has no <format>).
#pragma once

#include <cstdarg>
#include <string>

#define PRINTF_FORMAT(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

std::string vformat(const char* fmt, va_list ap);
std::string format(const char* fmt, ...) PRINTF_FORMAT(1, 2);
