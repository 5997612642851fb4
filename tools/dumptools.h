// Entries of the dump tools, callable in-process, and helpers for tests that
// want to check a module or compare memory images without running a program.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Exit code 0 on success, 1 for usage errors and for damaged or faulty input.
int ieeedump_main(int argc, char** argv, std::ostream& out, std::ostream& err);
int aoutdump_main(int argc, char** argv, std::ostream& out, std::ostream& err);

// "<program> v<version> r<revision>\n": the version line of --version, in the
// notation of the formatters' version header.
std::string dump_version_line(const char* program);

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
