// State of the debug translation: register table and local-to-register map.
//
// Old-style register variables come in two steps: a register-name record
// gives a machine register its compiler number for the unit, and a
// register-binding record inside a procedure puts the local at a frame offset
// into the register with a compiler number. The register table itself (names
// and numbers) lives in the target settings; this module keeps the map from
// frame offset to register table index, a 37-slot open-addressing table.
#pragma once

#include <cstdint>

struct Run;
struct TgtState;

inline constexpr int kRegSlots = 37;

struct RegMapSlot {
  bool used = false;  // a flag, not key 0, marks a free slot: frame offset 0 is a key like any other
  int32_t key = 0;    // frame offset of the local
  int index = 0;      // register table index
};

struct RegMapState {
  RegMapSlot slot[kRegSlots];
};

void reg_setnum(Run& r, int number, const char* name);    // warns about an unknown name
int reg_findnum(const TgtState& t, int number);           // table index, or -1
void reg_clrnums(TgtState& t);                            // every named register gets number 0
void reg_maplocal(Run& r, int32_t key, int number);       // binds a frame offset to a register
bool reg_addmap(RegMapState& m, int32_t key, int index);  // false when the key is mapped already
int reg_getmap(const RegMapState& m, int32_t key);        // register table index, or -1
void reg_clrmap(RegMapState& m);
