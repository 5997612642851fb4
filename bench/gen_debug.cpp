// The debug file: compiled C units as the compiler writes them, and an
// assembler unit that makes up the exact record count.
#include "bench/gen_debug.h"

#include <cstring>

#include "bench/gen_load.h"

namespace bench_gen {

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

// The sections of a debug file and their contents, after its units.
static void finish(LoadFile& lf, const UnitGen& g, const char* path) {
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
}

void write_one_unit(const char* path, uint64_t records) {
  LoadFile lf;
  lf.syms.reserve(records);
  UnitGen g(lf);
  const size_t kOwn = 3;  // the sections' own records, appended at the end
  if (records < kOwn + 1) throw std::runtime_error("at least 4 records");
  g.asm_unit(0, records - kOwn);
  finish(lf, g, path);
  if (lf.syms.size() != records) throw std::runtime_error("record count mismatch");
}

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

  finish(lf, g, path);
  if (lf.syms.size() != records) throw std::runtime_error("record count mismatch");
}

}  // namespace bench_gen
