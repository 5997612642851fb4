// The few POSIX calls the tests use, for the Windows build of the tests
// (force-included there, see tests/support/CMakeLists.txt); empty elsewhere.
// Each maps onto the C runtime's counterpart with the same effect.
#pragma once
#ifdef _WIN32

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

// Descriptors of the tests are binary, and not inherited by child processes.
#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#endif

// std::system returns the command's exit code itself.
#ifndef WIFEXITED
#define WIFEXITED(status) ((status) != -1)
#define WEXITSTATUS(status) (status)
#endif

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }  // "" removes it

inline int pipe(int fds[2]) { return _pipe(fds, 64 * 1024, _O_BINARY | _O_NOINHERIT); }

inline int mkdir(const char* path, int /*mode*/) { return _mkdir(path); }

// Replaces the trailing "XXXXXX" of templ with a name no directory has yet,
// and creates that directory.
inline char* mkdtemp(char* templ) {
  const size_t n = strlen(templ);
  if (n < 6 || strcmp(templ + n - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned v = (static_cast<unsigned>(_getpid()) * 2654435761u) ^ (static_cast<unsigned>(clock()) * 40503u) ^
                 (counter++ * 2246822519u);
    for (int i = 0; i < 6; ++i, v /= 36) templ[n - 6 + i] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
    if (_mkdir(templ) == 0) return templ;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

#endif
