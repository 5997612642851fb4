// Positioned reads from a file or from memory, and the buffered cursor. The
// file is read through support's I/O layer, which holds the system calls; a
// piped standard input is copied into a temporary file of its own, deleted
// as soon as it is closed, so that it can be read at any position like a
// file. Making that file is the one system call of this unit (a POSIX and a
// Windows side).
#include "tools/bytesrc.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/fileio_sys.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// A new empty file in TMPDIR, else where TMP or TEMP point (the system's
// choice), opened for reading and writing and deleted when closed; its C
// runtime descriptor, or -1 with errno set.
static int temp_descriptor() {
  std::wstring dir;
  if (const wchar_t* d = _wgetenv(L"TMPDIR"); d != nullptr && *d != L'\0') {
    dir = d;
  } else {
    wchar_t b[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, b);
    if (n == 0 || n > MAX_PATH) {
      errno = ENOENT;
      return -1;
    }
    dir.assign(b, n);
  }
  wchar_t name[MAX_PATH];
  if (GetTempFileNameW(dir.c_str(), L"dmp", 0, name) == 0) {
    errno = GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return -1;
  }
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DeleteFileW(name);
    errno = EACCES;
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}
static void close_descriptor(int fd) { _close(fd); }
#else
#include <unistd.h>

// A new empty file in TMPDIR, else in /tmp, opened for reading and writing
// and already unlinked; its descriptor, or -1 with errno set.
static int temp_descriptor() {
  const char* d = std::getenv("TMPDIR");
  std::string name = std::string(d != nullptr && *d != '\0' ? d : "/tmp") + "/dumpcopy.XXXXXX";
  int fd = mkstemp(name.data());
  if (fd >= 0) unlink(name.c_str());
  return fd;
}
static void close_descriptor(int fd) { close(fd); }
#endif

ByteSrc::~ByteSrc() {
  if (tmp_ >= 0) close_descriptor(tmp_);
}

static std::string reason(int e) { return e != 0 ? std::strerror(e) : "cannot open"; }

bool ByteSrc::is_stdout() const {
  if (path_.empty()) return false;
  if (path_ == "-") return sysio::same_file(sysio::from_descriptor(0), sysio::from_descriptor(1));
  return sysio::same_file(sysio::from_descriptor(1), path_);
}

bool ByteSrc::open(const std::string& path, std::string& why, Bound bound) {
  path_ = path;
  if (path == "-") {
    file_.adopt(0);
    if (!file_.is_open()) {
      why = reason(EBADF);
      return false;
    }
    if (!file_.seekable()) return spool(why, bound);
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

// Copies standard input as far as bound allows. While it copies, the source
// reads the copy: size_ counts the bytes in it, which bound looks at.
bool ByteSrc::spool(std::string& why, Bound bound) {
  errno = 0;
  tmp_ = temp_descriptor();
  if (tmp_ < 0) {
    why = "cannot make a temporary copy: " + reason(errno);
    return false;
  }
  spool_.adopt(tmp_);
  const sysio::Handle out = sysio::from_descriptor(tmp_);
  in_ = &spool_;
  size_ = 0;
  uint64_t keep = UINT64_MAX;  // what bound allows
  // While bound cannot tell yet, the first 64 KiB are copied in small
  // slices, so that a stream whose first bytes are no valid file takes
  // hardly more disk than they; beyond them, a chunk at a time.
  static constexpr size_t kSlice = 4096;
  static constexpr uint64_t kSliced = 64 * 1024;
  std::vector<uint8_t> buf(64 * 1024);
  for (;;) {
    int64_t n = file_.read_some(0, buf.data(), buf.size());
    if (n < 0) {
      error_ = errno != 0 ? errno : EIO;
      why = reason(error_);
      return false;
    }
    if (n == 0) break;
    for (size_t from = 0; from < static_cast<size_t>(n);) {
      if (size_ >= keep) {  // the format's end is reached, and more follows
        stopped_ = true;
        return true;
      }
      size_t put = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(n) - from, keep - size_));
      if (bound != nullptr && keep == UINT64_MAX && size_ < kSliced) put = std::min(put, kSlice);
      for (size_t done = 0; done < put;) {
        errno = 0;
        int64_t k = sysio::write_at(out, buf.data() + from + done, put - done, size_ + done);
        if (k <= 0) {
          why = "cannot make a temporary copy: " + reason(errno != 0 ? errno : EIO);
          return false;
        }
        done += static_cast<size_t>(k);
      }
      size_ += put;
      from += put;
      if (bound != nullptr && keep == UINT64_MAX) {
        keep = bound(*this);
        if (keep < size_) {  // the bytes copied already reach past what can be valid
          size_ = keep;
          stopped_ = true;
          return true;
        }
      }
    }
  }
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
