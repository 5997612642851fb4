// What both kinds of benchmark load file share: names built from pieces, a
// seeded generator, the output file, and the load file itself, written
// section by section from a callback that fills the stored bytes.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aout/aout_format.h"

namespace bench_gen {

using namespace aout;

// Names built by appending pieces (g++ 12 warns falsely, -Wrestrict, about
// a literal + std::string temporary).
inline void append(std::string& s, std::string_view v) { s += v; }
inline void append(std::string& s, std::integral auto v) { s += std::to_string(v); }
template <typename... Parts>
std::string cat(const Parts&... parts) {
  std::string s;
  (append(s, parts), ...);
  return s;
}

// xorshift64*: fast, and the same sequence on every host.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull | 1) {}
  uint64_t next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 0x2545F4914F6CDD1Dull;
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  uint32_t range(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }  // lo..hi
  bool chance(uint32_t percent) { return below(100) < percent; }
};

class File {
 public:
  explicit File(const char* path) : path_(path), f_(std::fopen(path, "wb")) {
    if (!f_) throw std::runtime_error(cat("cannot create ", path));
  }
  ~File() {
    if (f_) std::fclose(f_);
  }
  void write(const void* p, size_t n) {
    if (n && std::fwrite(p, 1, n, f_) != n) throw std::runtime_error(cat("cannot write ", path_));
  }
  void close() {
    if (std::fclose(f_) != 0) throw std::runtime_error(cat("cannot write ", path_));
    f_ = nullptr;
  }

 private:
  std::string path_;
  FILE* f_;
};

// A section as the locator lays it out: holes in ascending order, the
// stored size derived from them.
struct Section {
  std::string name;
  uint32_t start = 0, size = 0, align = 2;
  uint8_t kind = 0;  // desc bits 8-15 of its own record: 0x78 code, 121 no range records
  std::vector<std::pair<uint32_t, uint32_t>> holes;
  uint32_t stored() const {
    uint32_t h = 0;
    for (auto [a, b] : holes) h += b - a;
    return size - h;
  }
};

// One symbol record; name is an offset into the name pool plus 1 (0: no name).
struct Sym {
  uint32_t name = 0;
  uint16_t type = 0, desc = 0;
  uint32_t value = 0;
  uint16_t section = 0;
};

// The load file: sections, their stored bytes from a callback, symbols and
// names. The sections' own class-1 records are appended last, where the
// readers look for them.
struct LoadFile {
  std::vector<Section> sections;
  std::vector<Sym> syms;
  std::string names;
  // Fills the next n stored bytes of section i.
  std::function<void(size_t i, uint8_t* dst, size_t n)> contents;

  uint32_t name(std::string_view s) {
    if (s.empty()) return 0;
    uint32_t at = static_cast<uint32_t>(names.size()) + 1;
    names.append(s);
    names.push_back('\0');
    return at;
  }
  void sym(int cls, int desc, int64_t value, std::string_view nm = {}, int section = 0, int flags = 0) {
    syms.push_back({name(nm), static_cast<uint16_t>(cls << 8 | flags), static_cast<uint16_t>(desc),
                    static_cast<uint32_t>(value), static_cast<uint16_t>(section)});
  }

  void write(const char* path, const char* raw_path) {
    for (size_t i = 0; i < sections.size(); ++i) {
      const Section& s = sections[i];
      sym(kClassSecType, s.kind << 8, s.start, s.name, static_cast<int>(i) + 2);
    }
    uint64_t image = 0;
    for (const Section& s : sections) image += s.stored();
    uint32_t nsec = static_cast<uint32_t>(sections.size()), nsym = static_cast<uint32_t>(syms.size());
    if (nsym > 0xFFFFFF || image > 0xFFFFFFFF) throw std::runtime_error("too large for the load-file fields");
    const uint64_t names_at = kHeaderWide + uint64_t{kSectionSize} * nsec + image + uint64_t{kSymbolWide} * nsym;

    File f(path);
    uint8_t h[kHeaderWide] = {};
    put_u16le(h + kOffMagic, 1);
    h[kOffVersion] = kVersionWide;
    h[kOffProcessor] = kProc80166;
    put_u16le(h + kOffSections, nsec);
    put_u16le(h + kOffSymbols, nsym & 0xFFFF);
    put_u32le(h + kOffImage, static_cast<uint32_t>(image));
    put_u32le(h + kOffNames, static_cast<uint32_t>(names.size()));
    put_u16le(h + kOffCountExt, nsym >> 16);
    f.write(h, sizeof h);
    for (const Section& s : sections) {
      uint8_t r[kSectionSize];
      put_u32le(r, s.start);
      put_u32le(r + 4, s.size);
      put_u32le(r + 8, 0);
      put_u32le(r + 12, s.stored());
      put_u32le(r + 16, s.align);
      f.write(r, sizeof r);
    }

    std::unique_ptr<File> raw = raw_path ? std::make_unique<File>(raw_path) : nullptr;
    std::vector<uint8_t> buf(1 << 20);
    for (size_t i = 0; i < sections.size(); ++i) {
      for (uint64_t left = sections[i].stored(); left > 0;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(left, buf.size()));
        contents(i, buf.data(), n);
        f.write(buf.data(), n);
        if (raw) raw->write(buf.data(), n);
        left -= n;
      }
    }
    if (raw) raw->close();

    std::vector<uint8_t> out;
    out.reserve(uint64_t{kSymbolWide} * nsym);
    for (const Sym& s : syms) {
      uint8_t r[kSymbolWide];
      put_u32le(r, s.name ? static_cast<uint32_t>(names_at + s.name - 1) : 0);
      put_u16le(r + 4, s.type);
      put_u16le(r + 6, s.desc);
      put_u32le(r + 8, s.value);
      put_u16le(r + 12, s.section);
      out.insert(out.end(), r, r + sizeof r);
    }
    f.write(out.data(), out.size());
    f.write(names.data(), names.size());

    uint32_t nranges = 0;
    for (const Section& s : sections) nranges += static_cast<uint32_t>(s.holes.size());
    if (nranges > 0xFFFF) throw std::runtime_error("too many holes for the range header");
    uint8_t rh[kRangeHeader] = {};
    put_u16le(rh + 4, nranges);
    f.write(rh, sizeof rh);
    for (size_t i = 0; i < sections.size(); ++i)
      for (auto [a, b] : sections[i].holes) {
        uint8_t r[kRangeWide] = {};
        put_u32le(r + 4, a);
        put_u32le(r + 8, b);
        put_u16le(r + 12, static_cast<uint32_t>(i) + 2);
        f.write(r, sizeof r);
      }
    f.close();
  }
};

}  // namespace bench_gen
