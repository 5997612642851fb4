// Buffered file input and output: positioned cursors over one open file for
// reading, and one output sink with tell, seek and in-place patching. Both
// move data in large blocks; no per-byte system calls. Every file is binary:
// bytes go in and out as they are, on every host. The calls into the
// operating system sit behind fileio_sys.h (POSIX and Windows sides).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The line end of a text file on this host, for the writers of text output
// (Intel hex): "\r\n" on Windows, "\n" elsewhere. Nothing translates it.
#ifdef _WIN32
inline constexpr std::string_view kTextLineEnd = "\r\n";
#else
inline constexpr std::string_view kTextLineEnd = "\n";
#endif

// A byte buffer for the streams below. Reads and writes fill it before any
// byte is used, so it is never zeroed: zeroing the 64 KiB of every input
// stream and the 256 KiB of the output would cost a small file more than
// converting it.
class IoBuffer {
 public:
  uint8_t* data() { return p_.get(); }
  const uint8_t* data() const { return p_.get(); }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  uint8_t& operator[](size_t i) { return p_[i]; }
  void resize(size_t n) {  // keeps the first bytes, as many as both sizes have
    auto q = std::make_unique_for_overwrite<uint8_t[]>(n);
    if (n_ > 0) std::copy_n(p_.get(), std::min(n, n_), q.get());
    p_ = std::move(q);
    n_ = n;
  }

 private:
  std::unique_ptr<uint8_t[]> p_;
  size_t n_ = 0;
};

// An open input file. Regular files are read with positioned reads, so any
// number of InStream cursors can share it; a pipe can only be read forward.
// A path may use the host's spellings (drive letters and backslashes on
// Windows).
class InFile {
 public:
  InFile() = default;
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  ~InFile();
  bool open(const std::string& path);  // false when it cannot be opened (errno: why; EISDIR: a directory)
  void adopt(int fd);                  // an already open C runtime descriptor (0: standard input), not closed by us
  void open_memory(std::string_view bytes);  // bytes in memory, kept alive by the caller: a seekable file
  void view(const InFile& other);             // reads what other reads; other stays open while this is used
  bool is_open() const { return h_ != kClosed || mem_ != nullptr; }
  bool seekable() const { return seekable_; }
  bool regular() const { return regular_; }       // a regular file (not a pipe or device)
  uint64_t size() const { return size_; }         // of a regular file from base() on, as it was when opened
  uint64_t base() const { return base_; }         // file offset of position 0
  // Does path name this very file? Compares the file's identity (device and
  // inode; on Windows volume serial number and file index), so two
  // spellings of one file are the same file.
  bool same_file(const std::string& path) const;
  // Is the C runtime descriptor fd (1: standard output) open on this very
  // file? A redirection such as ">> input" makes it so.
  bool same_file_as(int fd) const;
  // Up to n bytes from position pos (relative to base()) of a seekable file,
  // or the next bytes of a pipe: the count, 0 at the end, -1 on an error.
  int64_t read_some(uint64_t pos, uint8_t* dst, size_t n) const;

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t h_ = kClosed;  // the system's handle (see fileio_sys.h)
  bool owned_ = false;
  bool seekable_ = false;
  bool regular_ = false;
  uint64_t size_ = 0;
  uint64_t base_ = 0;
  const uint8_t* mem_ = nullptr;  // open_memory's bytes (size_ of them)
};

// A buffered reading position in an InFile. A read at the end of the file
// returns what was there and sets the end-of-file indicator.
class InStream {
 public:
  static constexpr size_t kBufSize = 64 * 1024;
  void attach(InFile* f) { file_ = f; }
  // Moves the position. On a pipe only forward moves work (bytes are read
  // and dropped); a backward move there returns false.
  bool seek(uint64_t pos);
  uint64_t tell() const { return buf_pos_ + off_; }
  int get() {  // next byte, or -1 at the end of the file
    if (off_ < len_) return buf_[off_++];
    return get_slow();
  }
  size_t read(uint8_t* dst, size_t n);  // fewer than n only at the end of the file
  // The next n bytes when the buffer holds all of them (the position moves
  // past them); nullptr otherwise, and nothing moves. A fast path for small
  // fixed-size records; callers fall back to get() or read().
  const uint8_t* take(size_t n) {
    if (len_ - off_ < n) return nullptr;
    const uint8_t* p = buf_.data() + off_;
    off_ += n;
    return p;
  }
  bool eof() const { return eof_; }
  void clear_eof() { eof_ = false; }
  bool io_error() const { return error_; }
  int error_code() const { return error_code_; }  // errno of the first failed read (io_error())

 private:
  int get_slow();
  bool fill();
  InFile* file_ = nullptr;
  IoBuffer buf_;
  uint64_t buf_pos_ = 0;  // file position of buf_[0]
  size_t off_ = 0, len_ = 0;
  uint64_t pipe_pos_ = 0;  // on a pipe: bytes consumed from the descriptor
  bool eof_ = false, error_ = false;
  int error_code_ = 0;
};

// The output: a large buffer over a file (positioned writes) or over a byte
// string in memory. Errors are remembered; close() reports them. A seek back
// into what the buffer still holds (a size patched behind a block) moves
// only the write position: the buffer keeps its bytes up to the furthest
// point written and goes out whole, so patches cost no write of their own.
class OutSink {
 public:
  static constexpr size_t kBufSize = 256 * 1024;
  OutSink() = default;
  OutSink(const OutSink&) = delete;
  OutSink& operator=(const OutSink&) = delete;
  ~OutSink();
  bool open(const std::string& path);  // create or truncate; false on failure
  void open_memory(std::string* dst);  // tests: the bytes go to *dst
  void open_stream(std::ostream* os);  // the bytes go to os in order, no seeking back; close() flushes it
  void adopt(int fd);  // an already open C runtime descriptor (1: standard output): written in order, no seeking back
  bool is_open() const { return h_ != kClosed || mem_ != nullptr || os_ != nullptr; }
  void put(uint8_t b) {
    if (len_ == buf_.size()) flush();
    buf_[len_++] = b;
  }
  void write(const void* p, size_t n);
  // Room for up to n bytes (n <= kBufSize) at the write position, to be
  // filled in place; commit() then moves the position over the bytes used.
  uint8_t* room(size_t n) {
    if (buf_.size() - len_ < n) {
      flush();
      if (buf_.size() < n) buf_.resize(std::max(n, kBufSize));
    }
    return buf_.data() + len_;
  }
  void commit(size_t n) { len_ += n; }
  uint64_t tell() const { return buf_pos_ + len_; }
  void seek(uint64_t pos);
  void flush();
  bool close();  // flushes and closes; false when any write failed
  bool failed() const { return error_; }

 private:
  void start(intptr_t h);  // writes go to h from here on
  static constexpr intptr_t kClosed = -1;
  intptr_t h_ = kClosed;  // the system's handle (see fileio_sys.h)
  bool owned_ = false;
  bool positioned_ = true;  // pwrite works (not a pipe or terminal)
  std::string* mem_ = nullptr;
  std::ostream* os_ = nullptr;
  IoBuffer buf_;
  uint64_t buf_pos_ = 0;
  size_t len_ = 0;   // write position in the buffer
  size_t high_ = 0;  // bytes of the buffer written beyond len_ before a seek back; flush writes them too
  bool error_ = false;
};
