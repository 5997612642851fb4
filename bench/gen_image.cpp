// The image file: a large image of stored contents in six sections, with
// hundreds of alignment holes, and the raw stored bytes beside it.
#include "bench/gen_image.h"

#include <cstring>

#include "bench/gen_load.h"

namespace bench_gen {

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

}  // namespace bench_gen
