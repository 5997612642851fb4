// Variables, constants, based variables and assembler symbols.
#include "debug/gen.h"

#include "debug/regmap.h"
#include "debug/run.h"
#include "debug/typ.h"
#include "ieee/ieee_codes.h"
#include "ieee/out.h"
#include "ieee/sec.h"
#include "target/msg.h"

static constexpr int kClassParam = 34;
static constexpr int kClassLabel = 27;

static void write_asn(Run& r, uint32_t index, int32_t value) {
  out_record(r.out, "bbil", {kAS, kLetterN, index, value});
}

void gen_var(Run& r, const aout::SymRec& s, int attribute, const aout::SymRec* aux) {
  const bool strict = r.opt.strict & 1;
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
