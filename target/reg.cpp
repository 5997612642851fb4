// Register names of the 80166 and their register codes.
#include "target/reg.h"

#include <cstdint>
#include <cstdio>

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
