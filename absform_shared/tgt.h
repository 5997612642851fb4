// Target settings of absform: the processor row and the values that the
// load file and the debug records supply. The module writer converts bytes
// into MAUs with bytes_per_mau (ieee/out.h).
#pragma once

#include <cstdint>

namespace aout {
struct Header;
}

struct TgtState {
  int code = 0;                // processor code, 0 = none selected yet
  const char* name = nullptr;  // processor name of the row
  int bits_per_mau = 0;
  int bytes_per_mau = 0;
  int maus_per_address = 0;
  char order = 0;       // 'M' or 'L'
  uint32_t flag10 = 0;  // bit 10 of the magic word (0 or 0x0400)
  int compiler = 0;     // compiler kind
  bool compiler_flag = false;
  uint32_t tool_number = 0;
  int version = 0, revision = 0;
  int atn53 = 0;
  const char* reg_name[37] = {};  // register table: names and compiler register numbers
  int reg_number[37] = {};
};

void tgt_init(TgtState& t, int host_value, const char* version_text);
void tgt_select(TgtState& t, int code);
// The settings that the load file's header gives: its processor (unless the
// run selected one), the bit-10 flag of its magic word and its byte order.
void tgt_header(TgtState& t, const aout::Header& h);
void tgt_loadregs(TgtState& t, int code);
void tgt_setcompiler(TgtState& t, int kind);
void tgt_setaddrbits(TgtState& t, int bits);
void tgt_setorder(TgtState& t, unsigned flags);
void tgt_setflag10(TgtState& t, uint32_t bit10);
// Compiler kind 2 writes its debug records differently in several places
// (enumerations, ranges, arrays, frames, lines at procedure boundaries).
inline bool tgt_kind2(const TgtState& t) { return t.compiler == 2; }
