// The image file of the benchmarks (bench_gen image).
#pragma once

#include <cstdint>

namespace bench_gen {

void write_image(const char* path, const char* raw_path, uint32_t mib);

}  // namespace bench_gen
