// The module parts that absform writes around the debug information: header,
// AD extension, environment, sections, externals, data and trailer.
#pragma once

#include "aout/load.h"
#include "ieee/ieee_tables.h"

struct ModuleWriter;

void part_header(ModuleWriter& w);                // MB, AD, ASW0..ASW7
void part_adext(ModuleWriter& w);                 // NN, ATN 38, ATN 39
void part_env(ModuleWriter& w);                   // NN, ATN 53, ATN 54 (same name index on the rewrite)
void part_sections(ModuleWriter& w, bool first);  // ST, SA, ASS, ASL; the first write builds the section table
// Public symbols and section type records. The symbol records are read in
// blocks, each with the names of its public symbols, and then written; a
// name that the file cuts short is reported after the records before it.
void part_externals(ModuleWriter& w);
void gen_public(ModuleWriter& w, const aout::SymRec& s, const char* name);
void part_data(ModuleWriter& w, uint32_t start_address);  // SB, ASP, LD
// The bytes part_data will write (up to the first broken section, which it
// reports), and the fatal error for a module whose data part, starting at
// data_at, would take the module past its 32-bit file offsets (the trailer
// holds the start address, in bytes here).
uint64_t part_data_size(ModuleWriter& w);
void part_checksize(ModuleWriter& w, uint32_t start_address, uint64_t data_at);
void part_trailer(ModuleWriter& w, uint32_t start_address);  // ASG, ME

// The holes of one section of the model in order, each to visit(start, end,
// at) with at where it ended: fatal at the first hole that goes back, ends
// before it starts or leaves the section (the model's RangeOrder).
[[noreturn]] void part_holes_refused(const aout::LoadSection& sec);
template <class Visit>
void part_holes(const aout::LoadFile& f, const aout::LoadSection& sec, Visit&& visit) {
  if (!aout::each_hole(aout::section_ranges(f, sec), sec, visit)) part_holes_refused(sec);
}
