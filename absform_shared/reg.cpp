// Register names of the 80166 and their register codes, the register table
// numbers of a unit and the local-to-register map.
#include "absform_shared/reg.h"

#include <cstdint>
#include <cstdio>

#include "absform_shared/msg.h"
#include "absform_shared/tgt.h"

// The table's data is the code itself; every code is at least 0x1000, so no
// entry's data is null and a null lookup means "unknown name".
static void enter(Tab* t, const char* name, int32_t code) {
  tab_insert(t, name, reinterpret_cast<void*>(static_cast<intptr_t>(code)));
}

void reg_initnames(RegNames& n) {
  n.tab.reset(tab_new(0, 1021, nullptr));
  Tab* t = n.tab.get();
  char name[16];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(name, sizeof name, "R%d", i);
    enter(t, name, 0x1000 + 2 * i);
    for (int j = 0; j < 16; ++j) {
      std::snprintf(name, sizeof name, "R%dR%d", i, j);
      enter(t, name, 0x4000 + 32 * j + 2 * i);
      std::snprintf(name, sizeof name, "R%d.%d", i, j);
      enter(t, name, 0x5000 + 32 * (j & 7) + (j >> 3) + 2 * i);
    }
  }
  for (int i = 0; i < 8; ++i) {
    std::snprintf(name, sizeof name, "RL%d", i);
    enter(t, name, 0x2000 + 2 * i);
    std::snprintf(name, sizeof name, "RH%d", i);
    enter(t, name, 0x3001 + 2 * i);
  }
  // Flag bits of the processor status word, by bit number.
  static constexpr struct {
    const char* name;
    int bit;
  } kFlags[] = {{"N", 0}, {"C", 1}, {"V", 2}, {"Z", 3}, {"E", 4}, {"USR0", 6}, {"IEN", 11}};
  for (const auto& f : kFlags) enter(t, f.name, 0x7110 + 512 * (f.bit & 7) + (f.bit >> 3));
}

int32_t reg_codeof(const RegNames& n, const char* name) {
  if (!n.tab) return -1;
  void* d = tab_lookup(n.tab.get(), name);
  return d ? static_cast<int32_t>(reinterpret_cast<intptr_t>(d)) : -1;
}

// Register names are a few letters long: compared in place, without a call.
static bool same_name(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

static constexpr int kRegEntries = static_cast<int>(sizeof(TgtState::reg_number) / sizeof(int));

void reg_setnum(Messages& m, TgtState& t, int number, const char* name) {
  for (int i = 0; i < kRegEntries && t.reg_name[i]; ++i) {
    if (same_name(t.reg_name[i], name)) {
      t.reg_number[i] = number;
      return;
    }
  }
  msg_warning(m, "unknown register name: %s", name);
}

int reg_findnum(const TgtState& t, int number) {
  for (int i = 0; i < kRegEntries && t.reg_number[i] != -1; ++i)
    if (t.reg_number[i] == number) return i;
  return -1;
}

void reg_clrnums(TgtState& t) {
  for (int i = 0; i < kRegEntries && t.reg_name[i]; ++i) t.reg_number[i] = 0;
}

void reg_maplocal(Messages& m, const TgtState& t, RegMapState& map, int32_t key, int number) {
  int index = reg_findnum(t, number);
  if (index == -1) {
    msg_warning(m, "cannot map local to register #%d", number);
    return;
  }
  if (!reg_addmap(map, key, index)) msg_warning(m, "register #%d mapped to more than one local", index);
}

static int home_slot(int32_t key) { return static_cast<int>(static_cast<uint32_t>(key) % kRegSlots); }

int reg_getmap(const RegMapState& m, int32_t key) {
  int s = home_slot(key);
  for (int n = 0; n < kRegSlots; ++n, s = (s + 1) % kRegSlots) {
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
  msg_fatal("register hash table full");
}

void reg_clrmap(RegMapState& m) {
  for (RegMapSlot& s : m.slot) s = RegMapSlot{};
}
