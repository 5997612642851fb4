// The module parts that absform writes around the debug information: header,
// AD extension, environment, sections, externals, data and trailer.
#pragma once

#include "aout/aout_format.h"

struct Run;

void part_header(Run& r);      // MB, AD, ASW0..ASW7
void part_adext(Run& r);       // NN, ATN 38, ATN 39
void part_env(Run& r);         // NN, ATN 53, ATN 54 (same name index on the rewrite)
void part_sections(Run& r, bool first);  // ST, SA, ASS, ASL; the first write builds the section table
void part_externals(Run& r);   // public symbols and section type records
void gen_public(Run& r, const aout::SymRec& s);
void part_data(Run& r);        // SB, ASP, LD
void part_trailer(Run& r);     // ASG, ME
