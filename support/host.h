// What a program takes from its host before it runs: the arguments as UTF-8
// texts, and standard streams that show UTF-8 text correctly. On POSIX hosts
// the arguments are those main was given and the streams stay as they are.
// On Windows the arguments come from the wide command line (the ANSI
// arguments cannot hold every file name), and std::cout and std::cerr,
// where they are a console, write through the console's wide calls; a
// redirected stream gets the UTF-8 bytes, the same bytes as on Linux.
//   int main(int argc, char** argv) {
//     host_standard_descriptors();
//     HostProgram host(argc, argv);
//     return absform_main(host.argc(), host.argv(), std::cout, std::cerr);
//   }
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Makes sure that standard input, output and error are open, each on the
// null device where it is closed, before anything else opens a file. A
// file opened while descriptor 1 or 2 is closed would get that number, and
// messages meant for the terminal would land in it (or a copy of the input
// would be read from itself). On Windows the C runtime keeps descriptors 0
// to 2 for the standard streams even when they have no handle, and files are
// opened as handles, so nothing is done there.
void host_standard_descriptors();

struct HostConsole;  // the console streams while they are installed (Windows)

class HostProgram {
 public:
  HostProgram(int argc, char** argv);
  ~HostProgram();  // flushes and restores the standard streams
  HostProgram(const HostProgram&) = delete;
  HostProgram& operator=(const HostProgram&) = delete;
  int argc() const { return static_cast<int>(args_.size()); }
  char** argv() { return ptrs_.data(); }  // args_ and a closing null pointer
  // Does std::cout write to a console through its wide calls (Windows)? A
  // program that writes its standard output some other way then writes
  // through std::cout, so that the console shows the text right.
  bool stdout_console() const;

 private:
  std::vector<std::string> args_;
  std::vector<char*> ptrs_;
  std::unique_ptr<HostConsole> console_;
};

// Splits a Windows command line into arguments by the rules of the C
// runtime's start-up code, and converts them to UTF-8. The first argument
// (the program) ends at the first space or tab, or is quoted; no backslash
// is special in it. In the others: space and tab separate arguments outside
// double quotes; 2n backslashes before a double quote give n backslashes and
// the quote opens or closes a quoted part; 2n+1 backslashes before a quote
// give n backslashes and a literal quote; "" inside a quoted part gives one
// literal quote; other backslashes are literal. A quoted part left open runs
// to the end of the line.
std::vector<std::string> host_split_command_line(std::u16string_view line);
