// Register table numbers and the local-to-register map.
#include "debug/regmap.h"

#include <cstring>

#include "debug/run.h"
#include "target/msg.h"

// Binding a local passes through two tables: its compiler number is searched in the target's
// register table, and the index found is stored under its frame offset. The number must be in the
// register table before reg_maplocal runs, or the local stays unmapped with a warning.
static constexpr int kRegEntries = static_cast<int>(sizeof(TgtState::reg_number) / sizeof(int));

void reg_setnum(Run& r, int number, const char* name) {
  TgtState& t = r.tgt;
  for (int i = 0; i < kRegEntries && t.reg_name[i]; ++i) {
    if (std::strcmp(t.reg_name[i], name) == 0) {
      t.reg_number[i] = number;
      return;
    }
  }
  msg_warning(r, "unknown register name: %s", name);
}

int reg_findnum(const TgtState& t, int number) {
  // An entry of -1 ends the search; among equal numbers the lowest index wins.
  for (int i = 0; i < kRegEntries && t.reg_number[i] != -1; ++i)
    if (t.reg_number[i] == number) return i;
  return -1;
}

void reg_clrnums(TgtState& t) {
  for (int i = 0; i < kRegEntries && t.reg_name[i]; ++i) t.reg_number[i] = 0;
}

void reg_maplocal(Run& r, int32_t key, int number) {
  int index = reg_findnum(r.tgt, number);
  if (index == -1) {
    msg_warning(r, "cannot map local to register #%d", number);
    return;
  }
  if (!reg_addmap(r.dbg.regs, key, index)) msg_warning(r, "register #%d mapped to more than one local", index);
}

// The unsigned cast keeps negative offsets in range: -4 becomes 4294967292, slot 3.
static int home_slot(int32_t key) { return static_cast<int>(static_cast<uint32_t>(key) % kRegSlots); }

int reg_getmap(const RegMapState& m, int32_t key) {
  int s = home_slot(key);
  for (int n = 0; n < kRegSlots; ++n, s = (s + 1) % kRegSlots) {
    // Entries are only cleared all together, so a free slot proves the key is absent.
    if (!m.slot[s].used) return -1;
    if (m.slot[s].key == key) return m.slot[s].index;
  }
  return -1;
}

bool reg_addmap(RegMapState& m, int32_t key, int index) {
  if (reg_getmap(m, key) != -1) return false;
  int s = home_slot(key);
  for (int n = 0; n < kRegSlots; ++n, s = (s + 1) % kRegSlots) {
    if (!m.slot[s].used) {
      m.slot[s] = RegMapSlot{true, key, index};
      return true;
    }
  }
  // Reached when 37 other keys fill every slot.
  msg_fatal("register hash table full");
}

void reg_clrmap(RegMapState& m) {
  for (RegMapSlot& s : m.slot) s = RegMapSlot{};
}
