#include <iostream>

#include "support/host.h"
#include "tools/adump.h"
#include "tools/views/dio.h"

// The arguments as UTF-8 (see support/host.h); standard output through a
// checked sink, like every output of the program, or on a Windows console
// through the console's wide calls, which show every name as itself.
int main(int argc, char** argv) {
  host_standard_descriptors();
  HostProgram host(argc, argv);
  DumpStdout out;
  std::ostream& standard = host.stdout_console() ? std::cout : out.stream();
  return aoutdump_main(host.argc(), host.argv(), standard, std::cerr);
}
