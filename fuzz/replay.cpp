// Runs a fuzz harness once on each given file, or on each file of a given
// directory: the regression corpus in builds without libFuzzer (g++, the
// sanitizer build). A harness that finds a fault aborts; otherwise the
// program prints how many inputs it ran and ends with exit code 0. Names are
// UTF-8 inside, as in the programs: on Windows the arguments come from the
// wide command line and the names print through the console's wide calls.
//
//   replay_<harness> <file or directory>...
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "support/host.h"

namespace fs = std::filesystem;

static fs::path path_of(const char* utf8) { return fs::path(std::u8string(utf8, utf8 + std::char_traits<char>::length(utf8))); }

static std::string text_of(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc_in, char** argv_in) {
  HostProgram host(argc_in, argv_in);
  int argc = host.argc();
  char** argv = host.argv();
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg = path_of(argv[i]);
    if (fs::is_directory(arg)) {
      std::vector<fs::path> in_dir;
      for (const auto& e : fs::directory_iterator(arg))
        if (e.is_regular_file()) in_dir.push_back(e.path());
      std::sort(in_dir.begin(), in_dir.end());
      files.insert(files.end(), in_dir.begin(), in_dir.end());
    } else {
      files.push_back(arg);
    }
  }
  for (const fs::path& f : files) {
    std::ifstream is(f, std::ios::binary);
    if (!is) {
      std::cerr << "cannot read " << text_of(f) << std::endl;
      return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    std::cerr << text_of(f) << std::endl;  // shown before a fault aborts the harness
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::cout << files.size() << " inputs replayed\n";
  return 0;
}
