// Named objects of the debug information: variables, constants, based
// variables and assembler symbols; line numbers and stack adjustments; locals
// with lifetimes and their lifetime record groups.
#include "debug/gen.h"

#include <algorithm>
#include <cstring>

#include "debug/blk.h"
#include "debug/debug_state.h"
#include "debug/scp.h"
#include "debug/typ.h"
#include "ieee/ieee_codes.h"
#include "ieee/out.h"
#include "ieee/sec.h"
#include "absform_shared/msg.h"
#include "absform_shared/reg.h"
#include "absform_shared/tgt.h"

static constexpr int kClassParam = 34;
static constexpr int kClassLabel = 27;
static constexpr int kClassLip = 99;        // sdc_lip: lifetime binding of a parameter
static constexpr int32_t kMaxLine = 32767;  // longer files share the last line number

static void write_asn(OutRecords& r, uint32_t index, int32_t value) {
  r.byte(kAS).byte(kLetterN).number(index).number(value);
}

void gen_var(ModuleWriter& w, const TypState& types, const RegMapState& regs, uint32_t strict_bits, const aout::SymRec& s,
             RecName rec_name, int attribute, const aout::SymRec* aux) {
  const bool strict = strict_bits & kStrictLocals;
  const uint32_t index = ++w.name_count;
  const char* name = rec_name.text();
  const size_t length = std::strlen(name);

  int32_t type;
  if (attribute == kAttrAssembler)
    type = s.section >= 2 && sec_type(w.sec, s.section) == 1 ? kTypeCodeAddress : 0;
  else if (s.cls() == kClassLabel)
    type = kTypeCodeAddress;
  else
    type = typ_index(types, s);

  // A parameter's frame offset is the low 16 bits of its value.
  int32_t key = static_cast<int32_t>(s.value);
  int reg = -1;
  if (attribute == kAttrAuto) {
    if (s.cls() == kClassParam)
      key = strict ? static_cast<int32_t>(s.value & 0xFFFF) : static_cast<int16_t>(s.value & 0xFFFF);
    reg = reg_getmap(regs, key);
    if (reg >= 0) attribute = kAttrRegister;
  }

  // NN, ATN with its numbers and ASN in one piece (most: a based variable).
  // A fault after the ATN record leaves NN and ATN written.
  OutRecords r(w.out, 7 + length + 17 + 5 * 5 + 12);
  r.byte(kNN).number(index).counted(name, length);
  r.byte(kAT).byte(kLetterN).number(index).number(type).number(attribute);
  const int32_t value = static_cast<int32_t>(s.value);
  switch (attribute) {
    case kAttrAuto: r.number(w.maus(key)); break;
    case kAttrRegister:
      r.number(reg);
      if (!strict) r.number(s.cls() == kClassParam ? 1 : 2);
      break;
    case kAttrStatic:
    case kAttrGlobal: write_asn(r, index, w.maus(value)); break;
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
      r.number(0).number(c).number(l).number(g);
      if (b != 0) r.number(b);
      write_asn(r, index, w.maus(m));
      break;
    }
    case kAttrConstant:
      r.number(3);
      write_asn(r, index, w.maus(value));
      break;
    case kAttrAssembler:
      if (type != 0) r.number(1);
      write_asn(r, index, w.maus(value));
      break;
    default: msg_fatal("wrong atrribute in gen_var()");
  }
}

void gen_line(BlkState& b, ModuleWriter& w, int32_t line, uint32_t address) {
  const uint32_t k = blk_linename(b, w);
  OutRecords(w.out, 2 + 5 * 5 + 2 + 2 * 5)
      .byte(kAT).byte(kLetterN).number(k).number(0).number(kAttrLine).number(std::min(line, kMaxLine)).number(1)
      .byte(kAS).byte(kLetterN).number(k).number(w.maus(address));
}

void gen_stackadj(BlkState& b, ModuleWriter& w, uint32_t strict, uint32_t amount, uint32_t address) {
  if (strict & kStrictNoStackAdj) return;
  const uint32_t k = blk_linename(b, w);
  OutRecords(w.out, 2 + 5 * 5 + 2 * (2 + 2 * 5))
      .byte(kAT).byte(kLetterN).number(k).number(0).number(kAttrMiscModule).number(kMiscStackAdjust).number(2)
      .byte(kAS).byte(kLetterN).number(k).number(w.maus(address))
      .byte(kAS).byte(kLetterN).number(k).number(amount);
}

void gen_local(ModuleWriter& w, uint32_t strict, LftRec& rec) {
  const uint32_t index = ++w.name_count;
  rec.name_index = static_cast<int32_t>(index);
  // NN and ATN in one piece.
  OutRecords r(w.out, 7 + rec.name_length + 2 + 5 * 5);
  r.byte(kNN).number(index).counted(rec.name, rec.name_length);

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
    r.byte(kAT).byte(kLetterN).number(index).number(rec.type).number(kAttrAuto).number(w.maus(rec.start));
  } else if (kind == kLftRegister) {
    r.byte(kAT).byte(kLetterN).number(index).number(rec.type).number(kAttrRegister).number(rec.start);
    if (!(strict & kStrictLocals)) r.number(rec.cls == kClassLip ? 1 : 2);
  }
}

void gen_lifetime(ModuleWriter& w, uint32_t name_index, uint32_t address, int32_t attribute, int32_t value) {
  OutRecords(w.out, 7 + 2 + 5 * 5 + 3 * (2 + 2 * 5))
      .byte(kNN).number(name_index).counted("", 0)
      .byte(kAT).byte(kLetterN).number(name_index).number(0).number(kAttrMiscVariable).number(kMiscLifetime).number(3)
      .byte(kAS).byte(kLetterN).number(name_index).number(address)
      .byte(kAS).byte(kLetterN).number(name_index).number(attribute)
      .byte(kAS).byte(kLetterN).number(name_index).number(value);
}
