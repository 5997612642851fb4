// Writes large synthetic load files for the benchmarks, streamed straight to
// disk (the image is never held whole):
//
//   bench_gen image <load file> <raw image file> [MiB]
//       an image of MiB (default 64) MiB of stored contents in six sections:
//       a vector table without range records, code and constant sections
//       with hundreds of alignment holes, initialised data with long zero
//       runs, a far code section without holes and a zero-initialised
//       section that is one hole; a few public symbols and the section type
//       records. The raw image file receives exactly the stored bytes, in
//       file order, for the peer converters.
//
//   bench_gen debug <load file> <records>
//       a symbol table of exactly <records> symbol records in compiled C
//       units as the compiler writes them: base types, typedefs, pointers,
//       structures, enumerations, arrays, procedure types, register names,
//       globals, statics, externals, procedures with parameters, automatics,
//       nested blocks, lifetimes, line numbers, source file changes and
//       stack adjustments, local and public symbols and section blocks; an
//       assembler unit of local labels makes up the exact count. The code,
//       data and constant sections hold what the units place there.
//
// Everything comes from fixed seeds: the same arguments give the same bytes.
#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aout/aout_format.h"

namespace {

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

// ---- the image file ----

// A section of `stored` bytes from `start`, cut into modules of 2..64 KiB
// with an alignment gap (a hole) of 16..240 bytes after each.
Section holey(std::string name, uint32_t start, uint32_t stored, uint8_t kind, Rng& rng) {
  Section s{std::move(name), start, 0, 2, kind, {}};
  uint32_t at = start, left = stored;
  while (left > 0) {
    uint32_t module = std::min(left, rng.range(1024, 32768) * 2);
    at += module;
    left -= module;
    if (left > 0) {
      uint32_t gap = rng.range(1, 15) * 16;
      s.holes.emplace_back(at, at + gap);
      at += gap;
    }
  }
  s.size = at - start;
  return s;
}

void write_image(const char* path, const char* raw_path, uint32_t mib) {
  const uint32_t total = mib << 20;
  Rng rng(64);
  LoadFile lf;
  Section vectors{"vectors", 0, 0x200, 2, kKindNoRanges, {}};
  uint32_t code_size = total / 100 * 40, const_size = total / 100 * 25, data_size = total / 100 * 20;
  uint32_t far_size = total - vectors.size - code_size - const_size - data_size;
  Section code = holey("code", 0x10000, code_size, 0x78, rng);
  uint32_t next = (code.start + code.size + 0xFFFF) & ~0xFFFFu;
  Section cnst = holey("const", next, const_size, 0, rng);
  next = (cnst.start + cnst.size + 0xFFFF) & ~0xFFFFu;
  Section data = holey("data", next, data_size, 0, rng);
  next = (data.start + data.size + 0xFFFF) & ~0xFFFFu;
  Section bss{"bss", next, 0x100000, 2, 0, {{next, next + 0x100000}}};
  next += 0x100000;
  Section far{"far_code", next, far_size, 2, 0x78, {}};
  lf.sections = {vectors, code, cnst, data, bss, far};

  // Section types (92) and M-values (93), as the locator writes them, and
  // some public entry points.
  const int types[] = {1, 1, 2, 2, 3, 1};
  for (size_t i = 0; i < lf.sections.size(); ++i) {
    const Section& s = lf.sections[i];
    lf.sym(kClassSecBlock, types[i], s.start, {}, static_cast<int>(i) + 2);
    lf.sym(kClassSecEnd, 1, uint64_t{s.start} + s.size, {}, static_cast<int>(i) + 2);
  }
  for (int i = 0; i < 64; ++i) lf.sym(kClassPlain, 0, code.start + 0x100u * i, cat("_entry_", i), 3, kPublicBit7);

  // Code and far code: random instruction bytes; constants: tables of
  // words; data: initialised words between long runs of zeros.
  std::vector<Rng> gens;
  for (size_t i = 0; i < lf.sections.size(); ++i) gens.emplace_back(1000 + i);
  lf.contents = [&gens](size_t i, uint8_t* dst, size_t n) {
    Rng& g = gens[i];
    for (size_t k = 0; k < n; k += 8) {
      uint64_t v = g.next();
      if (i == 2) v &= 0x0FFF0FFF0FFF0FFFull;   // small table values
      if (i == 3 && (k >> 12) % 4 != 0) v = 0;  // three pages of zeros in four
      std::memcpy(dst + k, &v, std::min<size_t>(8, n - k));
    }
  };
  lf.write(path, raw_path);
}

// ---- the debug file ----

// Builds compiled C units record by record, placing their code, data and
// constants one after another in the three sections.
class UnitGen {
 public:
  static constexpr uint32_t kCodeStart = 0x010000, kDataStart = 0xC00000, kConstStart = 0x800000;
  static constexpr int kCode = 2, kData = 3, kConst = 4;  // section numbers

  explicit UnitGen(LoadFile& lf) : lf_(lf) {}
  uint32_t code_end() const { return code_; }
  uint32_t data_end() const { return data_; }
  uint32_t const_end() const { return const_; }

  // One C unit; its records are appended to the load file.
  void c_unit(int u) {
    Rng rng(u + 7);
    const std::string mod = cat("m", u);
    const uint32_t code0 = code_, data0 = data_;
    lf_.sym(4, 0, 0, cat(mod, ".obj"));
    lf_.sym(80, 0, 16, cat(mod, ".c"));
    lf_.sym(82, 0, 1);

    // Base types: type numbers 1..9.
    next_type_ = 1;
    struct Base {
      const char* name;
      int bits;
    };
    scalars_.clear();
    for (Base b :
         {Base{"int", 16}, Base{"unsigned int", 16}, Base{"char", 8}, Base{"unsigned char", 8}, Base{"long", 32},
          Base{"unsigned long", 32}, Base{"float", 32}, Base{"double", 64}, Base{"void", 0}}) {
      int t = next_type_++;
      lf_.sym(45, t, int64_t{b.bits} << 16, b.name);
      if (b.bits) scalars_.push_back(t);
    }
    const int t_void = next_type_ - 1, t_int = 1;
    for (const char* td : {"uint8_t", "uint16_t", "int32_t"}) {  // typedefs
      int t = next_type_++;
      lf_.sym(13, t, td[0] == 'u' ? (td[4] == '8' ? 4 : 2) : 5, std::string(td));
      scalars_.push_back(t);
    }
    std::vector<int> structs, pointers;
    const int nstructs = rng.range(1, 5);
    for (int s = 0; s < nstructs; ++s) {
      int t = next_type_++;
      lf_.sym(40, t, 0, cat(mod, "_rec", s));
      int nmem = rng.range(2, 9), bit = 0;
      for (int m = 0; m < nmem; ++m) {
        int mt = m % 3 == 2 && !pointers.empty() ? pointers[rng.below(static_cast<uint32_t>(pointers.size()))]
                                                 : scalars_[rng.below(static_cast<uint32_t>(scalars_.size()))];
        lf_.sym(23, mt, bit, cat("f", m));
        bit += 16;
      }
      lf_.sym(18, 0, bit);
      structs.push_back(t);
      int p = next_type_++;  // a pointer to it
      lf_.sym(38, p, t);
      pointers.push_back(p);
    }
    {
      int p = next_type_++;  // char *
      lf_.sym(38, p, 3);
      pointers.push_back(p);
    }
    const int nenums = rng.range(0, 3);
    for (int e = 0; e < nenums; ++e) {
      int t = next_type_++;
      lf_.sym(14, t, 0, cat(mod, "_mode", e));
      int n = rng.range(2, 8);
      for (int k = 0; k < n; ++k) lf_.sym(33, 0, k, cat(mod, "_M", e, "_", k));
      scalars_.push_back(t);
    }
    std::vector<int> arrays;
    const int narrays = rng.range(1, 3);
    for (int a = 0; a < narrays; ++a) {
      int t = next_type_++;
      lf_.sym(5, t, t_int, cat("tab", a));
      lf_.sym(47, t, 1);
      lf_.sym(30, 0, 0);
      lf_.sym(49, 0, rng.range(3, 63));
      arrays.push_back(t);
    }
    const int t_handler = next_type_++;  // void (*)(void) style procedure type
    lf_.sym(55, t_handler, t_void, "handler");

    // Register names of the unit's register variables.
    for (int n = 12; n <= 15; ++n) lf_.sym(83, n, 0, cat("r", n));

    // Globals, statics and externals.
    const int nglobals = rng.range(2, 12);
    for (int g = 0; g < nglobals; ++g) {
      int t = g % 4 == 3   ? arrays[g % arrays.size()]
              : g % 4 == 2 ? structs[g % structs.size()]
                           : scalars_[rng.below(static_cast<uint32_t>(scalars_.size()))];
      lf_.sym(g % 3 == 0 ? 31 : 22, t, data_, cat(mod, "_g", g));
      data_ += rng.range(1, 8) * 2;
    }
    const int nconst = rng.range(0, 3);
    for (int c = 0; c < nconst; ++c) {
      lf_.sym(31, arrays[0], const_, cat(mod, "_k", c));
      const_ += 64;
    }
    const int nextern = rng.range(1, 6);
    for (int x = 0; x < nextern; ++x)
      lf_.sym(58, x % 2 ? t_handler : scalars_[x % scalars_.size()], 0, cat("ext", (u * 7 + x) % 500));

    // Procedures.
    line_ = 1;
    const int nprocs = rng.range(2, 14);
    std::vector<std::pair<std::string, uint32_t>> locals;
    for (int p = 0; p < nprocs; ++p) {
      std::string name = cat(mod, "_f", p);
      locals.emplace_back(cat("_", name), code_);
      procedure(rng, name, t_void, pointers);
    }

    // Local and public symbols, then the unit's section blocks.
    for (size_t i = 0; i < locals.size(); ++i)
      lf_.sym(kClassPlain, 0, locals[i].second, locals[i].first, kCode, i % 2 ? 0 : kPublicBit7);
    lf_.sym(92, 1, code0, {}, kCode);
    lf_.sym(93, 1, code_, {}, kCode);
    if (data_ != data0) {
      lf_.sym(92, 2, data0, {}, kData);
      lf_.sym(93, 1, data_, {}, kData);
    }
  }

  // An assembler unit of n records: its module record and local labels.
  void asm_unit(int u, size_t n) {
    lf_.sym(4, 0, 0, cat("a", u, ".obj"));
    for (size_t i = 1; i < n; ++i) {
      lf_.sym(kClassPlain, 0, code_, cat("L", u, "_", i), kCode);
      code_ += 4;
    }
  }

 private:
  void line(Rng& rng) {
    line_ += rng.range(1, 4);
    lf_.sym(2, line_, code_);
    code_ += rng.range(1, 6) * 2;
  }

  // A procedure with parameters in registers, automatics that move between
  // the stack frame and registers, lines, maybe a nested block with its own
  // automatic, a stack adjustment and lines from an included file.
  void procedure(Rng& rng, const std::string& name, int t_void, const std::vector<int>& pointers) {
    const uint32_t start = code_;
    const int nparams = rng.range(0, 3), nautos = rng.range(0, 4);
    auto any_type = [&] {
      return rng.chance(25) ? pointers[rng.below(static_cast<uint32_t>(pointers.size()))]
                            : scalars_[rng.below(static_cast<uint32_t>(scalars_.size()))];
    };
    lf_.sym(37, rng.chance(30) ? t_void : any_type(), start, name);
    lf_.sym(8, 0, 0);
    std::vector<int> ptypes;
    for (int i = 0; i < nparams; ++i) {
      ptypes.push_back(any_type());
      lf_.sym(36, ptypes.back(), 0);
    }
    const int frame = 2 * nautos + 2 * static_cast<int>(rng.below(4));
    lf_.sym(95, frame, 2);
    int key = 0;
    std::vector<int> keys;
    for (int i = 0; i < nparams; ++i) {
      lf_.sym(99, ptypes[i], ++key, cat("p", i));
      lf_.sym(100, key, start, cat("R", 12 + i));
      keys.push_back(key);
    }
    for (int i = 0; i < nautos; ++i) {
      lf_.sym(98, any_type(), ++key, cat("a", i));
      char off[16];
      std::snprintf(off, sizeof off, "-%x", 2 * (i + 1));
      lf_.sym(101, key, code_, off);
      keys.push_back(key);
    }
    lf_.sym(2, line_, start);
    const int nlines = rng.range(3, 30);
    for (int l = 0; l < nlines; ++l) {
      line(rng);
      if (!keys.empty() && rng.chance(12)) {  // a variable changes place
        int k = keys[rng.below(static_cast<uint32_t>(keys.size()))];
        switch (rng.below(3)) {
          case 0: lf_.sym(100, k, code_, cat("R", 4 + rng.below(8))); break;
          case 1: lf_.sym(101, k, code_, cat("-", 2 * rng.range(1, 8))); break;
          default: lf_.sym(102, k, code_); break;
        }
      }
      if (rng.chance(5)) lf_.sym(96, 2 * rng.range(1, 4), code_);
      if (l == nlines / 2 && rng.chance(30)) block(rng);
      if (l == nlines / 3 && rng.chance(10)) {  // code from an included file
        lf_.sym(29, 0, 0, "inline.h");
        lf_.sym(86, 0, 0);
        for (int k = 0; k < 3; ++k) line(rng);
        lf_.sym(86, 0, 0);
      }
    }
    if (rng.chance(20)) lf_.sym(24, scalars_[0], data_, cat(name, "_count"));  // a static local
    if (rng.chance(20)) data_ += 2;
    code_ += 2;
    lf_.sym(17, 0, code_);
    code_ += 2;
  }

  void block(Rng& rng) {
    lf_.sym(9, 0, code_);
    lf_.sym(98, scalars_[0], 100, "i");
    lf_.sym(100, 100, code_, "R5");
    for (int k = rng.range(1, 4); k > 0; --k) line(rng);
    lf_.sym(102, 100, code_);
    lf_.sym(15, 0, code_);
  }

  LoadFile& lf_;
  uint32_t code_ = kCodeStart, data_ = kDataStart, const_ = kConstStart;
  int next_type_ = 1;
  int line_ = 1;
  std::vector<int> scalars_;
};

void write_debug(const char* path, uint64_t records) {
  LoadFile lf;
  lf.syms.reserve(records);
  UnitGen g(lf);
  const size_t kOwn = 3;             // the sections' own records, appended at the end
  const size_t kLargestUnit = 4000;  // well above what one C unit can take
  if (records < kOwn + 2 * kLargestUnit) throw std::runtime_error("at least 8003 records");
  int u = 0;
  while (lf.syms.size() + kOwn + 2 * kLargestUnit <= records) g.c_unit(u++);
  g.asm_unit(u, records - kOwn - lf.syms.size());

  // Code and constants: random bytes; data: words.
  Section code{"code", UnitGen::kCodeStart, g.code_end() - UnitGen::kCodeStart, 2, 0x78, {}};
  Section data{"data", UnitGen::kDataStart, g.data_end() - UnitGen::kDataStart, 2, 0, {}};
  Section cnst{"const", UnitGen::kConstStart, g.const_end() - UnitGen::kConstStart, 2, 0, {}};
  lf.sections = {code, data, cnst};
  Rng rng(5);
  lf.contents = [&rng](size_t, uint8_t* dst, size_t n) {
    for (size_t k = 0; k < n; k += 8) {
      uint64_t v = rng.next();
      std::memcpy(dst + k, &v, std::min<size_t>(8, n - k));
    }
  };
  lf.write(path, nullptr);
  if (lf.syms.size() != records) throw std::runtime_error("record count mismatch");
}

int usage() {
  std::fprintf(stderr,
               "usage: bench_gen image <load file> <raw image file> [MiB]\n"
               "       bench_gen debug <load file> <records>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 4 && std::strcmp(argv[1], "image") == 0 && argc <= 5) {
      long mib = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 64;
      if (mib < 1 || mib > 1024) return usage();
      write_image(argv[2], argv[3], static_cast<uint32_t>(mib));
      return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "debug") == 0) {
      long long n = std::strtoll(argv[3], nullptr, 10);
      if (n < 1 || n > 0xFFFFFF) return usage();
      write_debug(argv[2], static_cast<uint64_t>(n));
      return 0;
    }
    return usage();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gen: %s\n", e.what());
    return 1;
  }
}
