// Oracles for the tests and the fuzzers: a module's or a load file's
// structural check and the memory image it loads, as values, without running
// a program. The dump programs do not link them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// "" when the module (or load file) passes every structural check, else the
// first fault as "offset 0x<hex>: <what is wrong>".
std::string ieee_check(std::string_view module);
std::string aout_check(std::string_view load_file);

// A memory image as address-ordered stretches of consecutive bytes; adjacent
// stretches are merged, so two images with the same bytes compare equal.
struct ImageChunk {
  uint64_t address = 0;
  std::string bytes;
  bool operator==(const ImageChunk&) const = default;
};
// The bytes that the module's LD records load (later loads win), or the
// stored contents of the load file's sections placed between their holes
// (where sections overlap, the later one wins).
// On damaged input the result is empty and error says why. aout_image places
// the bytes by its own reading of the range records, not the model's
// stretches, so that the fuzzers compare two independent readings.
std::vector<ImageChunk> ieee_image(std::string_view module, std::string& error);
std::vector<ImageChunk> aout_image(std::string_view load_file, std::string& error);
