// Input of the dump tools: a file, standard input or bytes in memory, read
// at any position through a buffered cursor. A read past the end delivers
// fewer bytes, and the callers report what is missing; a failed read does
// too, and is remembered, so that the programs name it as a read error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/fileio.h"

class ByteSrc {
 public:
  // How much of a stream is worth keeping, told by its format from the
  // bytes copied so far (prefix, whose size() is their count): the length
  // beyond which no byte can belong to a valid file, plus one byte that shows
  // whether more follows; at most prefix.size() when the bytes copied already
  // cannot begin a valid file; UINT64_MAX while the prefix does not tell.
  using Bound = uint64_t (*)(const ByteSrc& prefix);

  ByteSrc() = default;
  ByteSrc(const ByteSrc&) = delete;
  ByteSrc& operator=(const ByteSrc&) = delete;
  ~ByteSrc();
  // A regular file, or standard input for "-"; false (with the system's
  // reason in why) when it cannot be read. Standard input that cannot be
  // read at any position (a pipe) is copied to a temporary file first (in
  // TMPDIR, else the system's place for them), as far as bound allows: the
  // copy stops where the bytes can no longer be a valid file.
  bool open(const std::string& path, std::string& why, Bound bound = nullptr);
  // Standard input was not read to its end: the copy stopped where its bytes
  // could no longer be a valid file, and more followed.
  bool stopped() const { return stopped_; }
  void attach(std::string_view bytes);  // the caller keeps the bytes alive
  const InFile& file() const { return *in_; }  // what is read (after open or attach)
  uint64_t size() const { return size_; }
  size_t read_at(uint64_t pos, uint8_t* dst, size_t n) const;  // fewer than n only at the end or on an error
  // errno of the first read that failed, 0 while none has.
  int read_error() const { return error_; }
  // Does path name the file being read? Its identity, not its spelling, counts.
  bool same_file(const std::string& path) const { return in_->same_file(path); }
  // Is the standard output the regular file being read (after open)? By
  // identity: device and inode, on Windows volume and file index.
  bool is_stdout() const;

 private:
  bool spool(std::string& why, Bound bound);
  InFile file_, spool_;
  const InFile* in_ = &file_;  // the one of them that is read
  std::string path_;           // as opened ("-": standard input)
  int tmp_ = -1;               // C runtime descriptor of the temporary file behind spool_
  uint64_t size_ = 0;
  bool stopped_ = false;
  mutable int error_ = 0;
};

// A sequential reading position with its own buffer; several cursors may
// share one source.
class ByteCursor {
 public:
  explicit ByteCursor(const ByteSrc& src, size_t buf_size = 64 * 1024) : src_(src), buf_(buf_size) {}
  void seek(uint64_t pos);
  uint64_t tell() const { return buf_pos_ + off_; }
  bool at_end() { return peek() < 0; }
  int peek() {
    if (off_ < len_) return buf_[off_];
    return fill() ? buf_[off_] : -1;
  }
  int get() {  // the next byte, or -1 at the end
    if (off_ < len_) return buf_[off_++];
    return fill() ? buf_[off_++] : -1;
  }
  size_t read(uint8_t* dst, size_t n);  // fewer than n only at the end
  void skip(uint64_t n) { seek(tell() + n); }

 private:
  bool fill();
  const ByteSrc& src_;
  std::vector<uint8_t> buf_;
  uint64_t buf_pos_ = 0;  // source position of buf_[0]
  size_t off_ = 0, len_ = 0;
};
