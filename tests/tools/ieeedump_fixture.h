// What the ieeedump tests share: reading the header and ASW records of an
// absform module without the tools under test, the load files the tests
// convert, and a load file's bytes laid out flat.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/oracles/oracles.h"
#include "tests/tools/tool_run.h"

namespace {

// ---- reading an absform module without the tools under test ----

inline size_t header_len(const std::string& m) {  // MB and AD (EC 08 04 CC) before the ASW records
  size_t proc = static_cast<uint8_t>(m[1]);
  return 2 + proc + 1 + static_cast<uint8_t>(m[2 + proc]) + 4;
}
inline size_t asw_at(const std::string& m, int n) { return header_len(m) + 8 * n; }  // E2 D7 n 84 xx xx xx xx
inline uint32_t asw_value(const std::string& m, int n) {
  size_t at = asw_at(m, n) + 4;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(m[at + i]);
  return v;
}
inline void set_asw(std::string& m, int n, uint32_t v) {
  size_t at = asw_at(m, n) + 4;
  for (int i = 0; i < 4; ++i) m[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
inline std::string offset(uint64_t at) {
  char b[32];
  std::snprintf(b, sizeof b, "offset 0x%llX: ", static_cast<unsigned long long>(at));
  return b;
}

// ---- load files ----

inline AoutBuilder one_code_section() {  // the worked module: parts of known length
  AoutBuilder b;
  b.section("code", 0x100, 4).stored("01 02 03 04").kind(0x78);
  b.symbol("_main", {.cls = 0, .flags = 0x40, .value = 0x100, .section = "code"});
  return b;
}

inline AoutBuilder holes_and_kinds() {
  AoutBuilder b;
  b.section("code", 0x1000, 0x40).hole(0x1010, 0x1020).kind(0x78);
  b.section("data", 0x2000, 0x20).hole(0x2000, 0x2008).hole(0x2018, 0x2020);
  b.section("whole", 0x3000, 0x10).kind(121);           // no range records, all stored
  b.section("bss", 0x4000, 0x10).hole(0x4000, 0x4010);  // nothing stored
  b.section("none", 0x5000, 0);
  b.symbol("_start", {.cls = 0, .flags = 0x40, .value = 0x1000, .section = "code"});
  b.symbol("_buf", {.cls = 0, .flags = 0x80, .value = 0x2008, .section = "data"});
  return b;
}

inline AoutBuilder across_64k() {  // LD runs over a 64 KiB boundary; 300 bytes above it
  AoutBuilder b;
  b.section("low", 0xFF80, 0x300).kind(0x78);
  b.section("high", 0x12340, 300);
  return b;
}

inline AoutBuilder many_symbols() {
  AoutBuilder b;
  b.section("code", 0x8000, 0x200).hole(0x8100, 0x8180).kind(0x78);
  for (int i = 0; i < 100; ++i)
    b.symbol("_f" + std::to_string(i), {.cls = 0, .flags = 0x40, .value = 0x8000 + 4 * i, .section = "code"});
  return b;
}

inline AoutBuilder overlapping_sections() {  // the later section wins where they overlap
  AoutBuilder b;
  b.section("vectors", 0x102, 6).stored("11 12 13 14 15 16").kind(0x78);
  b.section("code", 0x100, 4).stored("01 02 03 04").kind(0x78);
  b.section("data", 0x104, 1).stored("2A");
  return b;
}

// The load file's bytes from its lowest to its highest address, gaps filled with fill.
inline std::string flat(const std::vector<ImageChunk>& chunks, char fill) {
  if (chunks.empty()) return "";
  uint64_t low = chunks.front().address;
  std::string s;
  for (const ImageChunk& c : chunks) {
    s.resize(c.address - low, fill);
    s += c.bytes;
  }
  return s;
}

struct Fixture {
  const char* name;
  std::function<AoutBuilder()> make;
};
inline const Fixture kFixtures[] = {{"one code section", one_code_section},
                             {"holes and kinds", holes_and_kinds},
                             {"across 64 KiB", across_64k},
                             {"many symbols", many_symbols},
                             {"overlapping sections", overlapping_sections}};

}  // namespace
