#include <iostream>

#include "absform/absform.h"

int main(int argc, char** argv) { return absform_main(argc, argv, std::cout, std::cerr); }
