// Buffered file input and output: positioned cursors over one open file for
// reading, an input that can be read at any position even when it is a
// piped standard input, and one output sink with tell, seek and in-place
// patching. Both directions move data in large blocks; no per-byte system
// calls. Every file is binary: bytes go in and out as they are, on every
// host. The calls into the operating system sit behind fileio_sys.h (POSIX
// and Windows sides).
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
  // errno of the first read of this file that failed, 0 while none has.
  int read_error() const { return read_error_; }

 private:
  friend class SeekableInput;  // fixes the end of what it reads, and fills a copy of a pipe
  static constexpr intptr_t kClosed = -1;
  intptr_t h_ = kClosed;  // the system's handle (see fileio_sys.h)
  bool owned_ = false;
  bool seekable_ = false;
  bool regular_ = false;
  bool sized_ = false;  // reads end at size_ (as for open_memory's bytes), whatever the file holds beyond
  uint64_t size_ = 0;
  uint64_t base_ = 0;
  const uint8_t* mem_ = nullptr;  // open_memory's bytes (size_ of them)
  mutable int read_error_ = 0;
};

// A buffered reading position in an InFile. A read at the end of the file
// returns what was there and sets the end-of-file indicator.
class InStream {
 public:
  static constexpr size_t kBufSize = 64 * 1024;
  InStream() = default;
  explicit InStream(const InFile& f, size_t buf_size = kBufSize) { attach(&f, buf_size); }
  // Reads f through a buffer of buf_size bytes (a smaller one where reads
  // jump about and each lands near its position).
  void attach(const InFile* f, size_t buf_size = kBufSize) {
    file_ = f;
    buf_size_ = buf_size;
  }
  // Moves the position. On a pipe only forward moves work (bytes are read
  // and dropped); a backward move there returns false.
  bool seek(uint64_t pos);
  uint64_t tell() const { return buf_pos_ + off_; }
  int get() {  // next byte, or -1 at the end of the file
    if (off_ < len_) return buf_[off_++];
    return get_slow();
  }
  int peek() {  // the next byte without moving past it, or -1 at the end of the file
    if (off_ < len_) return buf_[off_];
    const int b = get_slow();
    if (b >= 0) --off_;
    return b;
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
  // The bytes already buffered from the position on (none at the end of the
  // buffer), and a step over n of them (n at most their count).
  const uint8_t* buffered(size_t& n) const {
    n = len_ - off_;
    return buf_.data() + off_;
  }
  void skip_buffered(size_t n) { off_ += n; }
  bool eof() const { return eof_; }
  void clear_eof() { eof_ = false; }
  bool io_error() const { return error_; }
  int error_code() const { return error_code_; }  // errno of the first failed read (io_error())

 private:
  int get_slow();
  bool fill();
  const InFile* file_ = nullptr;
  size_t buf_size_ = kBufSize;
  IoBuffer buf_;
  uint64_t buf_pos_ = 0;  // file position of buf_[0]
  size_t off_ = 0, len_ = 0;
  uint64_t pipe_pos_ = 0;  // on a pipe: bytes consumed from the descriptor
  bool eof_ = false, error_ = false;
  int error_code_ = 0;
};

// An input read at any position: a regular file, standard input, or bytes in
// memory. Standard input that cannot be read at any position (a pipe) is
// copied into a temporary file of its own first (in TMPDIR, else the
// system's place for them), deleted as soon as it is closed, as far as its
// bytes can still make a valid file of the reader's format. A regular file is
// read as it was when opened: reads end at the size it had then.
class SeekableInput {
 public:
  // How much of a stream is worth keeping, told by its format from the bytes
  // copied so far (prefix, whose size() is their count): the length beyond
  // which no byte can belong to a valid file, plus one byte that shows
  // whether more follows; at most prefix.size() when the bytes copied already
  // cannot begin a valid file; UINT64_MAX while the prefix does not tell.
  using Bound = uint64_t (*)(const SeekableInput& prefix);

  SeekableInput() = default;
  SeekableInput(const SeekableInput&) = delete;
  SeekableInput& operator=(const SeekableInput&) = delete;
  // A regular file, or standard input for "-"; false (with the system's
  // reason in why) when it cannot be read. A piped standard input is copied
  // as far as bound allows: the copy stops where the bytes can no longer be
  // a valid file.
  bool open(const std::string& path, std::string& why, Bound bound = nullptr);
  void open_memory(std::string_view bytes);  // the caller keeps the bytes alive
  // Standard input was not read to its end: the copy stopped where its bytes
  // could no longer be a valid file, and more followed.
  bool stopped() const { return stopped_; }
  const InFile& file() const { return *in_; }  // what is read, for InStream cursors
  uint64_t size() const { return in_->size(); }
  size_t read_at(uint64_t pos, uint8_t* dst, size_t n) const;  // fewer than n only at the end or on an error
  // errno of the first read that failed (here or through a cursor over
  // file()), 0 while none has.
  int read_error() const { return in_->read_error(); }
  // Does path name the file being read? Its identity, not its spelling, counts.
  bool same_file(const std::string& path) const { return in_->same_file(path); }
  // Is the standard output the regular file being read? By identity.
  bool is_stdout() const { return in_->same_file_as(1); }

 private:
  bool copy(std::string& why, Bound bound);
  InFile file_, copy_;
  const InFile* in_ = &file_;  // the one of them that is read
  bool stopped_ = false;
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
