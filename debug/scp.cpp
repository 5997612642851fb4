// Scopes and lifetimes: collecting lifetime bindings and ranges per scope and
// writing them when the scope closes.
#include "debug/scp.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "debug/gen.h"
#include "debug/typ.h"
#include "ieee/ieee_codes.h"
#include "ieee/out.h"
#include "absform_shared/msg.h"

static constexpr int32_t kFramesPerBlock = 10;
static constexpr int32_t kRecordsPerBlock = 1000;
static constexpr int32_t kRangesPerBlock = 1000;

// The bucket of a key: its signed remainder by 511, taken as unsigned, then
// modulo 511 once more.
static LftRec*& bucket_of(LftTable& t, int32_t key) {
  return t.bucket[static_cast<uint32_t>(key % 511) % LftTable::kBuckets];
}

static void table_insert(LftTable& t, LftRec& rec) {
  LftRec*& first = bucket_of(t, rec.key);
  rec.newer = nullptr;
  rec.older = first;
  if (first) first->newer = &rec;
  first = &rec;
  ++t.count;
}

static void table_remove(LftTable& t, LftRec& rec) {
  if (rec.newer)
    rec.newer->older = rec.older;
  else
    bucket_of(t, rec.key) = rec.older;
  if (rec.older) rec.older->newer = rec.newer;
  rec.newer = rec.older = nullptr;
  --t.count;
}

static void free_name(LftRec& rec) {
  if (rec.name != rec.short_name) std::free(rec.name);
  rec.name = nullptr;
}

ScpState::~ScpState() {
  // Frames left open by an interrupted run: their records may own name copies.
  // Frames, records and ranges themselves live in the pools, which mm releases.
  for (ScpFrame* f = current; f; f = f->outer)
    for (LftRec* rec = f->first; rec; rec = rec->next) free_name(*rec);
}

void scp_init(ScpState& s) {
  if (s.ready) return;
  pmm_seterr(s.mm, [](int) { msg_fatal("not enough memory available -- sorry!"); });
  reg_initnames(s.names);
  s.lookup.reset(new (std::nothrow) LftTable);
  if (!s.lookup) msg_fatal("not enough memory available -- sorry!");
  s.frames = pmm_new(s.mm, sizeof(ScpFrame), kFramesPerBlock, kFramesPerBlock);
  s.records = pmm_new(s.mm, sizeof(LftRec), kRecordsPerBlock, kRecordsPerBlock);
  s.ranges = pmm_new(s.mm, sizeof(LftRange), kRangesPerBlock, kRangesPerBlock);
  s.ready = true;
}

void scp_enable(ScpState& s) { s.enabled = true; }

void scp_open(ScpState& s) {
  if (!s.enabled) return;
  scp_init(s);
  void* mem = pmm_alloc(s.mm, s.frames);
  if (!mem) msg_fatal("not enough memory available -- sorry!");
  s.current = new (mem) ScpFrame{s.current, nullptr, nullptr};
}

void scp_close(ScpState& s, ModuleWriter& w, uint32_t strict) {
  if (!s.enabled) return;
  ScpFrame* f = s.current;
  if (!f) {
    msg_warning(w.msg, "End of block (sdc_eob) or end of procedure (sdc_eop) outside scope block");
    return;
  }
  // A record stays in its frame until it is written, and leaves it before it
  // is released: the frame never holds a released record.
  while (LftRec* rec = f->first) {
    lft_write(s, w, strict, *rec);
    f->first = rec->next;
    lft_release(s, *rec);
  }
  s.current = f->outer;
  pmm_free(s.mm, s.frames, f);
}

void lft_bind(ScpState& s, const TypState& t, Messages& m, const aout::SymRec& b, RecName rec_name) {
  const char* name = rec_name.text();
  if (!*name) msg_fatal("lifetime record sdc_lia or sdc_lip without valid variable name");
  if (!s.current) {
    msg_warning(m, "lifetime binding (sdc_li[ap]) outside scope block");
    return;
  }
  void* mem = pmm_alloc(s.mm, s.records);
  if (!mem) msg_fatal("not enough memory to allocate hashtable element");
  const size_t len = std::strlen(name);
  LftRec* rec = new (mem) LftRec{};
  char* copy = len < kLftShortName ? rec->short_name : static_cast<char*>(std::malloc(len + 1));
  if (!copy) {
    pmm_free(s.mm, s.records, mem);
    msg_fatal("not enough memory to allocate hashtable element");
  }
  std::memcpy(copy, name, len + 1);
  rec->key = static_cast<int32_t>(b.value);
  rec->name = copy;
  rec->name_length = static_cast<uint32_t>(len);
  rec->type = typ_index(t, b);
  rec->cls = b.cls();
  rec->start = -1;
  rec->first_kind = kLftNone;
  rec->name_index = -1;
  rec->state = kLftNone;
  rec->current = -1;
  ScpFrame* f = s.current;
  if (f->last)
    f->last->next = rec;
  else
    f->first = rec;
  f->last = rec;
  table_insert(*s.lookup, *rec);
}

LftRec* lft_find(const ScpState& s, int32_t key) {
  if (!s.lookup) return nullptr;
  LftRec* rec = bucket_of(*s.lookup, key);
  while (rec && rec->key != key) rec = rec->older;
  return rec;
}

void lft_addrange(ScpState& s, LftRec& rec, uint32_t address, int32_t attribute, int32_t value) {
  void* mem = pmm_alloc(s.mm, s.ranges);
  if (!mem) msg_fatal("not enough memory available -- sorry!");
  rec.ranges = new (mem) LftRange{address, attribute, value, rec.ranges};
}

void lft_range(ScpState& sc, Messages& m, const aout::SymRec& s, RecName rec_name) {
  const char* name = rec_name.text();
  const uint32_t address = s.value;
  LftRec* rec = lft_find(sc, s.desc);
  if (!rec) {
    msg_warning(m, "missing \"sdc_lia\" or \"sdc_lip\" lifetime record");
    return;
  }
  int32_t kind, v;
  switch (s.cls()) {
    case 100:
      kind = kLftRegister;
      v = reg_codeof(sc.names, name);
      if (v < 0) msg_warning(m, "invalid register name \"%s\" in lifetime info", name);
      break;
    case 101:
      kind = kLftMemory;
      v = lft_hexoff(m, name);
      break;
    case 102:
      kind = kLftNowhere;
      v = 0;
      break;
    default: return;  // not a range record
  }

  if (rec->state == kLftNone) {
    rec->start = rec->current = v;
    rec->state = rec->first_kind = kind;
    if (kind == kLftNowhere)
      lft_addrange(sc, *rec, address, kLftMemory + kLftEnd, 0);
    else
      lft_addrange(sc, *rec, address, kind, v);
    return;
  }
  // Moving between memory and a register without an end record: the old
  // location ends where the new one begins.
  if (rec->state != kind && rec->state != kLftNowhere && kind != kLftNowhere) {
    lft_addrange(sc, *rec, address, rec->state + kLftEnd, rec->current);
    rec->state = kLftNowhere;
  }
  if (kind == kLftNowhere) {
    if (rec->state != kLftNowhere) {
      lft_addrange(sc, *rec, address, rec->state + kLftEnd, rec->current);
      rec->state = kLftNowhere;
    }
    return;
  }
  lft_addrange(sc, *rec, address, kind, v);
  rec->current = v;
  rec->state = kind;
}

// The classes of the C locale, which the run never leaves, as plain tests.
static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static bool is_digit(char c) { return c >= '0' && c <= '9'; }
static bool is_xdigit(char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

int32_t lft_hexoff(Messages& m, const char* text) {
  if (!*text) {
    msg_warning(m, "missing hex offset in lifetime ?SYMB record");
    return 0;  // no number to read: the offset is 0
  }
  const bool negative = text[0] == '-';
  const char* p = negative ? text + 1 : text;
  while (is_space(*p)) ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && is_xdigit(p[2])) p += 2;
  uint32_t v = 0;
  for (; is_xdigit(*p); ++p) {
    const char c = *p;
    v = v * 16 + static_cast<uint32_t>(is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return static_cast<int32_t>(negative ? 0u - v : v);
}

void lft_write(ScpState& s, ModuleWriter& w, uint32_t strict, LftRec& rec) {
  if (rec.state == kLftNone) return;  // bound but never placed: nothing to say
  gen_local(w, strict, rec);
  while (LftRange* e = rec.ranges) {
    gen_lifetime(w, static_cast<uint32_t>(rec.name_index), e->address, e->attribute, e->value);
    rec.ranges = e->next;
    pmm_free(s.mm, s.ranges, e);
  }
}

void lft_release(ScpState& s, LftRec& rec) {
  free_name(rec);
  table_remove(*s.lookup, rec);
  while (LftRange* e = rec.ranges) {  // a record released without being written
    rec.ranges = e->next;
    pmm_free(s.mm, s.ranges, e);
  }
  pmm_free(s.mm, s.records, &rec);
}
