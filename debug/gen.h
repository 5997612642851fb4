// State of the debug translation: variables and their attributes (gen_).
//
// Each named object becomes an NN record (name), an ATN record (type and
// attribute, with the numbers the attribute needs) and, when it has an
// address or value, an ASN record:
//
//   NN   F0 index name
//   ATN  F1 CE index type attribute [numbers...]
//   ASN  E2 CE index value
#pragma once

#include <cstdint>

#include "aout/aout_format.h"
#include "debug/rec_name.h"
#include "ieee/ieee_codes.h"

struct DebugPass;
struct LftRec;
struct RegMapState;
struct TypState;
struct BlkState;
struct ModuleWriter;

inline constexpr int32_t kTypeCodeAddress = 15;  // built-in "instruction address"

// Writes one object, its type from the type tables, a local in the register
// map as a register variable (strict: the -c bits). aux is the prefix record
// of a based variable (attribute 12: class 94 before 22 or 89, class 90
// before 91) and null otherwise.
void gen_var(ModuleWriter& w, const TypState& types, const RegMapState& regs, uint32_t strict, const aout::SymRec& s,
             RecName name, int attribute, const aout::SymRec* aux);

// The line and stack records of the source block that b has open.
void gen_line(BlkState& b, ModuleWriter& w, int32_t line, uint32_t address);  // ATN 7 and ASN
// ATN 64 code 51 and two ASN; none with kStrictNoStackAdj in strict.
void gen_stackadj(BlkState& b, ModuleWriter& w, uint32_t strict, uint32_t amount, uint32_t address);

// A local with lifetimes, when its scope closes: NN and ATN with its main
// location (sets rec.name_index); then one lifetime record group per range.
void gen_local(ModuleWriter& w, uint32_t strict, LftRec& rec);
void gen_lifetime(ModuleWriter& w, uint32_t name_index, uint32_t address, int32_t attribute, int32_t value);
