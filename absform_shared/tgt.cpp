// Target settings: the processor's row (aout/processors.h) and the values the
// load file and the debug records supply.
#include "absform_shared/tgt.h"

#include <cstdio>

#include "aout/aout_format.h"
#include "aout/processors.h"
#include "absform_shared/msg.h"

namespace {

constexpr const char* kRegs80166[] = {"r0", "r1", "r2",  "r3",  "r4",  "r5",  "r6",  "r7",
                                      "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"};

}  // namespace

void tgt_init(TgtState& t, int host_value, const char* version_text) {
  int v = 0, rev = 0;
  if (version_text && std::sscanf(version_text, "%d.%d", &v, &rev) == 2) {
    t.version = v;
    t.revision = rev;
  } else {
    t.version = t.revision = 0;
  }
  tgt_setcompiler(t, 0);
  t.atn53 = host_value >= 0 ? host_value : 2;
}

void tgt_select(TgtState& t, int code) {
  if (t.code != 0) return;  // the first selection of the run wins
  const aout::Processor* row = &aout::processor_row(code);
  t.code = code;
  t.name = row->name;
  t.bits_per_mau = row->bits_per_mau;
  t.maus_per_address = row->maus_per_address;
  t.bytes_per_mau = row->bits_per_mau / 8;
  tgt_loadregs(t, code);
}

void tgt_header(TgtState& t, const aout::Header& h) {
  tgt_select(t, h.processor);
  tgt_setflag10(t, h.magic & aout::kMagicFlag10);
  tgt_setorder(t, h.flags);
}

void tgt_loadregs(TgtState& t, int code) {
  int n = 0;
  if (code == aout::kProc80166)  // the other processors never reach any output
    for (const char* name : kRegs80166) {
      t.reg_name[n] = name;
      t.reg_number[n++] = 0;
    }
  for (; n < 37; ++n) {
    t.reg_name[n] = nullptr;
    t.reg_number[n] = -1;
  }
}

void tgt_setcompiler(TgtState& t, int kind) {
  t.compiler = kind;
  t.tool_number = kind == 3 ? 407 : kind == 1 ? 408 : 0;
  t.compiler_flag = kind != 0 && kind != 1 && kind != 2 && t.code != aout::kProc8051;
}

void tgt_setaddrbits(TgtState& t, int bits) {
  if (t.bits_per_mau <= 0) return;
  int maus = bits / t.bits_per_mau;
  // The AD record is rewritten in place at the end of the run; a value that
  // needs more than one byte would overwrite the part behind it.
  if (maus < 0 || maus >= 0x80) msg_fatal("invalid address width %d", bits);
  t.maus_per_address = maus;
}

void tgt_setorder(TgtState& t, unsigned flags) { t.order = (flags & 3) ? 'M' : 'L'; }

void tgt_setflag10(TgtState& t, uint32_t bit10) { t.flag10 = bit10; }

