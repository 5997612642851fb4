// The Windows side of fileio_sys.h: Win32 file handles, 64-bit offsets
// through OVERLAPPED positions, file identity by volume serial number and
// file index. Paths are UTF-8 inside and are widened here for the wide calls,
// so any file name opens; drive letters, backslashes, forward slashes and
// relative paths all work, and so do paths beyond the classic limit of 260
// characters (see sys_path).
#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/fileio_sys.h"
#include "support/utf.h"

namespace {

// The C runtime's own files are binary too: the standard streams (messages,
// the dump tools' output, a command file read from standard input) and every
// file opened through it without a mode letter (command files). Their bytes
// are those of a POSIX host: no "\n" becomes "\r\n", no "\r\n" is read as
// "\n", and a Ctrl-Z byte does not end the input. Text line ends are written
// explicitly where wanted (kTextLineEnd). Any program that opens a file
// through fileio links this unit, so this runs before its main.
struct BinaryRuntimeFiles {
  BinaryRuntimeFiles() {
    _fmode = _O_BINARY;
    for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  }
} const binary_runtime_files;

HANDLE win(sysio::Handle h) { return reinterpret_cast<HANDLE>(h); }

std::wstring wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }

// The wide form of a UTF-8 path for CreateFileW. A path whose full form fits
// the classic limit (MAX_PATH, null included) goes as it is, so that it means
// what it always meant (device names such as NUL included). A longer one
// becomes the extended form \\?\C:\... (or \\?\UNC\server\share\...), which
// has no such limit; it is made absolute first, because the system neither
// resolves "." and ".." nor turns "/" into "\" in that form. A path already
// in the extended or the device form (\\?\, \\.\) goes as it is.
std::wstring sys_path(const std::string& path) {
  std::wstring w = wide(utf16_from_utf8(path));
  if (w.starts_with(LR"(\\?\)") || w.starts_with(LR"(\\.\)")) return w;
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);  // the size, null included
  if (n == 0 || n <= MAX_PATH) return w;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return w;
  full.resize(n);
  if (full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)")) return full;
  if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);
  return LR"(\\?\)" + full;
}

// errno from the last Win32 error, for the callers' messages.
void set_errno() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      errno = EACCES;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_TOO_MANY_OPEN_FILES:
      errno = EMFILE;
      break;
    default:
      errno = EIO;
  }
}

sysio::Handle opened(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE) {
    set_errno();
    return sysio::kNoHandle;
  }
  return reinterpret_cast<sysio::Handle>(h);
}

OVERLAPPED at(uint64_t pos) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(pos);
  ov.OffsetHigh = static_cast<DWORD>(pos >> 32);
  return ov;
}

// One call moves at most this much; the callers loop.
DWORD chunk(size_t n) { return static_cast<DWORD>(std::min<size_t>(n, 1u << 30)); }

// A read that fails because the writer of a pipe has gone, or at the end of
// a file, is the end of the input.
int64_t read_result(BOOL ok, DWORD got) {
  if (ok) return got;
  DWORD e = GetLastError();
  if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) return 0;
  set_errno();
  return -1;
}

int64_t write_result(BOOL ok, DWORD put) {
  if (ok) return put;
  set_errno();
  return -1;
}

}  // namespace

namespace sysio {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Handle open_read(const std::string& path) {
  const std::wstring w = sys_path(path);
  const Handle h = opened(CreateFileW(w.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  // A folder cannot be opened as a file; the system says "access denied",
  // which would read as a matter of permissions. Named as POSIX hosts name it.
  if (h == kNoHandle && errno == EACCES) {
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) errno = EISDIR;
  }
  return h;
}

Handle open_write(const std::string& path) {
  return opened(CreateFileW(sys_path(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

Handle from_descriptor(int fd) {
  intptr_t h = _get_osfhandle(fd);
  return h == -1 || h == -2 || h == 0 ? kNoHandle : h;  // -2: a descriptor without a stream (no console)
}

// In TMPDIR, else where TMP or TEMP point (the system's choice); deleted
// when the last handle to it is closed.
Handle open_temp() {
  std::wstring dir;
  if (const wchar_t* d = _wgetenv(L"TMPDIR"); d != nullptr && *d != L'\0') {
    dir = d;
  } else {
    wchar_t b[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, b);
    if (n == 0 || n > MAX_PATH) {
      errno = ENOENT;
      return kNoHandle;
    }
    dir.assign(b, n);
  }
  wchar_t name[MAX_PATH];
  if (GetTempFileNameW(dir.c_str(), L"cpy", 0, name) == 0) {
    errno = GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return kNoHandle;
  }
  const HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DeleteFileW(name);
    errno = EACCES;
    return kNoHandle;
  }
  return reinterpret_cast<Handle>(h);
}

bool close(Handle h) { return CloseHandle(win(h)) != 0; }

bool info(Handle h, Info& out) {
  out.size = 0;
  switch (GetFileType(win(h))) {
    case FILE_TYPE_DISK: {
      // The standard information answers for inherited standard handles too
      // (a redirected standard input), where Wine refuses the older call.
      FILE_STANDARD_INFO fi;
      if (!GetFileInformationByHandleEx(win(h), FileStandardInfo, &fi, sizeof fi)) return false;
      out.kind = fi.Directory ? Kind::directory : Kind::regular;
      if (out.kind == Kind::regular) out.size = static_cast<uint64_t>(fi.EndOfFile.QuadPart);
      return true;
    }
    case FILE_TYPE_PIPE: out.kind = Kind::stream; return true;
    case FILE_TYPE_CHAR: out.kind = Kind::device; return true;
    default: out.kind = Kind::other; return GetLastError() == NO_ERROR;
  }
}

int64_t position(Handle h) {
  if (GetFileType(win(h)) != FILE_TYPE_DISK) return -1;  // elsewhere the file pointer means nothing
  LARGE_INTEGER zero{}, pos{};
  if (!SetFilePointerEx(win(h), zero, &pos, FILE_CURRENT)) return -1;
  return pos.QuadPart;
}

int64_t read(Handle h, void* dst, size_t n) {
  DWORD got = 0;
  BOOL ok = ReadFile(win(h), dst, chunk(n), &got, nullptr);
  return read_result(ok, got);
}

int64_t read_at(Handle h, void* dst, size_t n, uint64_t pos) {
  DWORD got = 0;
  OVERLAPPED ov = at(pos);
  BOOL ok = ReadFile(win(h), dst, chunk(n), &got, &ov);
  return read_result(ok, got);
}

int64_t write(Handle h, const void* src, size_t n) {
  DWORD put = 0;
  BOOL ok = WriteFile(win(h), src, chunk(n), &put, nullptr);
  return write_result(ok, put);
}

int64_t write_at(Handle h, const void* src, size_t n, uint64_t pos) {
  DWORD put = 0;
  OVERLAPPED ov = at(pos);
  BOOL ok = WriteFile(win(h), src, chunk(n), &put, &ov);
  return write_result(ok, put);
}

// Do two handles stand for one regular file? Volume serial number and file
// index; a handle without the right to read its attributes (a standard
// output opened for writing only) answers with its 128-bit identity. Where
// the volume of such a handle is unknown (serial number 0: Wine's standard
// handles that a POSIX shell redirected), the file identity decides alone.
static bool same_identity(HANDLE a, HANDLE b) {
  if (GetFileType(a) != FILE_TYPE_DISK || GetFileType(b) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION x, y;
  if (GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y)) {
    return !(x.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
  }
  FILE_ID_INFO p, q;
  if (!GetFileInformationByHandleEx(a, FileIdInfo, &p, sizeof p) ||
      !GetFileInformationByHandleEx(b, FileIdInfo, &q, sizeof q))
    return false;
  const bool volume = p.VolumeSerialNumber == q.VolumeSerialNumber || p.VolumeSerialNumber == 0 ||
                      q.VolumeSerialNumber == 0;
  return volume && std::memcmp(&p.FileId, &q.FileId, sizeof p.FileId) == 0;
}

bool same_file(Handle h, const std::string& path) {
  // Opened for no access at all: only its identity is read, and a file that
  // another program holds open still answers.
  HANDLE other =
      CreateFileW(sys_path(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  const bool same = same_identity(win(h), other);
  CloseHandle(other);
  return same;
}

bool same_file(Handle a, Handle b) { return same_identity(win(a), win(b)); }

}  // namespace sysio

#endif
