// Small text helpers shared by the dumps.
#pragma once

#include <string>

std::string dtext_quoted(const std::string& s);  // "..." with \" \\ and \xNN for unprintable bytes
