// Shared pieces of the fuzz harnesses: scratch files for the fuzzed input,
// the option line that may precede a load file, the checks made after a run.
//
// Input of the absform and hexform harnesses: a load file, optionally led by
// one line of options. Data that starts with '-' and has a line feed within
// its first kMaxOptionLine bytes is "<options>\n<load file>"; anything else is
// the load file alone, so every a.out file is a valid input as it stands.
// Options are split at spaces; words that could name files or read command
// files are dropped (a harness must never touch a path it did not make).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "aout/aout_format.h"

namespace fuzz {

inline constexpr size_t kMaxOptionLine = 96;

// A failed check: libFuzzer reports the abort with the input that caused it.
[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "\nfuzz check failed: %s\n", what.c_str());
  std::abort();
}

// The directory for scratch files: $FUZZ_TMPDIR, else /dev/shm (memory, no
// disk wear), else $TMPDIR, else /tmp.
inline std::string scratch_dir() {
  if (const char* d = std::getenv("FUZZ_TMPDIR"); d && *d) return d;
  if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  if (const char* d = std::getenv("TMPDIR"); d && *d) return d;
  return "/tmp";
}

// A path of this process (parallel fuzzing jobs never share one), removed
// when the process ends normally.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& suffix)
      : path_(scratch_dir() + "/absform-fuzz-" + std::to_string(::getpid()) + "-" + suffix) {}
  ~ScratchFile() { ::unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& path() const { return path_; }
  void write(std::string_view bytes) const {
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot create " + path_);
    for (size_t done = 0; done < bytes.size();) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) fail("cannot write " + path_);
      done += static_cast<size_t>(n);
    }
    ::close(fd);
  }
  std::string read() const {  // "" when the file does not exist
    std::string s;
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return s;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return s;
  }
  void remove() const { ::unlink(path_.c_str()); }

 private:
  std::string path_;
};

struct Input {
  std::vector<std::string> options;  // filtered option words
  std::string_view file;             // the load file's bytes
  bool version_or_help = false;      // "-V", "-?" or their long spellings: the run ends before any file is read
};

inline Input split_input(const uint8_t* data, size_t size) {
  Input in;
  std::string_view all(reinterpret_cast<const char*>(data), size);
  in.file = all;
  if (all.empty() || all[0] != '-') return in;
  size_t nl = all.substr(0, kMaxOptionLine + 1).find('\n');
  if (nl == std::string_view::npos) return in;
  in.file = all.substr(nl + 1);
  std::string_view line = all.substr(0, nl);
  while (!line.empty()) {
    size_t sp = line.find(' ');
    std::string_view w = line.substr(0, sp);
    line = sp == std::string_view::npos ? std::string_view{} : line.substr(sp + 1);
    w = w.substr(0, w.find('\0'));  // what a program sees of it as a C string
    // File names, "-f" command files, "-o" outputs and quotes (hexform joins
    // quoted words, which could swallow the harness's own paths) stay out.
    if (w.size() < 2 || w[0] != '-' || w[1] == 'f' || w[1] == 'o') continue;
    if (w.find_first_of("\"'\\") != std::string_view::npos) continue;
    if (w == "-V" || w == "-?" || w == "--version" || w == "--help") in.version_or_help = true;
    in.options.emplace_back(w);
  }
  return in;
}

inline std::vector<char*> argv_of(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

inline const uint8_t* bytes_at(std::string_view f, uint64_t at) {
  return reinterpret_cast<const uint8_t*>(f.data()) + at;
}

// A conversion that succeeded must have read a file that reaches the end of
// its range part, for a reader that takes the file with the given layout.
inline void check_range_part_whole(std::string_view f, const aout::Layout& l) {
  if (f.size() < l.ranges_at + aout::kRangeHeader ||
      f.size() <
          l.ranges_at + aout::kRangeHeader + uint64_t{aout::range_count(bytes_at(f, l.ranges_at))} * l.range_size())
    fail("success on a file cut before the end of its range part (" + std::to_string(f.size()) + " bytes)");
}

// The header fields of a file of at least kHeaderNarrow bytes; the count
// extension is there only in version 4 headers (zeros where the file ends).
inline aout::Header header_of(std::string_view f) {
  uint8_t b[aout::kHeaderWide] = {};
  f.copy(reinterpret_cast<char*>(b), sizeof b);
  return aout::shape_of(b).h;
}

}  // namespace fuzz
