// State of the debug translation: token reader over the debug records (dbg_lex), node chains and lists.
//
// The token reader cuts the symbol table into units (a class-4 record up to the
// next class-4 or class-1 record) and goes over every unit five times,
// announcing each pass with a marker token. Each token's value is one whole
// symbol record. Each unit is read from the load file once, in blocks, when
// its pass 0 begins, and kept: the five passes go over the kept records, so
// memory grows with the largest unit, never with the file. (absform has read
// every symbol record once already, for the public names, so a file that
// cuts the records short never gets here.)
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "aout/aout_classes.h"
#include "aout/aout_format.h"
#include "absform_shared/tgt.h"
#include "debug/rec_name.h"

struct Messages;
namespace aout {
class LoadFile;
}

inline constexpr int kTokEnd = -1;             // end of the debug records
inline constexpr int kTokLocal = 128;          // class-0 record that is not public
inline constexpr int kTokPublic = 129;         // class-0 public record: never delivered
inline constexpr int kTokPass0 = 200;          // pass markers 200..204
inline constexpr uint8_t kMaskIgnored = aout::kPassIgnored;  // class known and skipped, with a warning in pass 0

// One member of a structure or union chain: a copy of the record (with its
// name) and the next node.
struct Node {
  Node* next = nullptr;
  DbgRec value;
};

// An entry of the two lists of the debug passes. The procedure list (passes
// 0 to 2) has one per procedure of the unit and uses the first four fields;
// the nesting list (pass 3) one per open procedure, holding its start address.
// lis_append sets the first two fields.
struct ListEntry {
  ListEntry* next = nullptr;
  int32_t type_index = 0;     // the IEEE index of the procedure's type
  int32_t frame_bytes = 0;    // frame size from the frame record (old style: its value negated)
  int32_t frame_high = 0;     // frame record bits 16-31: frame type and the high push mask
  int32_t frame_low = 0;      // frame record bits 0-15: the low push mask
  int32_t start_address = 0;  // nesting list: the procedure's start address
};

// A two-pointer list; it owns its entries.
struct List {
  List() = default;
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  ~List();
  ListEntry* first = nullptr;
  ListEntry* last = nullptr;
};

// The records of one unit, from its class-4 record on, each with its name
// and the pass mask of its token. The records lie in blocks, so that a
// growing unit never moves them, and never takes more than it holds; each
// block keeps its records' pass masks side by side, so that a pass skips the
// records it does not read eight at a time. The blocks stay for the next
// unit. The names of the classes that the translation names something by
// are read once, when the unit is read; the others stay "".
class UnitRecords {
 public:
  static constexpr size_t kBlock = 4096;
  size_t records() const { return count_; }
  void restart() {  // empty, for the next unit
    count_ = 0;
    chunk_ = used_ = 0;
    fault_.reset();
  }
  // Room at the end for up to `fit` records and their pass masks, in one
  // block; the first n records stored there join the unit with added(n).
  DbgRec* room(size_t& fit, uint8_t*& masks) {
    const size_t n = count_;
    if (n == blocks_.size() * kBlock) grow();
    fit = kBlock - n % kBlock;
    Block& b = *blocks_[n / kBlock];
    masks = b.mask + n % kBlock;
    return b.rec + n % kBlock;
  }
  void added(size_t n) { count_ += n; }
  // The unit is read whole: after its last record's mask a mark that every
  // pass stops at (next_read).
  void close() {
    if (count_ % kBlock != 0) blocks_[count_ / kBlock]->mask[count_ % kBlock] = kStopAll;
  }
  // Room for a name of at most 127 bytes and its NUL, kept until the next
  // unit once kept_name() takes its n bytes (the NUL included).
  char* name_room() {
    if (used_ + kNameRoom > kChunk || chunk_ == chunks_.size()) next_chunk(kNameRoom);
    return chunks_[chunk_].get() + used_;
  }
  const char* keep_name(size_t n) {
    const char* kept = chunks_[chunk_].get() + used_;
    used_ += n;
    return kept;
  }
  // The fault of a name that the file cuts short, kept until the next unit
  // (the first one: the file gives the same for every name it cuts short).
  void keep_fault(const FatalError& fault) {
    if (!fault_) fault_.emplace(fault);
  }
  const DbgRec& rec(size_t i) const { return blocks_[i / kBlock]->rec[i % kBlock]; }
  uint8_t mask(size_t i) const { return blocks_[i / kBlock]->mask[i % kBlock]; }
  // The first record from i on whose pass mask has a bit of stop;
  // records() when none. Eight masks at a time, up to the eight that hold
  // it: the mark after the unit's last record, or after the last of a
  // block, stops the search there.
  size_t next_read(size_t i, uint8_t stop) const {
    const uint64_t each = 0x0101010101010101u * stop;
    while (i < count_) {
      const uint8_t* m = blocks_[i / kBlock]->mask;
      const size_t base = i - i % kBlock;
      size_t j = i % kBlock;
      if constexpr (std::endian::native == std::endian::little) {
        uint64_t hit;
        for (;; j += 8) {
          uint64_t eight;
          std::memcpy(&eight, m + j, 8);
          if ((hit = eight & each) != 0) break;
        }
        j += static_cast<size_t>(std::countr_zero(hit)) / 8;
      } else {
        while (!(m[j] & stop)) ++j;
      }
      i = base + j;
      if (j < kBlock) return i;  // a record the pass stops at, or the end of the unit
    }
    return count_;
  }
  // The name of one of the unit's records.
  RecName name(const DbgRec& r) const { return r.text ? RecName(r.text) : RecName::cut(*fault_); }

 private:
  static constexpr size_t kChunk = 16384;  // names: 128 of the longest at least
  static constexpr size_t kNameRoom = 128;
  static constexpr uint8_t kStopAll = 0xFF;
  struct Block {
    // The masks, then kStopAll and seven more bytes: they are read eight at a time.
    uint8_t mask[kBlock + 8];
    DbgRec rec[kBlock];
  };
  void grow();
  void next_chunk(size_t n);  // a chunk with room for n more bytes
  std::vector<std::unique_ptr<Block>> blocks_;
  size_t count_ = 0;
  std::vector<std::unique_ptr<char[]>> chunks_;  // the names, in chunks that never move; they stay for the next unit
  size_t chunk_ = 0, used_ = 0;                  // the chunk being filled and the bytes used in it
  std::optional<FatalError> fault_;
};

struct LexState {
  int64_t current = 0;      // before the first unit: index of the next symbol record to read
  int64_t unit_start = -1;  // index of the class-4 record of the current unit
  int pass = -1;            // 0..4; -1 before the first unit
  uint8_t bit = 0;          // the pass's bit of a pass mask
  uint8_t stop = 0;         // the masks of the records that the pass stops at: its bit, in pass 0 also kMaskIgnored
  int64_t last = 0;         // record read most recently (for parser messages)
  bool ended = false;       // end of input was returned: every later call returns it again
  DbgRec value;             // the record after the unit (class 4 or 1) that ends it
  bool table_ends = false;  // the symbol table ends the unit: no record after it
  UnitRecords unit;         // the unit's records, its class-4 record first
  size_t at = 0;            // the unit's record that the pass goes over next
  uint32_t last_name_offset = 0;  // the name read last for the unit, and its text
  const char* last_name = "";
  // Nodes come from here and go back on nod_drop, so a chain that a failed
  // parse leaves behind is released with the run.
  std::deque<Node> node_store;
  Node* node_free = nullptr;
};

// The pass mask of a token number 0..129 (bit p: delivered in pass p); 0 for other numbers.
uint8_t dbg_passmask(int token);
// The token of a unit's record that a pass stops at: its class, or for a
// class-0 record the local symbol's (a public one has no pass bit, so no
// pass stops at it).
inline int token_of_unit(const DbgRec& r) {
  const int cls = r.cls();
  return cls != 0 ? cls : kTokLocal;
}
// The next token: a record class 2..127, 128, a pass marker 200..204, or kTokEnd.
// `value` then points at the token's record (a pass marker's: the record that
// raised it, the class-4 or class-1 record after the unit), which stays
// until the next unit is read, with its name (a pass marker's: "").
int dbg_lex_any(LexState& x, aout::LoadFile& f, const TgtState& g, Messages& m, const DbgRec*& value);
// The same: the next record that the pass stops at is nearly always one it
// reads, with no compiler kind that changes the token; that one is delivered
// here, in the parser's loop, and everything else by dbg_lex_any.
inline int dbg_lex(LexState& x, aout::LoadFile& f, const TgtState& g, Messages& m, const DbgRec*& value) {
  if (!x.ended && x.pass >= 0 && !g.compiler_flag) {
    const size_t i = x.unit.next_read(x.at, x.stop);
    if (i != x.unit.records()) {
      const DbgRec& r = x.unit.rec(i);
      const int t = token_of_unit(r);
      if (t != 34 && (x.unit.mask(i) & x.bit)) {
        x.at = i + 1;
        x.last = x.unit_start + static_cast<int64_t>(i);
        value = &r;
        return t;
      }
    }
  }
  return dbg_lex_any(x, f, g, m, value);
}

Node* nod_new(LexState& x, const DbgRec& value, Node* next);
Node* nod_push(Node* node, Node* chain);
Node* nod_drop(LexState& x, Node* node);  // releases the node, returns its successor
Node* nod_reverse(Node* chain);

void lis_init(const List& l);  // fatal unless the list is empty
ListEntry* lis_append(List& l, int32_t type_index, int32_t frame_bytes);
ListEntry* lis_first(const List& l);
ListEntry* lis_last(const List& l);
ListEntry* lis_nth(const List& l, int n);  // n <= 1: the first; null when the list is shorter
void lis_drop_first(List& l);
void lis_drop_last(List& l, int remaining);  // remaining: entries left afterwards
