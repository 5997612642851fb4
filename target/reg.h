// Register names of the 80166: the assembler name of a register, register
// pair or bit operand mapped to its 16-bit register code.
#pragma once

#include <cstdint>

#include "support/tab.h"

// Code layout: bits 12-15 the operand class (1 R, 2 RL, 3 RH, 4 register
// pair, 5 register bit, 7 flag bit), the lower bits its register or bit.
struct RegNames {
  TabPtr tab;  // name -> code, 1021 buckets, text keys
};

inline constexpr int kRegNameCount = 551;

void reg_initnames(RegNames& n);                          // builds (or rebuilds) the table
int32_t reg_codeof(const RegNames& n, const char* name);  // -1 when the name is unknown
