// The operating-system side of fileio: every call into the system that the
// file streams need, one function per concern. fileio_posix.cpp implements it
// over POSIX descriptors, fileio_win.cpp over Windows handles; the buffering
// in fileio.cpp is the same for both. Offsets and sizes are 64-bit on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sysio {

using Handle = intptr_t;  // a POSIX descriptor or a Windows HANDLE
inline constexpr Handle kNoHandle = -1;

// stream: a pipe, FIFO or socket; device: a character device (a terminal,
// the null device); other: anything else (a block device).
enum class Kind { regular, directory, stream, device, other };

struct Info {
  Kind kind = Kind::other;
  uint64_t size = 0;  // of a regular file
};

Handle open_read(const std::string& path);   // kNoHandle on failure (errno says why)
Handle open_write(const std::string& path);  // created or truncated; kNoHandle on failure
Handle from_descriptor(int fd);              // the handle behind a C runtime descriptor
// A new empty file for reading and writing, in TMPDIR, else the system's
// place for temporary files, that goes away when it is closed (already
// unlinked on POSIX hosts); kNoHandle on failure (errno says why).
Handle open_temp();
bool close(Handle h);
bool info(Handle h, Info& out);
int64_t position(Handle h);  // the current file offset; -1 where there is none
// Sequential transfers at the current offset and positioned ones that leave
// it alone: the byte count, 0 at the end of the input, -1 on an error.
// Interrupted calls are retried.
int64_t read(Handle h, void* dst, size_t n);
int64_t read_at(Handle h, void* dst, size_t n, uint64_t pos);
int64_t write(Handle h, const void* src, size_t n);
int64_t write_at(Handle h, const void* src, size_t n, uint64_t pos);
bool same_file(Handle h, const std::string& path);  // is path the regular file open as h?
bool same_file(Handle a, Handle b);                 // are a and b open on one regular file?

}  // namespace sysio
