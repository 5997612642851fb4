// hexform's command line (hex_options): the options with their values, at
// most two file names, and the opening of the input and the output.
#pragma once

#include <string>
#include <vector>

#include "hexform/hex_run.h"

// Handles args[1..] and opens the input and the output.
void hex_options(HexRun& r, const std::vector<std::string>& args);
void hex_sortlist(std::vector<int>& list);
