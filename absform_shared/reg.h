// Registers (reg_): the names of the 80166, each assembler name of a
// register, register pair or bit operand mapped to its 16-bit register code;
// the compiler's register numbers of a unit; and the map from a local's frame
// offset to the register that holds it.
//
// Old-style register variables come in two steps: a register-name record
// gives a machine register its compiler number for the unit, and a
// register-binding record inside a procedure puts the local at a frame offset
// into the register with a compiler number. The register table itself (names
// and numbers) lives in the target settings; the map from frame offset to
// register table index is a 37-slot open-addressing table.
#pragma once

#include <cstdint>

#include "support/tab.h"

struct Messages;
struct TgtState;

// Code layout: bits 12-15 the operand class (1 R, 2 RL, 3 RH, 4 register
// pair, 5 register bit, 7 flag bit), the lower bits its register or bit.
struct RegNames {
  TabPtr tab;  // name -> code, 1021 buckets, text keys
};

inline constexpr int kRegNameCount = 551;

void reg_initnames(RegNames& n);                          // builds (or rebuilds) the table
int32_t reg_codeof(const RegNames& n, const char* name);  // -1 when the name is unknown

inline constexpr int kRegSlots = 37;

struct RegMapSlot {
  bool used = false;  // a flag, not key 0, marks a free slot: frame offset 0 is a key like any other
  int32_t key = 0;    // frame offset of the local
  int index = 0;      // register table index
};

struct RegMapState {
  RegMapSlot slot[kRegSlots];
};

void reg_setnum(Messages& m, TgtState& t, int number, const char* name);  // warns about an unknown name
int reg_findnum(const TgtState& t, int number);                           // table index, or -1
void reg_clrnums(TgtState& t);  // every named register gets number 0
// Binds a frame offset to the register with a compiler number.
void reg_maplocal(Messages& m, const TgtState& t, RegMapState& map, int32_t key, int number);
bool reg_addmap(RegMapState& m, int32_t key, int index);  // false when the key is mapped already
int reg_getmap(const RegMapState& m, int32_t key);        // register table index, or -1
void reg_clrmap(RegMapState& m);
