// State of the debug translation: type tables and type records (typ_).
#pragma once

#include <cstdint>

#include "aout/aout_format.h"

struct Run;

struct TypState {};

// The IEEE type index that the compiler-type map holds for the record's
// desc word (0 = unmapped), and the kind letter of an IEEE type index.
int32_t typ_index(Run& r, const aout::SymRec& s);
int typ_kind(Run& r, int32_t index);
