// Positioned reads from a file or from memory, and the buffered cursor. The
// file is read through support's I/O layer, which holds the system calls; a
// piped standard input is kept in an anonymous temporary file of the C
// library, so that it can be read at any position like a file.
#include "tools/bytesrc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

ByteSrc::~ByteSrc() {
  if (tmp_ != nullptr) std::fclose(tmp_);
}

static std::string reason(int e) { return e != 0 ? std::strerror(e) : "cannot open"; }

bool ByteSrc::open(const std::string& path, std::string& why) {
  if (path == "-") {
    file_.adopt(0);
    if (!file_.is_open()) {
      why = reason(EBADF);
      return false;
    }
    if (!file_.seekable()) return spool(why);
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
  in_ = &file_;
  size_ = file_.size();
  return true;
}

bool ByteSrc::spool(std::string& why) {
  tmp_ = std::tmpfile();
  if (tmp_ == nullptr) {
    why = "cannot make a temporary copy: " + reason(errno);
    return false;
  }
  std::vector<uint8_t> buf(64 * 1024);
  for (;;) {
    int64_t n = file_.read_some(0, buf.data(), buf.size());
    if (n < 0) {
      error_ = errno != 0 ? errno : EIO;
      why = reason(error_);
      return false;
    }
    if (n == 0) break;
    if (std::fwrite(buf.data(), 1, static_cast<size_t>(n), tmp_) != static_cast<size_t>(n)) {
      why = "cannot make a temporary copy: " + reason(errno);
      return false;
    }
  }
  if (std::fflush(tmp_) != 0 || std::fseek(tmp_, 0, SEEK_SET) != 0) {
    why = "cannot make a temporary copy: " + reason(errno);
    return false;
  }
#ifdef _WIN32
  spool_.adopt(_fileno(tmp_));
#else
  spool_.adopt(fileno(tmp_));
#endif
  in_ = &spool_;
  size_ = spool_.size();
  return true;
}

void ByteSrc::attach(std::string_view bytes) {
  file_.open_memory(bytes);
  in_ = &file_;
  size_ = bytes.size();
}

size_t ByteSrc::read_at(uint64_t pos, uint8_t* dst, size_t n) const {
  if (pos >= size_) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - pos));
  size_t done = 0;
  while (done < n) {
    int64_t k = in_->read_some(pos + done, dst + done, n - done);
    if (k < 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    if (k <= 0) break;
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
