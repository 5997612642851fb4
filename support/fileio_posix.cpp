// The POSIX side of fileio_sys.h: descriptors, pread and pwrite.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/fileio_sys.h"

namespace sysio {

// Carries out the handle operations by passing the descriptor inside each handle to a POSIX call.
// A failed call comes back as -1 or false, with errno as the system left it. The four transfer
// functions share one retry loop, and both same_file overloads share one comparison.
static int fd_of(Handle h) { return static_cast<int>(h); }

Handle open_read(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

Handle open_write(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

Handle from_descriptor(int fd) { return fd; }

Handle open_temp() {
  const char* d = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkstemp replaces the six X's in place, so name then holds the
  // real path for unlink.
  std::string name = std::string(d != nullptr && *d != '\0' ? d : "/tmp") + "/inputcopy.XXXXXX";
  const int fd = mkstemp(name.data());
  // With its name gone, the file lives only as long as a descriptor is open on it.
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

bool close(Handle h) { return ::close(fd_of(h)) == 0; }

bool info(Handle h, Info& out) {
  struct stat st;
  if (fstat(fd_of(h), &st) != 0) return false;
  out.kind = S_ISREG(st.st_mode)                          ? Kind::regular
             : S_ISDIR(st.st_mode)                        ? Kind::directory
             : S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? Kind::stream
             : S_ISCHR(st.st_mode)                        ? Kind::device
                                                          : Kind::other;
  out.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  return true;
}

int64_t position(Handle h) { return lseek(fd_of(h), 0, SEEK_CUR); }

// Runs one transfer, again while a signal interrupts it.
template <class F>
static int64_t retry(F call) {
  for (;;) {
    ssize_t n = call();
    // EINTR means that no byte was moved, so repeating is harmless. A short count is returned as
    // it is, and the caller must ask for the rest.
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

int64_t read(Handle h, void* dst, size_t n) {
  return retry([&] { return ::read(fd_of(h), dst, n); });
}

int64_t read_at(Handle h, void* dst, size_t n, uint64_t pos) {
  return retry([&] { return ::pread(fd_of(h), dst, n, static_cast<off_t>(pos)); });
}

int64_t write(Handle h, const void* src, size_t n) {
  return retry([&] { return ::write(fd_of(h), src, n); });
}

int64_t write_at(Handle h, const void* src, size_t n, uint64_t pos) {
  return retry([&] { return ::pwrite(fd_of(h), src, n, static_cast<off_t>(pos)); });
}

// Inode numbers are unique only within one device, so both must match. Testing one mode is enough,
// since equal pairs mean one file.
static bool same_regular(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && S_ISREG(a.st_mode);
}

bool same_file(Handle h, const std::string& path) {
  struct stat a, b;
  // stat follows symbolic links, so a link to the open file matches too.
  return fstat(fd_of(h), &a) == 0 && ::stat(path.c_str(), &b) == 0 && same_regular(a, b);
}

bool same_file(Handle a, Handle b) {
  struct stat x, y;
  return fstat(fd_of(a), &x) == 0 && fstat(fd_of(b), &y) == 0 && same_regular(x, y);
}

}  // namespace sysio

#endif
