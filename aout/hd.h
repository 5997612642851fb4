// absform's reader of the load file: opens it as the model (aout/load.h)
// with absform's checks and messages, and the thin positioned reads that
// the passes use.
#pragma once

#include <cstdint>
#include <string>

#include "aout/load.h"

struct TgtState;

// Opens path (or, with the bytes overload, a load file in memory) and
// decodes its header: fatal unless it is a wide load file of the 80166.
void hd_open(aout::LoadFile& f, TgtState& t, const std::string& path);
void hd_open(aout::LoadFile& f, TgtState& t, std::string_view bytes);
// The section records, each section's own record and name, and the range
// part: fatal when the file cuts them short.
void hd_load(aout::LoadFile& f);
// Symbol record index; false outside the symbol table.
inline bool hd_symbol(aout::LoadFile& f, int64_t index, aout::SymRec& s) { return aout::load_symbol(f, index, s); }
// The name at a file offset, its first 127 characters; valid until the next call.
inline const char* hd_name(aout::LoadFile& f, uint32_t offset) { return aout::load_name(f, offset); }
