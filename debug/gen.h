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

struct Run;

// Attribute numbers of the ATN records.
inline constexpr int kAttrAuto = 1;        // automatic or parameter in the frame: + offset in MAUs
inline constexpr int kAttrStatic = 3;      // static variable or label: ASN address
inline constexpr int kAttrExtFunc = 4;     // external function
inline constexpr int kAttrExtVar = 5;      // external variable
inline constexpr int kAttrGlobal = 8;      // global variable: ASN address
inline constexpr int kAttrRegister = 10;   // automatic or parameter in a register: + register [, 1 or 2]
inline constexpr int kAttrBased = 12;      // based variable: + 0, c, l, g [, b]; ASN m
inline constexpr int kAttrConstant = 16;   // constant: + 3; ASN value
inline constexpr int kAttrAssembler = 19;  // assembler symbol: + 1 when typed; ASN address
inline constexpr int kAttrMisc = 63;       // variable miscellaneous information (lifetimes)

inline constexpr int32_t kTypeCodeAddress = 15;  // built-in "instruction address"

// Nothing survives from one variable to the next; the name index counter is
// the run's own.
struct GenState {};

// Writes one object. aux is the prefix record of a based variable (attribute
// 12: class 94 before 22 or 89, class 90 before 91) and null otherwise.
void gen_var(Run& r, const aout::SymRec& s, int attribute, const aout::SymRec* aux);
