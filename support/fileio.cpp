// Buffered file input and output over POSIX descriptors.
#include "support/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

InFile::~InFile() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

bool InFile::open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  owned_ = true;
  seekable_ = lseek(fd, 0, SEEK_CUR) >= 0 && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode);
  return true;
}

void InFile::adopt(int fd) {
  fd_ = fd;
  owned_ = false;
  struct stat st;
  off_t at = lseek(fd, 0, SEEK_CUR);
  seekable_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && at >= 0;
  base_ = seekable_ ? static_cast<uint64_t>(at) : 0;  // a redirected file is read from where it stands
}

bool InFile::same_file(const std::string& path) const {
  struct stat a, b;
  if (fd_ < 0 || fstat(fd_, &a) != 0 || ::stat(path.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && S_ISREG(a.st_mode);
}

bool InStream::fill() {
  if (buf_.empty()) buf_.resize(kBufSize);
  buf_pos_ += len_;
  off_ = len_ = 0;
  if (!file_ || !file_->is_open()) return false;
  for (;;) {
    ssize_t n = file_->seekable()
                    ? ::pread(file_->fd(), buf_.data(), buf_.size(), static_cast<off_t>(file_->base() + buf_pos_))
                    : ::read(file_->fd(), buf_.data(), buf_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = true;
      return false;
    }
    if (!file_->seekable()) pipe_pos_ += static_cast<uint64_t>(n);
    len_ = static_cast<size_t>(n);
    return n > 0;
  }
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

OutSink::~OutSink() {
  if (owned_ && fd_ >= 0) {
    flush();
    ::close(fd_);
  }
}

bool OutSink::open(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  adopt(fd);
  owned_ = true;
  struct stat st;
  positioned_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  return true;
}

// A descriptor opened by someone else (standard output) is written at its own
// file offset, as the shell left it (">>", or after earlier output), and that
// offset moves on, so later writers to the same file follow our bytes.
void OutSink::adopt(int fd) {
  fd_ = fd;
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
  } else if (fd_ >= 0) {
    size_t done = 0;
    while (done < end) {
      ssize_t n = positioned_ ? ::pwrite(fd_, buf_.data() + done, end - done, static_cast<off_t>(buf_pos_ + done))
                              : ::write(fd_, buf_.data() + done, end - done);
      if (n < 0 && errno == EINTR) continue;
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
  if (owned_ && fd_ >= 0) {
    if (::close(fd_) != 0) error_ = true;
  }
  fd_ = -1;
  owned_ = false;
  mem_ = nullptr;
  return !error_;
}
