// Token reader over the compiler's debug records: units, five passes per unit,
// records filtered by pass; and the node chains and lists of the grammar actions.
#include "debug/lex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "aout/aout_classes.h"
#include "absform_shared/msg.h"
#include "absform_shared/tgt.h"
#include "aout/hd.h"

namespace {

constexpr int kTokens = 130;
static_assert(kTokens <= 256, "a unit keeps each record's token in a byte");

// Bit p: the class is delivered in pass p. kMaskIgnored: known, skipped with a
// warning. Classes without a row are never delivered.
constexpr std::array<uint8_t, kTokens> make_masks() {
  std::array<uint8_t, kTokens> m{};
  for (const aout::ClassRow& c : aout::kClasses) m[c.cls] = c.passes;
  m[kTokLocal] = aout::kPass4;  // the unit's local symbols, in its BB10 block
  return m;
}

constexpr std::array<uint8_t, kTokens> kPassMask = make_masks();

// The delivered classes whose records no pass reads the name of: lines,
// stack adjustments, section blocks, procedure attributes, ends of
// procedures, blocks, structures, unions and source files, bounds,
// parameters, register bindings, frames, the compiler kind, the members
// that are dropped, and the prefixes of based variables.
constexpr int kNameless[] = {2, 8, 10, 15, 17, 18, 19, 20, 26, 30, 36, 49, 64, 82, 86, 90, 92, 93, 94, 95, 96, 97};

constexpr std::array<bool, kTokens> make_named() {
  std::array<bool, kTokens> n{};
  for (int t = 0; t < kTokens; ++t) n[t] = kPassMask[t] != 0 && kPassMask[t] != kMaskIgnored;
  for (int t : kNameless) n[t] = false;
  return n;
}

constexpr std::array<bool, kTokens> kNamed = make_named();

int token_of(const TgtState& t, const aout::SymRec& s) {
  int cls = s.cls();
  if (cls != 0) return cls;
  return aout::is_public(s, t.flag10) ? kTokPublic : kTokLocal;
}

}  // namespace

uint8_t dbg_passmask(int token) { return token >= 0 && token < kTokens ? kPassMask[token] : 0; }

void UnitRecords::next_chunk(size_t n) {
  if (used_ + n > kChunk) {
    ++chunk_;
    used_ = 0;
  }
  if (chunk_ == chunks_.size()) {
    try {
      chunks_.push_back(std::make_unique<char[]>(kChunk));
    } catch (const std::bad_alloc&) {
      msg_fatal("out of memory in dbg_lex()");
    }
  }
}

void UnitRecords::grow() {
  try {
    blocks_.push_back(std::make_unique<Block>());
    blocks_.back()->mask[kBlock] = kStopAll;
  } catch (const std::bad_alloc&) {
    msg_fatal("out of memory in dbg_lex()");
  }
}

namespace {

// A record that ends the unit (class 4 or 1) announces the next pass, or
// after pass 4 the next unit (class 4) or the end of the debug records (class 1).
bool ends_unit(int token) { return token == aout::kClassSecType || token == 4; }

// A record's token as the pass sees it: a compiler of another kind leaves
// records that passes 0 to 2 do not understand.
int token_in_pass(const TgtState& g, int t, int pass) {
  if (g.compiler_flag && pass < 3 && t != 4 && t != 80) return 0;
  if (t == 34 && pass == 1 && !tgt_kind2(g)) return 0;
  return t;
}

// The name of a unit's record, read once: where it lies among the unit's
// names, or the mark of a name that the file cuts short (its fault raised
// where the name is used). A name read twice in a row is kept once.
const char* unit_name(const aout::LoadFile& f, LexState& x, uint32_t offset) {
  if (offset == 0) return "";
  if (offset == x.last_name_offset) return x.last_name;
  const char* name;
  try {
    char* room = x.unit.name_room();
    name = x.unit.keep_name(aout::load_name_to(f, offset, room) + 1);
  } catch (const FatalError& fault) {
    x.unit.keep_fault(fault);
    name = nullptr;
  }
  x.last_name_offset = offset;
  x.last_name = name;
  return name;
}

// The unit whose class-4 record is record `first`, up to the record that
// ends it (left in x.value) or the end of the symbol table; in small blocks,
// so that little is read beyond a short unit.
void read_unit(aout::LoadFile& f, const TgtState& g, LexState& x, int64_t first) {
  constexpr size_t kStep = 128;
  x.unit.restart();
  x.last_name_offset = 0;
  x.unit_start = first;
  x.table_ends = false;
  x.at = 0;
  int64_t i = first;
  for (;;) {
    size_t fit = 0;
    uint8_t* masks = nullptr;
    DbgRec* dst = x.unit.room(fit, masks);  // the records are decoded where they stay
    const size_t got = aout::load_symbols_into(f, i, dst, std::min(fit, kStep));
    for (size_t k = 0; k < got; ++k) {
      DbgRec& r = dst[k];
      const int t = token_of(g, r);
      if (ends_unit(t) && i + static_cast<int64_t>(k) != first) {
        static_cast<aout::SymRec&>(x.value) = r;
        x.value.text = "";
        x.unit.added(k);
        x.unit.close();
        return;
      }
      r.text = kNamed[t] ? unit_name(f, x, r.name) : "";
      masks[k] = kPassMask[t];
    }
    x.unit.added(got);
    i += static_cast<int64_t>(got);
    if (got == 0) {
      x.table_ends = true;
      x.unit.close();
      return;
    }
  }
}

// Pass p begins: the records it stops at.
void enter_pass(LexState& x, int p) {
  x.pass = p;
  x.bit = static_cast<uint8_t>(1 << p);
  x.stop = p == 0 ? x.bit | kMaskIgnored : x.bit;  // pass 0 warns of the ignored classes
}

// Before the first unit: the records are skipped up to the first class-4
// record, which starts it (or a class-1 record, which ends the debug records).
[[gnu::noinline]] int lex_first_unit(aout::LoadFile& f, const TgtState& g, LexState& x, const DbgRec*& value) {
  for (;;) {
    x.last = x.current;
    if (!hd_symbol(f, x.current, x.value)) {
      x.ended = true;
      return kTokEnd;
    }
    value = &x.value;
    const int t = token_of(g, x.value);
    if (ends_unit(t)) {
      enter_pass(x, 0);
      if (t == aout::kClassSecType) {
        x.ended = true;
        return kTokEnd;
      }
      read_unit(f, g, x, x.current);
      value = &x.unit.rec(0);
      return kTokPass0;  // the next call delivers the unit's class-4 record
    }
    ++x.current;
  }
}

// The pass has gone over the unit's records: the record that ends the unit
// announces the next pass, or after pass 4 the next unit or the end.
[[gnu::noinline]] int lex_pass_end(aout::LoadFile& f, const TgtState& g, LexState& x, const DbgRec*& value) {
  const size_t n = x.unit.records();
  x.at = n;
  x.last = x.unit_start + static_cast<int64_t>(n);
  if (x.table_ends) {
    x.ended = true;
    return kTokEnd;
  }
  value = &x.value;
  if (x.pass < 4) {
    enter_pass(x, x.pass + 1);
    x.at = 0;
    return kTokPass0 + x.pass;
  }
  enter_pass(x, 0);
  if (x.value.cls() == aout::kClassSecType) {  // the first class-1 record ends the debug records
    x.ended = true;
    return kTokEnd;
  }
  read_unit(f, g, x, x.last);
  value = &x.unit.rec(0);
  return kTokPass0;
}

// The unit's records that the pass reads from record i on, which the pass
// stops at, then the record that ends the unit. Whether the pass reads a
// record can depend on the compiler kind, which a record that the pass
// delivered may have changed (class 82): it is looked at for every record.
[[gnu::noinline]] int lex_pass_from(aout::LoadFile& f, const TgtState& g, Messages& m, LexState& x,
                                    const DbgRec*& value, size_t i) {
  for (;; i = x.unit.next_read(i + 1, x.stop)) {
    if (i == x.unit.records()) return lex_pass_end(f, g, x, value);
    const DbgRec& r = x.unit.rec(i);
    const int t = token_in_pass(g, token_of_unit(r), x.pass);
    const uint8_t mask = kPassMask[static_cast<size_t>(t)];  // t is the record's token, or 0
    if (mask & x.bit) {
      x.at = i + 1;
      x.last = x.unit_start + static_cast<int64_t>(i);
      value = &r;
      return t;
    }
    if (x.pass == 0 && mask == kMaskIgnored) msg_warning(m, "symbol %d is ignored", t);
  }
}

}  // namespace

int dbg_lex_any(LexState& x, aout::LoadFile& f, const TgtState& g, Messages& m, const DbgRec*& value) {
  if (x.ended) return kTokEnd;
  if (x.pass < 0) return lex_first_unit(f, g, x, value);
  return lex_pass_from(f, g, m, x, value, x.unit.next_read(x.at, x.stop));
}

Node* nod_new(LexState& x, const DbgRec& value, Node* next) {
  Node* n = x.node_free;
  if (n) {
    x.node_free = n->next;
  } else {
    try {
      n = &x.node_store.emplace_back();
    } catch (const std::bad_alloc&) {
      msg_fatal("out of memory in nod_new()");
    }
  }
  n->next = next;
  n->value = value;
  return n;
}

Node* nod_push(Node* node, Node* chain) {
  if (!node) return chain;
  node->next = chain;
  return node;
}

Node* nod_drop(LexState& x, Node* node) {
  if (!node) return nullptr;
  Node* next = node->next;
  node->next = x.node_free;
  x.node_free = node;
  return next;
}

Node* nod_reverse(Node* chain) {
  Node* done = nullptr;
  while (chain) {
    Node* next = chain->next;
    chain->next = done;
    done = chain;
    chain = next;
  }
  return done;
}

List::~List() {
  while (first) {
    ListEntry* next = first->next;
    delete first;
    first = next;
  }
}

void lis_init(const List& l) {
  if (l.first || l.last) msg_fatal("lis_init() on non-empty list");
}

ListEntry* lis_append(List& l, int32_t type_index, int32_t frame_bytes) {
  ListEntry* e = new (std::nothrow) ListEntry;
  if (!e) msg_fatal("out of memory in lis_append()");
  e->type_index = type_index;
  e->frame_bytes = frame_bytes;
  if (l.last)
    l.last->next = e;
  else
    l.first = e;
  l.last = e;
  return e;
}

ListEntry* lis_first(const List& l) { return l.first; }

ListEntry* lis_last(const List& l) { return l.last; }

ListEntry* lis_nth(const List& l, int n) {
  ListEntry* e = l.first;
  for (int i = 1; i < n && e; ++i) e = e->next;
  return e;
}

void lis_drop_first(List& l) {
  ListEntry* e = l.first;
  if (!e) msg_fatal("cannot remove from empty list");
  l.first = e->next;
  if (!l.first) l.last = nullptr;
  delete e;
}

// The entry before the last one is found by walking the list, so a count that
// disagrees with the list cannot unlink the wrong entry.
void lis_drop_last(List& l, [[maybe_unused]] int remaining) {
  ListEntry* e = l.last;
  if (!e) msg_fatal("cannot remove from empty list");
  ListEntry* before = nullptr;
  for (ListEntry* p = l.first; p != e; p = p->next) before = p;
  if (before)
    before->next = nullptr;
  else
    l.first = nullptr;
  l.last = before;
  delete e;
}
