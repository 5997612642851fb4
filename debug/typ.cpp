// Type tables and type allocation: which IEEE-695 type each type record of a
// unit becomes, a built-in index or a new derived index with a kind and size.
#include "debug/typ.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "absform_shared/tgt.h"
#include "absform_shared/msg.h"

namespace {

constexpr int32_t kUnset = -1;  // rows 16..18: the size is fixed by the unit

struct BaseRow {
  int32_t builtin;  // the IEEE index the row stands for; equal to the row number for built-in rows
  char kind;
  int32_t size;
  const char* name;
};

// Searched in row order. Rows 25..33 are aliases of the row they stand for.
constexpr BaseRow kBaseRows[] = {
    {0, '?', 0, "UNKNOWN TYPE"},
    {1, 'V', 0, "void"},
    {2, 'B', 8, "signed char"},
    {3, 'C', 8, "unsigned char"},
    {4, 'I', 16, "signed short int"},
    {5, 'H', 16, "unsigned short int"},
    {6, 'L', 32, "signed long"},
    {7, 'M', 32, "unsigned long"},
    {8, 'W', 64, "signed long long"},
    {9, 'Y', 64, "unsigned long long"},
    {10, 'F', 32, "float"},
    {11, 'D', 64, "double"},
    {12, 'K', 96, "long double"},
    {13, 'Q', 128, "long long double"},
    {14, ' ', 0, "QUOTED STRING"},
    {15, 'J', 0, "instruction address"},
    {16, ' ', kUnset, "int"},
    {17, ' ', kUnset, "unsigned"},
    {18, ' ', kUnset, "unsigned int"},
    {19, ' ', 8, "char"},
    {20, ' ', 32, "long"},
    {21, ' ', 16, "short"},
    {22, ' ', 16, "unsigned short"},
    {23, ' ', 16, "short int"},
    {24, ' ', 16, "signed short"},
    {3, 'C', 8, "BYTE"},
    {5, 'H', 16, "WORD"},
    {10, 'F', 32, "real"},
    {11, 'D', 64, "real"},
    {4, 'I', 16, "integer"},
    {6, 'L', 32, "integer"},
    {4, 'I', 16, "int"},
    {5, 'H', 16, "unsigned"},
    {5, 'H', 16, "unsigned int"},
};
constexpr int kBaseRowCount = sizeof kBaseRows / sizeof kBaseRows[0];
constexpr int kFirstVarRow = 16;

bool row_is_var(int row) { return row >= kFirstVarRow && row < kFirstVarRow + 3; }

// The row's current size; false when it is one of the unit's unset sizes.
bool row_size(const TypState& t, int row, int32_t& size) {
  if (row_is_var(row)) {
    size = t.var_size[row - kFirstVarRow];
    return t.var_set[row - kFirstVarRow];
  }
  size = kBaseRows[row].size;
  return true;
}

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

int16_t record_size(const aout::SymRec& s) { return static_cast<int16_t>(s.value >> 16); }

void ensure_ieee(TypState& t, size_t index) {
  if (index < t.ieee.size()) return;
  size_t cap = t.ieee.empty() ? kTypInitialCapacity : t.ieee.size();
  while (cap <= index) cap *= 2;
  try {
    t.ieee.resize(cap);
  } catch (const std::bad_alloc&) {
    msg_fatal("cannot reallocate memory for IEEE types");
  }
}

}  // namespace

void typ_init(TypState& t) {
  if (t.ieee.empty() || t.cmap.empty()) {
    try {
      if (t.ieee.empty()) t.ieee.resize(kTypInitialCapacity);
      if (t.cmap.empty()) t.cmap.resize(kTypInitialCapacity);
    } catch (const std::bad_alloc&) {
      msg_fatal("cannot allocate memory for types");
    }
  }
  t.ieee_count = kTypFirstDerived - 1;
  t.ty_count = kTypFirstDerived - 1;
  t.open = 0;
  for (int i = 0; i < 3; ++i) t.var_set[i] = false;
  std::fill(t.cmap.begin(), t.cmap.begin() + static_cast<std::ptrdiff_t>(std::min(t.cmap_used, t.cmap.size())), 0);
  t.cmap_used = 0;
}

int32_t typ_new(TypState& t, char kind, int32_t size) {
  ++t.ieee_count;
  ensure_ieee(t, static_cast<size_t>(t.ieee_count));
  t.ieee[t.ieee_count] = {kind, size};
  return t.ieee_count;
}

void typ_map(TypState& t, uint32_t number, int32_t index) {
  if (number >= t.cmap.size()) {
    size_t cap = t.cmap.empty() ? kTypInitialCapacity : t.cmap.size();
    while (cap <= number) cap *= 2;
    try {
      t.cmap.resize(cap, 0);
    } catch (const std::bad_alloc&) {
      msg_fatal("cannot reallocate memory for CTY types");
    }
  }
  t.cmap[number] = index;
  t.cmap_used = std::max<size_t>(t.cmap_used, size_t{number} + 1);
}

int32_t typ_lookup(const TypState& t, uint32_t number) { return number < t.cmap.size() ? t.cmap[number] : 0; }

void typ_base(TypState& t, const TgtState& g, const aout::SymRec& s, RecName rec_name) {
  const char* name = rec_name.text();
  const int32_t size = record_size(s);

  for (int row = 0; row < kBaseRowCount; ++row) {
    const BaseRow& b = kBaseRows[row];
    if (b.name[0] != name[0] || std::strcmp(b.name, name) != 0) continue;  // most rows differ at once
    int32_t have = 0;
    bool fits = row_size(t, row, have) && have == size;
    int32_t unused = 0;
    // With 4 MAUs per address a 16-bit "int" is not the unit's int: it falls to the 16-bit alias rows.
    if (!fits && !row_size(t, b.builtin, unused) && !(g.maus_per_address == 4 && size == 16)) {
      t.var_size[b.builtin - kFirstVarRow] = size;
      t.var_set[b.builtin - kFirstVarRow] = true;
      fits = true;
    }
    if (!fits) continue;
    if (b.builtin == row) {
      int32_t now = 0;
      row_size(t, row, now);
      ensure_ieee(t, static_cast<size_t>(row));
      t.ieee[row] = {b.kind, now};
      typ_map(t, s.desc, row);
    } else {
      const BaseRow& to = kBaseRows[b.builtin];  // alias rows stand for rows of fixed size
      typ_map(t, s.desc, typ_new(t, to.kind, to.size));
    }
    return;
  }

  // No row by that name and size: the first row of the same size, keeping signedness.
  bool is_signed = starts_with(name, "signed"), is_unsigned = starts_with(name, "unsigned");
  for (int row = 0; row < kBaseRowCount; ++row) {
    int32_t have = 0;
    if (!row_size(t, row, have) || have != size) continue;
    if (is_signed && !starts_with(kBaseRows[row].name, "signed")) continue;
    if (is_unsigned && !starts_with(kBaseRows[row].name, "unsigned")) continue;
    typ_map(t, s.desc, typ_new(t, kBaseRows[row].kind, have));
    return;
  }
  typ_map(t, s.desc, typ_new(t, 'g', size));
}

void typ_derived(TypState& t, const TgtState& g, const aout::SymRec& s, char kind) {
  int32_t size = 0;
  switch (kind) {
    case 'P': {
      size = g.maus_per_address * g.bits_per_mau;
      unsigned q = s.value >> 16 & 0xF;
      if (q & 1) {  // small pointer
        kind = 'O';
        size /= 2;
      }
      if (q & 8) typ_derived(t, g, s, 'n');  // qualifier first: the pointer takes the next index
      break;
    }
    case 'R':
    case 'T':
    case 'f': size = typ_size(t, typ_lookup(t, typ_referenced(s))); break;
    case 's':
    case 'g': size = record_size(s); break;
    default: break;
  }
  int32_t index = typ_new(t, kind == '(' ? 'x' : kind, size);
  // A procedure record's desc word names its result type, not the procedure type.
  if (kind != '(') typ_map(t, s.desc, index);
}

void typ_compound(TypState& t, const aout::SymRec& begin, const aout::SymRec& end, char kind) {
  typ_map(t, begin.desc, typ_new(t, kind, static_cast<int32_t>(end.value)));
}

int32_t typ_index(const TypState& t, const aout::SymRec& s) { return typ_lookup(t, s.desc); }

int typ_kind(const TypState& t, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < t.ieee.size() ? t.ieee[index].kind : 0;
}

int32_t typ_size(const TypState& t, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < t.ieee.size() ? t.ieee[index].size : 0;
}
