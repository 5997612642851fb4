/*
 * Runs ieeedump_main on the standard streams and returns its status.
 */
#include <iostream>

#include "tools/dumptools.h"

int main(int argc, char** argv) { return ieeedump_main(argc, argv, std::cout, std::cerr); }
