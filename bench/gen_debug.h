// The debug files of the benchmarks (bench_gen debug, bench_gen unit).
#pragma once

#include <cstdint>

namespace bench_gen {

void write_debug(const char* path, uint64_t records);
// One assembler unit of local labels: exactly <records> symbol records.
void write_one_unit(const char* path, uint64_t records);

}  // namespace bench_gen
