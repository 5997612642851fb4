// hexform's reader of the a.out load file (hd_): the model's header, section
// records and range part, read with hexform's rules and messages.
#pragma once

#include <cstdint>

#include "aout/load.h"
#include "hexform/hex_run.h"
#include "support/fileio.h"

void hd_readcheck(const HexRun& r, int err);  // a failed read (errno err, 0: none) is fatal, with the system's reason
void hd_header(HexRun& r);  // opens the model
void hd_sections(HexRun& r);
// Fatal unless the model holds the range part, which a section needs.
void hd_ranges(const HexRun& r);
// Checks that the input holds everything its header announces after the
// image (symbols, names, range part), so that a cut file never passes.
void hd_checkend(HexRun& r);
// Moves the main input position forward by n bytes; false past the end.
bool hd_skip(HexRun& r, uint64_t n);
