// The module parts that absform writes around the debug information: header,
// AD extension, environment, sections, externals, data and trailer.
#pragma once

#include "aout/load.h"
#include "ieee/ieee_tables.h"

struct Module;

// Stores where a part begins, for its ASW record: the one place that fills
// Module::part. Each part writer calls it first; the rewrite stores the same.
void part_begin(Module& r, IeeePart p);

void part_header(Module& r);                // MB, AD, ASW0..ASW7
void part_adext(Module& r);                 // NN, ATN 38, ATN 39
void part_env(Module& r);                   // NN, ATN 53, ATN 54 (same name index on the rewrite)
void part_sections(Module& r, bool first);  // ST, SA, ASS, ASL; the first write builds the section table
void part_externals(Module& r);             // public symbols and section type records
void gen_public(Module& r, const aout::SymRec& s);
void part_data(Module& r);  // SB, ASP, LD
// The bytes part_data will write (up to the first broken section, which it
// reports), and the fatal error for a module whose data part, starting at
// data_at, would take the module past its 32-bit file offsets.
uint64_t part_data_size(Module& r);
void part_checksize(Module& r, uint64_t data_at);
void part_trailer(Module& r);  // ASG, ME

// The holes of one section of the model in order, each to visit(start, end,
// at) with at where it ended: fatal at the first hole that goes back, ends
// before it starts or leaves the section (the model's RangeOrder).
[[noreturn]] void part_holes_refused(const aout::LoadSection& sec);
template <class Visit>
void part_holes(const aout::LoadFile& f, const aout::LoadSection& sec, Visit&& visit) {
  if (!aout::each_hole(aout::section_ranges(f, sec), sec, visit)) part_holes_refused(sec);
}
