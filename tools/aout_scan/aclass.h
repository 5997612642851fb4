// Names of the a.out record classes (the high byte of a symbol record's type
// word), as the dump shows them. Bits 8-14 are the class that the debug
// translation reads; bit 15 is shown apart.
#pragma once

#include <cstdint>

const char* aclass_name(uint8_t cls);  // "" for classes without a role
