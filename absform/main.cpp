#include <iostream>

#include "absform/absform.h"
#include "support/host.h"

// The arguments as UTF-8 and the standard streams ready for UTF-8 text, on
// every host (see support/host.h).
int main(int argc, char** argv) {
  host_standard_descriptors();
  HostProgram host(argc, argv);
  return absform_main(host.argc(), host.argv(), std::cout, std::cerr);
}
