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
//   bench_gen unit <load file> <records>
//       the same sections, and one assembler unit of local labels that
//       takes up the whole symbol table: the largest unit a file can have.
//
// Everything comes from fixed seeds: the same arguments give the same bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "bench/gen_debug.h"
#include "bench/gen_image.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: bench_gen image <load file> <raw image file> [MiB]\n"
               "       bench_gen debug <load file> <records>\n"
               "       bench_gen unit <load file> <records>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 4 && std::strcmp(argv[1], "image") == 0 && argc <= 5) {
      long mib = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 64;
      if (mib < 1 || mib > 1024) return usage();
      bench_gen::write_image(argv[2], argv[3], static_cast<uint32_t>(mib));
      return 0;
    }
    if (argc == 4 && (std::strcmp(argv[1], "debug") == 0 || std::strcmp(argv[1], "unit") == 0)) {
      long long n = std::strtoll(argv[3], nullptr, 10);
      if (n < 1 || n > 0xFFFFFF) return usage();
      if (argv[1][0] == 'd')
        bench_gen::write_debug(argv[2], static_cast<uint64_t>(n));
      else
        bench_gen::write_one_unit(argv[2], static_cast<uint64_t>(n));
      return 0;
    }
    return usage();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gen: %s\n", e.what());
    return 1;
  }
}
