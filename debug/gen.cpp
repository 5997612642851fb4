// Named objects of the debug information: variables, constants, based
// variables and assembler symbols; line numbers and stack adjustments; locals
// with lifetimes and their lifetime record groups.
#include "debug/gen.h"

#include <algorithm>

#include "debug/blk.h"
#include "debug/run.h"
#include "debug/scp.h"
#include "debug/typ.h"
#include "ieee/ieee_codes.h"
#include "ieee/out.h"
#include "ieee/sec.h"
#include "common/msg.h"
#include "common/reg.h"
#include "common/tgt.h"

static constexpr int kClassParam = 34;
static constexpr int kClassLabel = 27;
static constexpr int kClassLip = 99;        // sdc_lip: lifetime binding of a parameter
static constexpr int32_t kMaxLine = 32767;  // longer files share the last line number

static uint32_t maus(const Run& r, uint32_t bytes) {
  return static_cast<uint32_t>(tgt_maus(r.tgt, static_cast<int32_t>(bytes)));
}

static void write_asn(Run& r, uint32_t index, int32_t value) {
  out_record(r.out, "bbil", {kAS, kLetterN, index, value});
}

void gen_var(Run& r, const aout::SymRec& s, int attribute, const aout::SymRec* aux) {
  const bool strict = r.opt.strict & kStrictLocals;
  const uint32_t index = ++r.name_count;
  out_record(r.out, "bis", {kNN, index, hd_name(r.hd, s.name)});

  int32_t type;
  if (attribute == kAttrAssembler)
    type = s.section >= 2 && sec_type(r.sec, s.section) == 1 ? kTypeCodeAddress : 0;
  else if (s.cls() == kClassLabel)
    type = kTypeCodeAddress;
  else
    type = typ_index(r, s);

  // A parameter's frame offset is the low 16 bits of its value.
  int32_t key = static_cast<int32_t>(s.value);
  int reg = -1;
  if (attribute == kAttrAuto) {
    if (s.cls() == kClassParam)
      key = strict ? static_cast<int32_t>(s.value & 0xFFFF) : static_cast<int16_t>(s.value & 0xFFFF);
    reg = reg_getmap(r.dbg.regs, key);
    if (reg >= 0) attribute = kAttrRegister;
  }

  out_record(r.out, "bbiii", {kAT, kLetterN, index, type, attribute});
  const int32_t value = static_cast<int32_t>(s.value);
  switch (attribute) {
    case kAttrAuto: out_record(r.out, "l", {tgt_maus(r.tgt, key)}); break;
    case kAttrRegister:
      out_record(r.out, "i", {reg});
      if (!strict) out_record(r.out, "i", {s.cls() == kClassParam ? 1 : 2});
      break;
    case kAttrStatic:
    case kAttrGlobal: write_asn(r, index, tgt_maus(r.tgt, value)); break;
    case kAttrExtFunc:
    case kAttrExtVar: break;
    case kAttrBased: {
      const aout::SymRec a = aux ? *aux : aout::SymRec{};
      int32_t c = 0, l = 0, g = 0, b = 0, m = 0;
      switch (s.cls()) {
        case 22: l = 1, g = static_cast<int32_t>(a.value), m = value; break;
        case 89: g = static_cast<int32_t>(a.value), m = value; break;
        case 91: c = 3, g = value, b = a.desc, m = static_cast<int32_t>(a.value); break;
        default: msg_fatal("wrong atrribute in gen_var()");  // no based form for this record
      }
      out_record(r.out, "iiii", {0, c, l, g});
      if (b != 0) out_record(r.out, "i", {b});
      write_asn(r, index, tgt_maus(r.tgt, m));
      break;
    }
    case kAttrConstant:
      out_record(r.out, "i", {3});
      write_asn(r, index, tgt_maus(r.tgt, value));
      break;
    case kAttrAssembler:
      if (type != 0) out_record(r.out, "i", {1});
      write_asn(r, index, tgt_maus(r.tgt, value));
      break;
    default: msg_fatal("wrong atrribute in gen_var()");
  }
}

void gen_line(Run& r, int32_t line, uint32_t address) {
  uint32_t k = blk_linename(r);
  out_record(r.out, "bbiiiii", {kAT, kLetterN, k, 0, kAttrLine, std::min(line, kMaxLine), 1});
  out_record(r.out, "bbii", {kAS, kLetterN, k, maus(r, address)});
}

void gen_stackadj(Run& r, uint32_t amount, uint32_t address) {
  if (r.opt.strict & kStrictNoStackAdj) return;
  uint32_t k = blk_linename(r);
  out_record(r.out, "bbiiiii", {kAT, kLetterN, k, 0, kAttrMiscModule, kMiscStackAdjust, 2});
  out_record(r.out, "bbii", {kAS, kLetterN, k, maus(r, address)});
  out_record(r.out, "bbii", {kAS, kLetterN, k, amount});
}

void gen_local(Run& r, LftRec& rec) {
  const uint32_t index = ++r.name_count;
  rec.name_index = static_cast<int32_t>(index);
  out_record(r.out, "bis", {kNN, index, rec.name});

  // The main location is a start value with the kind it came from. A
  // variable that is nowhere now, or that began nowhere, takes the location
  // of its lowest range address instead (the oldest entry among equals);
  // without any, memory at offset 0.
  int32_t kind = rec.first_kind;
  if (rec.state == kLftNowhere || rec.first_kind == kLftNowhere) {
    rec.state = kLftMemory;
    rec.start = 0;
    uint32_t lowest = UINT32_MAX;
    for (const LftRange* e = rec.ranges; e; e = e->next) {
      if (e->attribute < kLftEnd && e->address <= lowest) {
        lowest = e->address;
        rec.state = e->attribute;
        rec.start = e->value;
      }
    }
    kind = rec.state;
  }

  if (kind == kLftMemory) {
    out_record(r.out, "bbiiil", {kAT, kLetterN, index, rec.type, kAttrAuto, tgt_maus(r.tgt, rec.start)});
  } else if (kind == kLftRegister) {
    out_record(r.out, "bbiiii", {kAT, kLetterN, index, rec.type, kAttrRegister, rec.start});
    if (!(r.opt.strict & kStrictLocals)) out_record(r.out, "i", {rec.cls == kClassLip ? 1 : 2});
  }
}

void gen_lifetime(Run& r, uint32_t name_index, uint32_t address, int32_t attribute, int32_t value) {
  out_record(r.out, "bis", {kNN, name_index, ""});
  out_record(r.out, "bbiiiii", {kAT, kLetterN, name_index, 0, kAttrMiscVariable, kMiscLifetime, 3});
  out_record(r.out, "bbil", {kAS, kLetterN, name_index, address});
  out_record(r.out, "bbil", {kAS, kLetterN, name_index, attribute});
  out_record(r.out, "bbil", {kAS, kLetterN, name_index, value});
}
