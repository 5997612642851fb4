// absform's reader of the load file: opens it as the model (aout/load.h)
// with absform's checks and messages, and the thin positioned reads that
// the passes use.
#pragma once

#include <cstdint>
#include <string>

#include "aout/load.h"

struct TgtState;

// Opens path (or, with the bytes overload, a load file in memory) as the
// model and checks its header: fatal unless it is a wide load file of the
// 80166 (or the run selected its processor itself). A fault of the open
// after the header waits for hd_load. The target settings then come from
// the header with tgt_header.
void hd_open(aout::LoadFile& f, const TgtState& t, const std::string& path);
void hd_open(aout::LoadFile& f, const TgtState& t, std::string_view bytes);
// Fatal when the file cuts the section records, their own records and
// names, or the range part short: the model holds them all from here on.
void hd_load(const aout::LoadFile& f);
// Symbol record index; false outside the symbol table.
inline bool hd_symbol(const aout::LoadFile& f, int64_t index, aout::SymRec& s) {
  return aout::load_symbol(f, index, s);
}
// The name at a file offset, its first 127 characters; valid until the next call.
inline const char* hd_name(const aout::LoadFile& f, uint32_t offset) { return aout::load_name(f, offset); }
