// The walk's rules for the debug information part: the attribute records
// and the ASN records they are owed, the TY records of a unit's BB1 block,
// and the nesting, sizes and counts of the BB/BE blocks.
#include "tools/ieee_reader/iwalk_debug.h"

#include "support/format.h"

static constexpr uint32_t bb(IeeeBlock b) { return ieee_num(b); }
static constexpr uint32_t attr(IeeeAttr a) { return ieee_num(a); }

using ull = unsigned long long;

// The attribute table says in which part an attribute stands, how many
// numbers follow it and how many ASN records follow the ATN record.
void iwalk_atn(IeeeWalk& w, const Irec& r) {
  auto it = w.names.find(r.index);
  if (it == w.names.end() || it->second.public_name)
    iwalk_fault(w, r.at, format("ATN record for name index %u, which no NN record has defined", r.index));
  const IeeeAttrRow* rule = ieee_attr_row(r.attr);
  if (rule == nullptr) return iwalk_fault(w, r.at, format("ATN record with unknown attribute %u", r.attr));
  if (ieee_part_number(rule->part) != w.part)
    return iwalk_fault(w, r.at, format("ATN record with attribute %u in the %s part", r.attr, ieee_part_text(w.part)));
  size_t n = r.nums.size();
  size_t lo = rule->least, hi = rule->most;
  if (r.attr == attr(IeeeAttr::Assembler)) lo = hi = r.type != 0 ? 1 : 0;
  if (n < lo || n > hi)
    return iwalk_fault(w, r.at, format("ATN record with attribute %u carries %zu numbers after it", r.attr, n));
  uint32_t owed = rule->asn;
  if (r.attr == attr(IeeeAttr::MiscVariable) || r.attr == attr(IeeeAttr::MiscModule)) {
    const IeeeMiscRow* misc = ieee_misc_row(r.attr, r.nums[0]);
    if (misc == nullptr || misc->count != r.nums[1])
      return iwalk_fault(
          w, r.at, format("ATN record with attribute %u: unknown code %u with count %u", r.attr, r.nums[0], r.nums[1]));
    owed = r.nums[1];
    if (WalkUnit* u = iwalk_unit(w)) {
      if (misc->misc == IeeeMisc::Lifetime) ++u->lifetimes;
      if (misc->misc == IeeeMisc::StackAdjust) ++u->stack_adjs;
    }
  }
  if (r.attr == attr(IeeeAttr::Line)) {
    ++w.lines;
    if (WalkUnit* u = iwalk_unit(w)) ++u->lines;
  }
  w.owed_kind = Rk::ASN;
  w.owed_name = r.index;
  w.owed_count = owed;
  w.owed_from = r.at;
}

// Numbers a TY body of each kind letter carries; "" when it fits.
static std::string ty_body_fault(const Irec& r) {
  size_t n = r.body.size();
  auto want = [&](size_t k) {
    return n == k ? std::string() : format("TY kind '%c' carries %zu numbers, not %zu", r.letter, n, k);
  };
  switch (r.letter) {
    case 'T':
    case 'f':
    case 'O':
    case 'P': return want(1);
    case 'Z':
    case 's': return want(2);
    case 'n':
    case 'g': return want(3);
    case 'R': return want(4);
    case 'A': return n == 2 || n == 3 ? "" : format("TY kind 'A' carries %zu numbers, not 2 or 3", n);
    case 'x': {
      // attribute, frame type, push mask, result type; then, unless the
      // compiler kind is 2, -1 and the nesting level; then the parameter list
      // that the grammar appends (count and types, last parameter first) and,
      // for compiler kind 2, the nesting level after it. A kind-2 procedure
      // type given by one record has the four numbers alone.
      if (n == 4) return "";
      if (n < 6) return format("TY kind 'x' carries %zu numbers, 4 or at least 6 belong there", n);
      if (r.body[4].num == 0xFFFFFFFFu)
        return n == 6 || (n >= 8 && n == 7 + size_t{r.body[6].num})
                   ? ""
                   : format("TY kind 'x' carries %zu numbers, which its parameter count does not explain", n);
      return want(6 + static_cast<size_t>(r.body[4].num));
    }
    case 'E': return r.body[0].num == 1 ? "" : "TY kind 'E' does not begin with the number 1";
    case 'S':
    case 'U':
    case 'N': return "";
    case '?':
    case 'B':
    case 'C':
    case 'I':
    case 'H':
    case 'L':
    case 'M':
    case 'W':
    case 'Y':
    case 'F':
    case 'D':
    case 'K':
    case 'Q': return want(0);
    default: return format("TY record with unknown kind letter 0x%02X", static_cast<uint8_t>(r.letter));
  }
}

void iwalk_ty(IeeeWalk& w, const Irec& r) {
  if (w.blocks.empty() || w.blocks.back().type != bb(IeeeBlock::Types))
    return iwalk_fault(w, r.at, "TY record outside a BB1 block");
  if (w.prev_kind != Rk::NN || w.prev_index != r.ref)
    iwalk_fault(w, r.at, format("TY record names index %u, not the NN record just before it", r.ref));
  if (r.index != w.ty_next)
    iwalk_fault(w, r.at, format("type index %u out of sequence (%u is next)", r.index, w.ty_next));
  std::string body = ty_body_fault(r);
  if (!body.empty()) iwalk_fault(w, r.at, body);
  w.ty_next = r.index + 1;
  w.types[r.index] = iwalk_name(w, r.ref);
  if (WalkUnit* u = iwalk_unit(w)) ++u->types;
}

// Whether a block of this row may stand where the walk is: the parents bit of
// the innermost open block's type, bit 0 outside every block.
static bool parent_ok(const IeeeWalk& w, const IeeeBlockRow& row) {
  uint32_t parent = w.blocks.empty() ? 0 : w.blocks.back().type;
  return parent < 32 && (row.parents >> parent & 1) != 0;
}

void iwalk_bb(IeeeWalk& w, const Irec& r) {
  uint32_t t = r.index;
  const IeeeBlockRow* row = ieee_block_row(t);
  if (row == nullptr)
    iwalk_fault(w, r.at, format("BB%u: unknown block type", t));
  else if (!parent_ok(w, *row))
    iwalk_fault(w, r.at,
                w.blocks.empty() ? format("BB%u block outside the block it belongs in", t)
                                 : format("BB%u block inside a BB%u block", t, w.blocks.back().type));
  if (w.blocks.empty() && row != nullptr && (row->parents & kAtTop)) {  // a unit's own blocks
    if (w.units.empty() || t == bb(IeeeBlock::Types) || (w.units.back().blocks_seen & (1u << t)))
      w.units.push_back(WalkUnit{r.text});
    w.units.back().blocks_seen |= 1u << t;
  }
  if (t == bb(IeeeBlock::Types)) {
    w.ty_next = 256;
    w.types.clear();
  }
  if (WalkUnit* u = iwalk_unit(w)) {
    // A BB6 block with a type index is a procedure, one with type index 0 a nested block.
    const bool local = t == bb(IeeeBlock::LocalProc) && r.nums.size() == 3;
    if (t == bb(IeeeBlock::Source)) ++u->sources;
    if (t == bb(IeeeBlock::GlobalProc) || (local && r.nums[1] != 0)) ++u->procedures;
    if (local && r.nums[1] == 0) ++u->local_blocks;
    if (t == bb(IeeeBlock::SectionRange)) ++u->section_blocks;
  }
  w.blocks.push_back(WalkBlock{t, r.at, r.value, w.blocks.size() < 256});
  ++w.block_count;
}

void iwalk_be(IeeeWalk& w, const Irec& r) {
  w.closed_type = 0;
  if (w.blocks.empty()) return iwalk_fault(w, r.at, "BE record without an open block");
  WalkBlock b = w.blocks.back();
  w.blocks.pop_back();
  w.closed_type = b.type;
  uint64_t len = r.end - b.at;
  if (b.sized ? b.size != len : b.size != 0 && b.size != len)
    iwalk_fault(w, b.at, format("BB%u block size 0x%X, but the block is 0x%llX bytes long", b.type, b.size, (ull)len));
  const IeeeBlockRow* row = ieee_block_row(b.type);
  bool wants_number = row != nullptr && row->be_number;
  if (wants_number != !r.nums.empty())
    iwalk_fault(w, r.at,
                wants_number ? format("BE record of a BB%u block without its number", b.type)
                             : format("BE record of a BB%u block with a number", b.type));
}
