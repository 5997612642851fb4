// State of the debug translation: scopes and lifetimes (scp_, lft_).
//
// Lifetime records say where a local lives over its procedure: a binding
// record (class 98 automatic, 99 parameter) names the variable, and range
// records (100 register, 101 memory, 102 no location) say from which address
// on it is where. Bindings are collected per scope frame (one per open
// procedure or block) and written when the frame closes: the variable with
// its main location, then one lifetime record group per range entry.
//
// Frames, lifetime records and range entries come from pools; a hash table
// over the live records, chained through the records themselves, finds them
// by key. All of it belongs to the run and is released with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "aout/aout_format.h"
#include "debug/rec_name.h"
#include "support/pmm.h"
#include "absform_shared/reg.h"

struct Messages;
struct ModuleWriter;
struct TypState;

// Location kinds: the state of a lifetime record and the attribute of a range
// entry. An entry's attribute is a kind (from here on there) or a kind + 8
// (the location of that kind ends here).
inline constexpr int32_t kLftNone = 0;      // no range record yet
inline constexpr int32_t kLftMemory = 1;    // value: frame offset
inline constexpr int32_t kLftRegister = 2;  // value: register code
inline constexpr int32_t kLftNowhere = 8;   // no location
inline constexpr int32_t kLftEnd = 8;       // added to a kind: its location ends

struct LftRange {
  uint32_t address;
  int32_t attribute;
  int32_t value;
  LftRange* next;
};

inline constexpr size_t kLftShortName = 24;  // names shorter than this live in the record itself

struct LftRec {
  int32_t key;         // value of the binding record; range records name it in their desc word
  char* name;          // owned copy: short_name, or from the heap for a longer name
  uint32_t name_length;  // bytes of name without its NUL
  int32_t type;        // IEEE type index
  int32_t cls;         // binding class: 98 (automatic) or 99 (parameter)
  int32_t start;       // location value of the first range record
  int32_t first_kind;  // location kind of the first range record: the kind that start belongs to
  int32_t name_index;  // set when written
  int32_t state;       // location kind now
  int32_t current;     // location value now
  LftRange* ranges;    // newest first
  LftRec* next;        // next record of the same frame, in binding order
  LftRec* newer;       // neighbours in the lookup table's bucket, newest first
  LftRec* older;
  char short_name[kLftShortName];
};

// The live lifetime records by key: the key's signed remainder by 511, taken
// as unsigned and reduced modulo 511 once more, picks the bucket; each bucket
// lists its records newest first, so a key bound twice finds the later one.
struct LftTable {
  static constexpr uint32_t kBuckets = 511;
  uint32_t bucket_count = kBuckets;
  uint32_t count = 0;  // records in the table
  LftRec* bucket[kBuckets] = {};
};

struct ScpFrame {
  ScpFrame* outer;
  LftRec* first;
  LftRec* last;
};

struct ScpState {
  ScpState() = default;
  ScpState(const ScpState&) = delete;
  ScpState& operator=(const ScpState&) = delete;
  ~ScpState();           // releases frames still open and (through mm) every pool
  bool ready = false;    // scp_init has run
  bool enabled = false;  // tracking switch: off until scp_enable
  Pmm mm;
  RegNames names;         // register name -> register code
  std::unique_ptr<LftTable> lookup;  // live lifetime records by key
  Pool* frames = nullptr;
  Pool* records = nullptr;
  Pool* ranges = nullptr;
  ScpFrame* current = nullptr;
};

// Pools with their fatal error routine, the lookup table and the register
// names. Once per run, before the input is opened; later calls do nothing.
void scp_init(ScpState& s);
void scp_enable(ScpState& s);
void scp_open(ScpState& s);
// Writes the lifetimes of the scope's locals (the -c bits in strict) and closes it.
void scp_close(ScpState& s, ModuleWriter& w, uint32_t strict);

void lft_bind(ScpState& s, const TypState& t, Messages& m, const aout::SymRec& bind, RecName name);  // class 98 or 99
void lft_range(ScpState& s, Messages& m, const aout::SymRec& range, RecName name);  // class 100, 101 or 102
LftRec* lft_find(const ScpState& s, int32_t key);
void lft_addrange(ScpState& s, LftRec& rec, uint32_t address, int32_t attribute, int32_t value);
void lft_write(ScpState& s, ModuleWriter& w, uint32_t strict, LftRec& rec);
void lft_release(ScpState& s, LftRec& rec);  // rec goes back to its pool: do not use it afterwards
int32_t lft_hexoff(Messages& m, const char* text);
