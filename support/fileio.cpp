// Buffered file input and output; the system calls are in fileio_sys.h.
#include "support/fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "support/fileio_sys.h"

InFile::~InFile() {
  if (owned_ && h_ != kClosed) sysio::close(h_);
}

bool InFile::open(const std::string& path) {
  sysio::Handle h = sysio::open_read(path);
  if (h == sysio::kNoHandle) return false;
  sysio::Info st;
  if (!sysio::info(h, st) || st.kind == sysio::Kind::directory) {
    const int why = st.kind == sysio::Kind::directory ? EISDIR : errno;
    sysio::close(h);
    errno = why;
    return false;
  }
  h_ = h;
  owned_ = true;
  regular_ = st.kind == sysio::Kind::regular;
  size_ = regular_ ? st.size : 0;
  seekable_ = sysio::position(h) >= 0 && st.kind != sysio::Kind::stream && st.kind != sysio::Kind::device;
  return true;
}

void InFile::adopt(int fd) {
  h_ = sysio::from_descriptor(fd);
  owned_ = false;
  sysio::Info st;
  int64_t at = h_ != kClosed ? sysio::position(h_) : -1;
  regular_ = h_ != kClosed && sysio::info(h_, st) && st.kind == sysio::Kind::regular;
  seekable_ = regular_ && at >= 0;
  base_ = seekable_ ? static_cast<uint64_t>(at) : 0;  // a redirected file is read from where it stands
  size_ = regular_ && st.size > base_ ? st.size - base_ : 0;  // and ends where the file does
}

void InFile::open_memory(std::string_view bytes) {
  // Never null, so an empty buffer is an open, empty file too.
  static constexpr uint8_t kNone = 0;
  mem_ = bytes.empty() ? &kNone : reinterpret_cast<const uint8_t*>(bytes.data());
  size_ = bytes.size();
  regular_ = seekable_ = true;
}

void InFile::view(const InFile& other) {
  h_ = other.h_;
  owned_ = false;
  seekable_ = other.seekable_;
  regular_ = other.regular_;
  size_ = other.size_;
  base_ = other.base_;
  mem_ = other.mem_;
}

bool InFile::same_file(const std::string& path) const { return h_ != kClosed && sysio::same_file(h_, path); }

bool InFile::same_file_as(int fd) const {
  if (h_ == kClosed) return false;
  const sysio::Handle other = sysio::from_descriptor(fd);
  return other != sysio::kNoHandle && sysio::same_file(h_, other);
}

int64_t InFile::read_some(uint64_t pos, uint8_t* dst, size_t n) const {
  if (mem_) {
    if (pos >= size_) return 0;
    const size_t k = static_cast<size_t>(std::min<uint64_t>(n, size_ - pos));
    std::memcpy(dst, mem_ + pos, k);
    return static_cast<int64_t>(k);
  }
  if (h_ == kClosed) return -1;
  if (sized_) {
    if (pos >= size_) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - pos));
  }
  const int64_t k = seekable_ ? sysio::read_at(h_, dst, n, base_ + pos) : sysio::read(h_, dst, n);
  if (k < 0 && read_error_ == 0) read_error_ = errno != 0 ? errno : EIO;
  return k;
}

bool InStream::fill() {
  if (buf_.empty()) buf_.resize(buf_size_);
  buf_pos_ += len_;
  off_ = len_ = 0;
  if (!file_ || !file_->is_open()) return false;
  int64_t n = file_->read_some(buf_pos_, buf_.data(), buf_.size());
  if (n < 0) {
    if (!error_) error_code_ = errno;
    error_ = true;
    return false;
  }
  if (!file_->seekable()) pipe_pos_ += static_cast<uint64_t>(n);
  len_ = static_cast<size_t>(n);
  return n > 0;
}

int InStream::get_slow() {
  if (!fill()) {
    eof_ = true;
    return -1;
  }
  return buf_[off_++];
}

size_t InStream::read(uint8_t* dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (off_ == len_ && !fill()) {
      eof_ = true;
      break;
    }
    size_t k = std::min(n - done, len_ - off_);
    std::memcpy(dst + done, buf_.data() + off_, k);
    off_ += k;
    done += k;
  }
  return done;
}

bool InStream::seek(uint64_t pos) {
  if (pos >= buf_pos_ && pos <= buf_pos_ + len_) {  // inside what is buffered
    off_ = static_cast<size_t>(pos - buf_pos_);
    return true;
  }
  if (file_ && file_->is_open() && !file_->seekable()) {
    if (pos < buf_pos_) return false;
    while (tell() < pos) {  // a pipe: read forward and drop
      off_ = len_;
      if (!fill()) {
        eof_ = true;
        return true;  // the next read meets the end of the file
      }
      if (pos <= buf_pos_ + len_) off_ = static_cast<size_t>(pos - buf_pos_);
    }
    return true;
  }
  buf_pos_ = pos;
  off_ = len_ = 0;
  return true;
}

static std::string reason(int e) { return e != 0 ? std::strerror(e) : "cannot open"; }

bool SeekableInput::open(const std::string& path, std::string& why, Bound bound) {
  if (path == "-") {
    file_.adopt(0);
    if (!file_.is_open()) {
      why = reason(EBADF);
      return false;
    }
    if (!file_.seekable()) return copy(why, bound);
  } else {
    errno = 0;
    if (!file_.open(path)) {
      why = reason(errno);
      return false;
    }
    if (!file_.regular()) {
      why = "not a regular file";
      return false;
    }
  }
  file_.sized_ = true;
  in_ = &file_;
  return true;
}

// Copies standard input as far as bound allows. While it copies, this input
// reads the copy, whose size counts the bytes in it: bound looks at them.
bool SeekableInput::copy(std::string& why, Bound bound) {
  errno = 0;
  const sysio::Handle out = sysio::open_temp();
  if (out == sysio::kNoHandle) {
    why = "cannot make a temporary copy: " + reason(errno);
    return false;
  }
  copy_.h_ = out;
  copy_.owned_ = copy_.seekable_ = copy_.regular_ = copy_.sized_ = true;
  copy_.size_ = 0;
  in_ = &copy_;
  uint64_t& size = copy_.size_;
  uint64_t keep = UINT64_MAX;  // what bound allows
  // While bound cannot tell yet, the first 64 KiB are copied in small
  // slices, so that a stream whose first bytes are no valid file takes
  // hardly more disk than they; beyond them, a chunk at a time.
  static constexpr size_t kSlice = 4096;
  static constexpr uint64_t kSliced = 64 * 1024;
  IoBuffer buf;
  buf.resize(64 * 1024);
  for (;;) {
    errno = 0;
    int64_t n = file_.read_some(0, buf.data(), buf.size());
    if (n < 0) {
      why = reason(file_.read_error());
      return false;
    }
    if (n == 0) break;
    for (size_t from = 0; from < static_cast<size_t>(n);) {
      if (size >= keep) {  // the format's end is reached, and more follows
        stopped_ = true;
        return true;
      }
      size_t put = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(n) - from, keep - size));
      if (bound != nullptr && keep == UINT64_MAX && size < kSliced) put = std::min(put, kSlice);
      for (size_t done = 0; done < put;) {
        errno = 0;
        int64_t k = sysio::write_at(out, buf.data() + from + done, put - done, size + done);
        if (k <= 0) {
          why = "cannot make a temporary copy: " + reason(errno != 0 ? errno : EIO);
          return false;
        }
        done += static_cast<size_t>(k);
      }
      size += put;
      from += put;
      if (bound != nullptr && keep == UINT64_MAX) {
        keep = bound(*this);
        if (keep < size) {  // the bytes copied already reach past what can be valid
          size = keep;
          stopped_ = true;
          return true;
        }
      }
    }
  }
  return true;
}

void SeekableInput::open_memory(std::string_view bytes) {
  file_.open_memory(bytes);
  in_ = &file_;
}

size_t SeekableInput::read_at(uint64_t pos, uint8_t* dst, size_t n) const {
  size_t done = 0;
  while (done < n) {
    const int64_t k = in_->read_some(pos + done, dst + done, n - done);
    if (k <= 0) break;
    done += static_cast<size_t>(k);
  }
  return done;
}

OutSink::~OutSink() {
  if (owned_ && h_ != kClosed) {
    flush();
    sysio::close(h_);
  }
}

bool OutSink::open(const std::string& path) {
  sysio::Handle h = sysio::open_write(path);
  if (h == sysio::kNoHandle) return false;
  start(h);
  owned_ = true;
  sysio::Info st;
  positioned_ = sysio::info(h, st) && st.kind == sysio::Kind::regular;
  return true;
}

// A descriptor opened by someone else (standard output) is written at its own
// file offset, as the shell left it (">>", or after earlier output), and that
// offset moves on, so later writers to the same file follow our bytes.
void OutSink::adopt(int fd) { start(sysio::from_descriptor(fd)); }

void OutSink::start(intptr_t h) {
  h_ = h;
  owned_ = false;
  positioned_ = false;
  buf_.resize(kBufSize);
  buf_pos_ = 0;
  len_ = high_ = 0;
}

void OutSink::open_memory(std::string* dst) {
  mem_ = dst;
  mem_->clear();
  buf_.resize(kBufSize);
}

void OutSink::open_stream(std::ostream* os) {
  start(kClosed);
  os_ = os;
}

void OutSink::write(const void* p, size_t n) {
  const uint8_t* s = static_cast<const uint8_t*>(p);
  while (n > 0) {
    if (len_ == buf_.size()) flush();
    size_t k = std::min(n, buf_.size() - len_);
    std::memcpy(buf_.data() + len_, s, k);
    len_ += k;
    s += k;
    n -= k;
  }
}

void OutSink::flush() {
  const size_t end = std::max(len_, high_);
  high_ = 0;
  if (end == 0) return;
  if (mem_) {
    if (mem_->size() < buf_pos_ + end) mem_->resize(buf_pos_ + end);
    std::memcpy(mem_->data() + buf_pos_, buf_.data(), end);
  } else if (os_) {
    if (!os_->write(reinterpret_cast<const char*>(buf_.data()), static_cast<std::streamsize>(end))) error_ = true;
  } else if (h_ != kClosed) {
    size_t done = 0;
    while (done < end) {
      int64_t n = positioned_ ? sysio::write_at(h_, buf_.data() + done, end - done, buf_pos_ + done)
                              : sysio::write(h_, buf_.data() + done, end - done);
      if (n <= 0) {
        error_ = true;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  buf_pos_ += len_;
  len_ = 0;
}

void OutSink::seek(uint64_t pos) {
  const size_t end = std::max(len_, high_);
  if ((positioned_ || mem_) && pos >= buf_pos_ && pos <= buf_pos_ + end) {  // inside the buffer
    high_ = end;
    len_ = static_cast<size_t>(pos - buf_pos_);
    return;
  }
  flush();
  if (!positioned_ && !mem_ && pos != buf_pos_) error_ = true;  // a pipe cannot go back
  buf_pos_ = pos;
}

bool OutSink::close() {
  flush();
  if (owned_ && h_ != kClosed) {
    if (!sysio::close(h_)) error_ = true;
  }
  if (os_ && !os_->flush()) error_ = true;
  h_ = kClosed;
  owned_ = false;
  mem_ = nullptr;
  os_ = nullptr;
  return !error_;
}
