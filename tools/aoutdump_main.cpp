#include <iostream>

#include "tools/dumptools.h"

int main(int argc, char** argv) { return aoutdump_main(argc, argv, std::cout, std::cerr); }
