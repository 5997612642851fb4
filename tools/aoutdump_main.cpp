#include <iostream>

#include "support/host.h"
#include "tools/dio.h"
#include "tools/dumptools.h"

// The arguments as UTF-8 (see support/host.h); standard output through a
// checked sink, like every output of the program.
int main(int argc, char** argv) {
  HostProgram host(argc, argv);
  DumpStdout out;
  return aoutdump_main(host.argc(), host.argv(), out.stream(), std::cerr);
}
