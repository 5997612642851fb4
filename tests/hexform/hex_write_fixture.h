// What the tests of the Intel hex record writer share: the bytes the test
// builder stores, images placed from them, a conversion checked by srec_cat,
// and the record types and data addresses of an output.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/hexform/hex_test_util.h"

// Stored byte i of section k, as the test builder fills it by default.
inline std::string pattern(int k, size_t from, size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(16 * k + from + i);
  return s;
}

// Bytes from..from+n of section k's stored bytes, placed at addr.
struct Piece {
  uint64_t addr;
  int section;
  size_t from, n;
};

inline Image placed(std::initializer_list<Piece> pieces) {
  Image img;
  for (const Piece& p : pieces)
    EXPECT_TRUE(image_put(img, p.addr, pattern(p.section, p.from, p.n))) << "overlap at " << p.addr;
  return img;
}

// Converts, expects success, and checks the image srec_cat reads.
inline HexResult convert_ok(const AoutFile& f, const std::vector<std::string>& opts, const Image& expected) {
  HexResult r = convert(f, opts);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  expect_srec_image(r.hex_path, expected);
  return r;
}

// The record types of the output, in order ("00", "04", ...).
inline std::vector<std::string> types(const std::string& hex_text) {
  std::vector<std::string> v;
  for (const std::string& line : lines_of(hex_text)) v.push_back(line.substr(7, 2));
  return v;
}

inline std::vector<std::string> addresses_of_data(const std::string& hex_text) {
  std::vector<std::string> v;
  for (const std::string& line : lines_of(hex_text))
    if (line.substr(7, 2) == "00") v.push_back(line.substr(3, 4));
  return v;
}

inline const std::string kEof = ":00000001FF";
