// hexform: a.out load file to Intel hex.
#include <iostream>

#include "hexform/hex.h"

int main(int argc, char** argv) { return hexform_main(argc, argv, std::cout, std::cerr); }
