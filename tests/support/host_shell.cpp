// The shell of the machine that runs the tests.
#include "tests/support/host_shell.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include <fstream>
#include <thread>

#include "tests/support/temp_file.h"

namespace {

bool under_wine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

// Wine starts a Linux program on request, but neither waits for it nor
// hands back its exit status; so the script writes its status to a file
// (renamed into place when complete), which is awaited. The temporary
// directories are Linux paths (Wine's drive Z: is the Linux root).
int host_system(const std::string& cmd) {
  if (!under_wine()) return std::system(cmd.c_str());
  const std::string dir = make_temp_dir();
  {
    std::ofstream script(dir + "/cmd.sh", std::ios::binary);
    script << "PATH=/usr/local/bin:/usr/bin:/bin:$PATH\n(" << cmd << "\n)\necho $? > '" << dir << "/status.new'\nmv '"
           << dir << "/status.new' '" << dir << "/status'\n";
  }
  std::string line = "/bin/sh \"" + dir + "/cmd.sh\"";  // Windows quoting: Wine splits the line into arguments
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int waited = 0; waited < 120000; waited += 5) {  // two minutes at most
    std::ifstream status(dir + "/status");
    int code = -1;
    if (status >> code) return code;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

#else

int host_system(const std::string& cmd) { return std::system(cmd.c_str()); }

#endif
