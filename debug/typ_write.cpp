// Type definition records: one NN and one TY record per derived type of a
// unit, written in pass 1 in the order in which pass 0 allocated the indices,
// and the fields that the grammar appends to the TY record written last.
//
//   NN  F0 name-index name
//   TY  F2 type-index CE name-index kind-letter body...
#include <cstring>

#include "debug/lex.h"
#include "debug/typ.h"
#include "ieee/ieee_codes.h"
#include "ieee/out.h"
#include "absform_shared/msg.h"

namespace {

// Appended fields need an open TY record of one of the given kinds.
void expect_open(const TypWrite& c, const char* kinds) {
  const char open = c.t.open;
  if (open == 0 || !std::strchr(kinds, open))
    msg_fatal("symbol #%ld: type fields without their type definition", static_cast<long>(c.x.last));
}

int32_t bits_per_mau(const TypWrite& c) { return c.g.bits_per_mau > 0 ? c.g.bits_per_mau : 8; }

// Bits rounded up to whole MAUs.
int32_t size_in_maus(const TypWrite& c, int32_t bits) {
  int64_t b = bits_per_mau(c);
  return static_cast<int32_t>((bits + b - 1) / b);
}

// A set's element: a derived type is replaced by the lowest entry of the same
// size, so sets of equal-sized elements share one element type.
int32_t set_element(const TypState& t, int32_t e) {
  if (static_cast<uint32_t>(e) <= static_cast<uint32_t>(kTypLastBuiltin)) return e;
  if (static_cast<size_t>(e) >= t.ieee.size()) return e;
  for (int32_t k = 0; k < e; ++k)
    if (t.ieee[k].kind != 0 && t.ieee[k].size == t.ieee[e].size) return k;
  return e;
}

// Procedure type: attribute, frame type, push mask, result type, and for
// compilers other than kind 2 an empty parameter list and the nesting level.
void write_proc_body(const TypWrite& c, int32_t result, int level, int flags, int32_t frame_high, int32_t frame_low) {
  uint32_t attr = (frame_low == 0 ? 0x40u : 0u) | ((flags & 0x10) ? 0x80u : 0u) | (level > 0 ? 0x20u : 0u) |
                  ((flags & 0x20) ? 0x08u : 0u);
  uint32_t hi = static_cast<uint32_t>(frame_high), lo = static_cast<uint32_t>(frame_low);
  uint32_t frame_type = hi >> 15 & 1;
  uint32_t push_mask = (lo & 0xFFFF) | (hi & 0x7FFF) << 16 | (hi >> 14 & 1) << 31;
  out_record(c.w.out, "iiii", {attr, frame_type, push_mask, result});
  if (!tgt_kind2(c.g)) out_record(c.w.out, "ii", {-1, level});
}

}  // namespace

void typ_write(const TypWrite& c, const aout::SymRec& s, RecName name, char kind, int level, int flags, int32_t frame_high,
               int32_t frame_low) {
  TypState& t = c.t;
  const bool qualified = s.value >> 19 & 1;
  if (kind == 'P' && qualified) typ_write(c, s, name, 'n');

  int32_t index;
  if (kind == '(' || kind == 'n') {  // not in the map under the record's desc word
    index = ++t.ty_count;
  } else {
    index = typ_lookup(t, s.desc);
    // A built-in type writes nothing: appends still go to the TY record
    // written last.
    if (static_cast<uint32_t>(index) <= static_cast<uint32_t>(kTypLastBuiltin)) return;
    if (index != ++t.ty_count) msg_fatal("type numbers out of sync !");
  }

  const uint32_t k = ++c.w.name_count;
  const char* text = name.text();
  const size_t length = std::strlen(text);
  char letter = kind == ' ' || kind == 'P' ? static_cast<char>(typ_kind(c.t, index)) : kind == '(' ? 'x' : kind;
  t.open = letter;

  const int32_t target = typ_lookup(t, typ_referenced(s));
  {
    // NN, the TY record and the fields that follow the kind letter, in one piece.
    OutRecords r(c.w.out, 7 + length + 13 + 3 * 5);
    r.byte(kNN).number(k).counted(text, length);
    r.byte(kTY).number(index).byte(kLetterN).number(k).byte(static_cast<uint8_t>(letter));
    switch (letter) {
      case 'T':
      case 'f':
      case 'Z':
      case 'A': r.number(target); break;
      case 'E': r.number(1); break;
      case 'O':
      case 'P': r.number(qualified ? index - 1 : target); break;
      case 'n': r.number(3).number(target).number(static_cast<int32_t>(s.value) >> 20); break;
      case 'S':
      case 'U': r.number(size_in_maus(c, typ_size(c.t, index))); break;
      case 'g': {
        uint32_t b = s.value >> 8 & 1;
        r.number(b).number(typ_size(c.t, index)).number(16 + b);
        break;
      }
      case 's': r.number(size_in_maus(c, typ_size(c.t, index))).number(set_element(t, target)); break;
      default: break;  // 'x' below; 'N', 'R' and the letters of base types: fields are appended or there are none
    }
  }
  if (letter == 'x') write_proc_body(c, kind == '(' ? typ_lookup(t, s.desc) : target, level, flags, frame_high, frame_low);
}

void typ_write_param(const TypWrite& c, int count, uint32_t type_number) {
  expect_open(c, "x");
  int32_t index = typ_lookup(c.t, type_number);
  if (count > 0)
    out_record(c.w.out, "ii", {count, index});
  else
    out_record(c.w.out, "i", {index});
}

void typ_write_bound(const TypWrite& c, const aout::SymRec* s) {
  expect_open(c, "ZAR");
  out_record(c.w.out, "i", {s ? s->value : 0xFFFFFFFFu});
}

void typ_write_range(const TypWrite& c, const aout::SymRec& range, char kind, const aout::SymRec& low) {
  int32_t d = typ_lookup(c.t, range.desc);
  uint32_t is_signed = range.value >> 8 & 1;
  int32_t size = 1;
  if (typ_referenced(range) == 3 && static_cast<int32_t>(low.value) < 0) {
    is_signed = 1;
    size = size_in_maus(c, typ_size(c.t, d));
  }
  if (kind != 'R') return;
  expect_open(c, "R");
  out_record(c.w.out, "ii", {is_signed, size});
}

void typ_write_enumerator(const TypWrite& c, const aout::SymRec& s, RecName rec_name) {
  expect_open(c, "EN");
  const char* name = rec_name.text();
  if (tgt_kind2(c.g))
    out_record(c.w.out, "s", {name});
  else
    out_record(c.w.out, "si", {name, s.value});
}

void typ_write_compound(const TypWrite& c, const aout::SymRec& begin, RecName name, Node* chain, char kind) {
  typ_write(c, begin, name, kind);
  while (chain) {
    typ_write_member(c, chain->value, c.x.unit.name(chain->value));
    chain = nod_drop(c.x, chain);
  }
}

// Offsets are in bits; a bit-field member keeps its bit offset, others are
// truncated to MAUs.
void typ_write_member(const TypWrite& c, const aout::SymRec& s, RecName name) {
  expect_open(c, "SU");
  int32_t index = typ_index(c.t, s);
  int32_t offset = static_cast<int32_t>(s.value);
  if (typ_kind(c.t, index) != 'g') offset /= bits_per_mau(c);
  const char* text = name.text();
  const size_t length = std::strlen(text);
  OutRecords(c.w.out, 1 + length + 2 * 5).counted(text, length).number(index).number(offset);
}
