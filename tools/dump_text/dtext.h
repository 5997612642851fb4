// Small text helpers shared by the dumps.
#pragma once

#include <cstdint>
#include <string>

std::string dtext_quoted(const std::string& s);  // "..." with \" \\ and \xNN for unprintable bytes
// A stretch of addresses from start to end (exclusive) as every output of
// the dump tools writes it: first..last, the last address inside
// ("0x234..0x23F"), each number of at least `digits` hex digits. An empty
// stretch is its start and "(empty)"; a reversed one says so.
std::string dtext_range(uint64_t start, uint64_t end, int digits = 0);
