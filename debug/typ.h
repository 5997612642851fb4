// State of the debug translation: type tables and type records (typ_).
//
// Compiler type numbers (the desc word of type records) map to IEEE-695 type
// indices: 0..34 are built-in, a unit's derived types are numbered from 256.
// Pass 0 allocates the indices, pass 1 writes one TY record per index.
#pragma once

#include <cstdint>
#include <vector>

#include "aout/aout_format.h"
#include "debug/rec_name.h"

struct LexState;
struct ModuleWriter;
struct TgtState;
struct Node;

inline constexpr int32_t kTypFirstDerived = 256;
inline constexpr int32_t kTypLastBuiltin = 34;  // indices up to here get no TY record
inline constexpr uint32_t kTypInitialCapacity = 1000;

struct TypEntry {
  char kind = 0;     // IEEE-695 type letter; 0 = never assigned
  int32_t size = 0;  // bits
};

struct TypState {
  std::vector<TypEntry> ieee;  // ieee_types: per IEEE type index; kept from unit to unit
  // ctype_map: per compiler type number, its IEEE index (0 = unmapped). 32 bits
  // wide, so a unit with more than 32767 types keeps correct indices.
  std::vector<int32_t> cmap;
  size_t cmap_used = 0;  // one past the highest number mapped in this unit: what the next unit clears
  int32_t ieee_count = kTypFirstDerived - 1;  // index handed out last
  int32_t ty_count = kTypFirstDerived - 1;    // index whose TY record was written last
  // The letter of the TY record that appended fields extend: the record
  // written last, or 0 when the last type-defining record wrote none (a
  // built-in type) or none has been written in this unit.
  char open = 0;
  // The sizes of "int", "unsigned" and "unsigned int" (rows 16..18) follow the unit.
  int32_t var_size[3] = {};
  bool var_set[3] = {};
};

void typ_init(TypState& t);
int32_t typ_new(TypState& t, char kind, int32_t size);
void typ_map(TypState& t, uint32_t number, int32_t index);
int32_t typ_lookup(const TypState& t, uint32_t number);  // 0 for an unmapped or out-of-range number

// Pass 0: the IEEE index of a base type (by its name and size), a derived
// type and a structure or union.
void typ_base(TypState& t, const TgtState& g, const aout::SymRec& s, RecName name);
void typ_derived(TypState& t, const TgtState& g, const aout::SymRec& s, char kind);
void typ_compound(TypState& t, const aout::SymRec& begin, const aout::SymRec& end, char kind);

// The IEEE type index that the compiler-type map holds for the record's
// desc word (0 = unmapped), and the kind letter of an IEEE type index.
int32_t typ_index(const TypState& t, const aout::SymRec& s);
// The compiler type number that a pointer, set, range or similar record
// refers to: the low 16 bits of its value.
inline uint16_t typ_referenced(const aout::SymRec& s) { return static_cast<uint16_t>(s.value); }
int typ_kind(const TypState& t, int32_t index);
int32_t typ_size(const TypState& t, int32_t index);

// What the type records' writes work with: the type tables, the module
// writer, the target settings (compiler kind, bits per MAU) and the token
// reader (the record number of a fault, the pool of member chains).
struct TypWrite {
  TypState& t;
  ModuleWriter& w;
  const TgtState& g;
  LexState& x;
};

// Type definition records (pass 1). Appends go to the TY record written last;
// fields whose record is not of a kind that takes them (a damaged record
// sequence, such as enumeration constants without their enumeration type)
// are a fatal error, so no TY record is ever written with a foreign body.
void typ_write(const TypWrite& c, const aout::SymRec& s, RecName name, char kind, int level = 0, int flags = 0, int32_t frame_high = 0,
               int32_t frame_low = 0);
void typ_write_param(const TypWrite& c, int count, uint32_t type_number);
void typ_write_bound(const TypWrite& c, const aout::SymRec* s);  // null: no bound record, written as -1
void typ_write_range(const TypWrite& c, const aout::SymRec& range, char kind, const aout::SymRec& low);
void typ_write_enumerator(const TypWrite& c, const aout::SymRec& s, RecName name);
void typ_write_compound(const TypWrite& c, const aout::SymRec& begin, RecName name, Node* chain, char kind);
void typ_write_member(const TypWrite& c, const aout::SymRec& s, RecName name);
