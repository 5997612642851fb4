// Temporary files for tests.
#include "tests/support/temp_file.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

// Makes a new directory for each file written, so one file name can be used again and again, and
// moves bytes in binary mode, free of line-end translation.
std::string make_temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string dir = base && *base ? base : TEST_TMP_DIR;
  // An error here is not reported; mkdtemp below fails if the directory is unusable.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // $TMPDIR may name a folder of the build tree
  std::string pattern = dir + "/aout_test.XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable copy with its own NUL.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary directory from " + pattern);
  return buf.data();
}

std::string write_temp_file(const std::string& file_name, std::string_view bytes) {
  std::string path = make_temp_dir() + "/" + file_name;
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check below also catches a write that fails only then.
  f.close();
  if (!f) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
