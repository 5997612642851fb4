// hexform's reader of the a.out load file (hd_): the model's header, section
// records and range part, read with hexform's rules and messages.
#pragma once

#include <cstdint>

#include "aout/load.h"
#include "hexform/hex_run.h"
#include "support/fileio.h"

uint8_t hd_getbyte(HexRun& r, InStream& in);
void hd_readcheck(const HexRun& r, const InStream& in);  // a failed read of in is fatal, with the system's reason
void hd_header(HexRun& r);
void hd_sections(HexRun& r);
// The next range record of section j (0-based), or nullptr when the file has
// no range records.
const aout::RangeRec* hd_nextrange(HexRun& r, int j);
// The range record that hd_nextrange would deliver next for section j, if it
// belongs to that section; nothing is used up.
const aout::RangeRec* hd_peekrange(HexRun& r, int j);
// Checks that the input holds everything its header announces after the
// image (symbols, names, range part), so that a cut file never passes.
void hd_checkend(HexRun& r);
// Moves the main input position forward by n bytes; false past the end.
bool hd_skip(HexRun& r, uint64_t n);
