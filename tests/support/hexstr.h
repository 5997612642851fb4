// Byte helpers for tests: bytes as spaced hex text, and searching for them.
#pragma once

#include <string>
#include <string_view>

std::string hex(std::string_view bytes);                           // "E2 D7 03"
std::string unhex(std::string_view text);                          // "E2 D7 03" -> bytes
bool contains_hex(std::string_view bytes, std::string_view text);  // bytes hold unhex(text)
