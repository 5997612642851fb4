// Token reader over the compiler's debug records: units, five passes per unit,
// records filtered by pass; and the node chains and lists of the grammar actions.
#include "debug/lex.h"

#include <array>
#include <memory>
#include <new>

#include "aout/aout_classes.h"
#include "aout/hd.h"
#include "debug/run.h"
#include "common/msg.h"

namespace {

constexpr int kTokens = 130;

// Bit p: the class is delivered in pass p. kMaskIgnored: known, skipped with a
// warning. Classes without a row are never delivered.
constexpr std::array<uint8_t, kTokens> make_masks() {
  std::array<uint8_t, kTokens> m{};
  for (const aout::ClassRow& c : aout::kClasses) m[c.cls] = c.passes;
  m[kTokLocal] = aout::kPass4;  // the unit's local symbols, in its BB10 block
  return m;
}

constexpr std::array<uint8_t, kTokens> kPassMask = make_masks();

int token_of(const Run& r, const aout::SymRec& s) {
  int cls = s.cls();
  if (cls != 0) return cls;
  return aout::is_public(s, r.tgt.flag10) ? kTokPublic : kTokLocal;
}

}  // namespace

uint8_t dbg_passmask(int token) { return token >= 0 && token < kTokens ? kPassMask[token] : 0; }

void UnitRecords::grow() {
  try {
    blocks_.push_back(std::make_unique<Block>());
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
int token_in_pass(const Run& r, int t, int pass) {
  if (r.tgt.compiler_flag && pass < 3 && t != 4 && t != 80) return 0;
  if (t == 34 && pass == 1 && !tgt_kind2(r.tgt)) return 0;
  return t;
}

// Before the first unit and in pass 0: the records from the load file, each
// kept for the later passes.
int lex_read(Run& r, LexState& x, aout::SymRec& value) {
  for (;;) {
    x.last = x.current;
    if (!hd_symbol(r.hd, x.current, x.value)) {
      x.ended = true;
      return kTokEnd;
    }
    value = x.value;
    int t = token_of(r, x.value);

    if (ends_unit(t) && x.current != x.unit_start) {
      if (x.pass == 0) {  // the later passes go over the kept records
        x.pass = 1;
        x.at = 0;
        return kTokPass0 + 1;
      }
      x.pass = 0;
      if (t == aout::kClassSecType) {  // the first class-1 record ends the debug records
        x.ended = true;
        return kTokEnd;
      }
      x.unit_start = x.current;
      x.unit.clear();
      return kTokPass0;  // the next call delivers the unit's class-4 record
    }
    ++x.current;
    if (x.pass < 0) continue;  // before the first unit
    x.unit.push(x.value, t);

    t = token_in_pass(r, t, 0);
    uint8_t mask = dbg_passmask(t);
    if (mask == kMaskIgnored) msg_warning(r, "symbol %d is ignored", t);
    if (mask & 1) return t;
  }
}

// Passes 1 to 4: the kept records, then the record that ends the unit.
int lex_replay(Run& r, LexState& x, aout::SymRec& value) {
  const size_t n = x.unit.size();
  const uint8_t* tokens = x.unit.tokens();
  const uint8_t bit = static_cast<uint8_t>(1 << x.pass);
  size_t i = x.at;
  for (;;) {
    while (i < n && !(kPassMask[tokens[i]] & bit)) ++i;
    if (i == n) break;
    // The pass reads the class; whether it reads this record can still
    // depend on the compiler kind.
    const int t = token_in_pass(r, tokens[i], x.pass);
    if (dbg_passmask(t) & bit) {
      x.at = i + 1;
      x.last = x.unit_start + static_cast<int64_t>(i);
      value = x.unit.rec(i);
      return t;
    }
    ++i;
  }
  x.at = n;
  x.last = x.unit_start + static_cast<int64_t>(n);
  value = x.value;
  if (x.pass < 4) {
    ++x.pass;
    x.at = 0;
    return kTokPass0 + x.pass;
  }
  x.pass = 0;
  if (x.value.cls() == aout::kClassSecType) {
    x.ended = true;
    return kTokEnd;
  }
  x.unit_start = x.last;
  x.current = x.last;
  x.unit.clear();
  return kTokPass0;
}

}  // namespace

int dbg_lex(Run& r, aout::SymRec& value) {
  LexState& x = r.dbg.lex;
  if (x.ended) return kTokEnd;
  return x.pass > 0 ? lex_replay(r, x, value) : lex_read(r, x, value);
}

Node* nod_new(Run& r, const aout::SymRec& value, Node* next) {
  LexState& x = r.dbg.lex;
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

Node* nod_drop(Run& r, Node* node) {
  if (!node) return nullptr;
  Node* next = node->next;
  node->next = r.dbg.lex.node_free;
  r.dbg.lex.node_free = node;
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
