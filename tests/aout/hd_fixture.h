// absform's reader over a built load file, for the reader's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "aout/hd.h"
#include "absform_shared/tgt.h"
#include "tests/support/aout_builder.h"

inline const std::string kEof = "Fatal error: unexpected end of file on input\n";

// Over a file by its path, or over a built file's bytes in memory.
struct Reader {
  TgtState tgt;
  std::string bytes;
  aout::LoadFile hd;
  explicit Reader(const std::string& path) { open(path); }
  explicit Reader(const AoutFile& f) : bytes(f.bytes()) { open(std::string_view(bytes)); }
  static Reader of_bytes(std::string b) { return Reader(std::move(b), 0); }

 private:
  Reader(std::string b, int) : bytes(std::move(b)) { open(std::string_view(bytes)); }
  template <class In>
  void open(const In& in) {  // as absform opens its input
    hd_open(hd, tgt, in);
    tgt_header(tgt, hd.h);
  }
};

// Bytes without a period, so a byte read from the wrong place shows.
inline std::string noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

inline void expect_symbol(const aout::SymRec& got, const aout::SymRec& want, int64_t index) {
  EXPECT_EQ(got.name, want.name) << index;
  EXPECT_EQ(got.type, want.type) << index;
  EXPECT_EQ(got.desc, want.desc) << index;
  EXPECT_EQ(got.value, want.value) << index;
  EXPECT_EQ(got.section, want.section) << index;
}
