#include <iostream>

#include "tools/dio.h"
#include "tools/dumptools.h"

int main(int argc, char** argv) {
  DumpStdout out;  // checked before the program ends, like every output
  return aoutdump_main(argc, argv, out.stream(), std::cerr);
}
