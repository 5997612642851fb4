// Positioned reads from a file or from memory, and the buffered cursor. The
// file is read through support's I/O layer, which holds the system calls.
#include "tools/bytesrc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

bool ByteSrc::open(const std::string& path, std::string& why) {
  if (!file_.open(path)) {
    why = errno != 0 ? std::strerror(errno) : "cannot open";
    return false;
  }
  if (!file_.regular()) {
    why = "not a regular file";
    return false;
  }
  size_ = file_.size();
  return true;
}

void ByteSrc::attach(std::string_view bytes) {
  mem_ = reinterpret_cast<const uint8_t*>(bytes.data());
  size_ = bytes.size();
}

size_t ByteSrc::read_at(uint64_t pos, uint8_t* dst, size_t n) const {
  if (pos >= size_) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - pos));
  if (mem_ != nullptr) {
    std::memcpy(dst, mem_ + pos, n);
    return n;
  }
  if (!file_.is_open()) return 0;
  size_t done = 0;
  while (done < n) {
    int64_t k = file_.read_some(pos + done, dst + done, n - done);
    if (k <= 0) break;  // a read error counts as the end of the file
    done += static_cast<size_t>(k);
  }
  return done;
}

void ByteCursor::seek(uint64_t pos) {
  if (pos >= buf_pos_ && pos <= buf_pos_ + len_) {
    off_ = static_cast<size_t>(pos - buf_pos_);
    return;
  }
  buf_pos_ = pos;
  off_ = len_ = 0;
}

bool ByteCursor::fill() {
  buf_pos_ += len_;
  off_ = 0;
  len_ = src_.read_at(buf_pos_, buf_.data(), buf_.size());
  return len_ > 0;
}

size_t ByteCursor::read(uint8_t* dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    if (off_ == len_ && !fill()) break;
    size_t k = std::min(n - done, len_ - off_);
    std::memcpy(dst + done, buf_.data() + off_, k);
    off_ += k;
    done += k;
  }
  return done;
}
