// The load file as a model, decoded once per run by one open: its shape
// (header, record layout, block positions), its sections with their names,
// kinds, range records and stored stretches, and positioned access to what
// is large (the image bytes, the symbol records, the names), read lazily
// through buffered cursors over a file, standard input or a memory buffer.
// Memory grows with the sections and range records only, never with the
// image or the symbols.
//
// The open words nothing: it records the first fault it meets as a LoadFault
// {offset, kind}, and each program raises it, in its own words, when the pass
// that needs the part it spoiled runs. A positioned read that the file cuts
// short throws the FatalError that the program's wording (LoadWords) makes
// of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "aout/aout_format.h"
#include "support/fatal.h"
#include "support/fileio.h"

namespace aout {

// Stored bytes of a section that go to consecutive addresses.
struct Stretch {
  uint64_t address = 0;
  uint64_t file_offset = 0;
  uint64_t length = 0;
};

struct LoadSection {
  SectionRec rec;
  uint8_t kind = 0;   // desc bits 8-15 of the section's own symbol record (0: it has none)
  bool own = false;   // the section's own record (one of the last symbol records) exists and the file holds it
  std::string name;   // of its own record, else "sect_<i>" (i counts the sections from 0)
  uint32_t name_offset = 0;                        // of its own record's name (0: none)
  uint64_t image_at = 0;                           // its stored bytes: after those of the sections before it
  uint32_t first_range = 0, range_count = 0;       // its range records in LoadFile::ranges
  uint64_t end() const { return uint64_t{rec.start} + rec.size; }
};

// What went wrong.
enum class LoadFaultKind : uint8_t {
  none,
  cut,         // the file ends before what its header announces
  read_error,  // a read failed: LoadFault::err is the system's reason
  bad_magic,   // the magic word is not a load file's
  no_memory,   // room for the section or range records could not be had
};
// Where: the steps of the open in their order, then the reads after it.
enum class LoadPart : uint8_t {
  header,       // offset: how many header bytes the file gave
  sections,     // the section records
  own_records,  // the sections' own symbol records
  ranges,       // the range part
  names,        // the names of the own records
  read,         // a positioned read after the open
};
struct LoadFault {
  uint64_t offset = 0;  // the first byte that could not be had (0 for a bad magic word)
  LoadFaultKind kind = LoadFaultKind::none;
  LoadPart part = LoadPart::header;
  int err = 0;  // errno of a read_error
  explicit operator bool() const { return kind != LoadFaultKind::none; }
};

// A program's wording of a fault: the FatalError it raises for it.
using LoadWords = std::function<FatalError(const LoadFault&)>;

class LoadFile;

// The input of a model and its cursors: private to the model's reads, so a
// read through a const model moves them (the model holds it mutable). Past
// the open, the main cursor stands after the section records; an input read
// once in order (a pipe) gives its image and what follows through it.
class LoadReader {
 public:
  const InFile& file() const { return file_; }
  // In order from the main cursor.
  const uint8_t* take(size_t n) { return main_.take(n); }
  size_t read(uint8_t* dst, size_t n) { return main_.read(dst, n); }
  int get() { return main_.get(); }
  bool seek(uint64_t pos) { return main_.seek(pos); }  // on a pipe forward only, reading and dropping
  uint64_t tell() const { return main_.tell(); }
  int main_errno() const { return main_.io_error() ? main_.error_code() : 0; }

 private:
  friend bool load_open(LoadFile&, const std::string&);
  friend void load_adopt(LoadFile&, int);
  friend void load_open_memory(LoadFile&, std::string_view);
  friend void load_view(LoadFile&, const InFile&);
  friend void load_decode(LoadFile&, LoadWords);
  friend bool load_rest(LoadFile&);
  friend int load_read_errno(const LoadFile&);
  friend FatalError load_error(const LoadFile&, const LoadFault&);
  friend bool load_symbol(const LoadFile&, int64_t, SymRec&);
  friend void load_symbol_slow(const LoadFile&, SymRec&);
  friend size_t load_symbols(const LoadFile&, int64_t, SymRec*, size_t);
  template <class Rec>
  friend size_t load_symbols_into(const LoadFile&, int64_t, Rec*, size_t);
  friend void load_name_slow(const LoadFile&, uint32_t);
  friend const char* load_name(const LoadFile&, uint32_t);
  friend size_t load_name_to(const LoadFile&, uint32_t, char*);
  friend size_t load_read_some(const LoadFile&, uint64_t, uint8_t*, size_t);
  void attach();
  void bytes_to(uint64_t pos);

  InFile file_;
  InStream main_;   // the header and the section records in file order, then the image on
  InStream sym_;    // symbol records
  InStream bytes_;  // image bytes and names, by position
  LoadWords words_;
  int read_errno_ = 0;      // of a failed read on a cursor of the open's own
  int64_t next_symbol_ = -1;  // where sym_ stands
  uint64_t bytes_pos_ = 0;    // where bytes_ stands
  char name_[128] = {};       // the last name read
};

// What the open decodes: written by the open only (aout/load.cpp).
struct LoadData : Shape {
  std::vector<LoadSection> sections;
  std::vector<RangeRec> ranges;
  bool ranges_read = false;
  LoadFault fault;
};

// The model: what the open decoded, for everyone to read (const views, so
// only the open writes it), and the reader of what is large.
class LoadFile {
  LoadData d_;

 public:
  LoadFile() = default;
  LoadFile(const LoadFile&) = delete;
  LoadFile& operator=(const LoadFile&) = delete;

  const Header& h = d_.h;
  const uint32_t& header_size = d_.header_size;
  const bool& wide = d_.wide;  // symbol and range records (and section counts) of the wide layout
  const Layout& lay = d_.lay;
  const bool& has_ranges = d_.has_ranges;
  const bool& holes = d_.holes;                   // range records are holes, not runs
  const std::vector<LoadSection>& sections = d_.sections;  // as many as the file holds
  const std::vector<RangeRec>& ranges = d_.ranges;  // the range part, in file order (as far as the file holds it)
  const bool& ranges_read = d_.ranges_read;         // the range part was read whole
  const LoadFault& fault = d_.fault;                // the first fault of the open (none: it read everything)
  mutable LoadReader in;

 private:
  friend void load_decode(LoadFile&, LoadWords);
  friend bool load_rest(LoadFile&);
  friend bool load_symbol(const LoadFile&, int64_t, SymRec&);
};

// The input, attached before the open: a file (false when it cannot be
// opened), an open descriptor, bytes in memory that the caller keeps alive,
// or the file that another InFile reads (which the caller keeps open).
bool load_open(LoadFile& f, const std::string& path);
void load_adopt(LoadFile& f, int fd);
void load_open_memory(LoadFile& f, std::string_view bytes);
void load_view(LoadFile& f, const InFile& file);

// The one open. It decodes the header (and the shape), the section records,
// and, on an input that can be read by position, each section's own record
// (own, kind), the range part (each section's records) and the names, in
// this order, as far as the file holds them; it stops at the first fault
// and records it in f.fault (after a bad magic word, recorded first, it
// goes on, but for an input read once in order).
// An input read once in order stops after the section records: its range
// part comes with load_rest. words makes the FatalError of a later read that
// fails.
void load_decode(LoadFile& f, LoadWords words);
// The range part of an input read once in order, through the main cursor,
// which must stand at or before it; false (the fault recorded) when the file
// cuts it short.
bool load_rest(LoadFile& f);
// The FatalError that the program's words make of a fault.
[[nodiscard]] FatalError load_error(const LoadFile& f, const LoadFault& fault);

// The errno of the first failed read on one of f's cursors (or the open's),
// 0 while none has failed.
int load_read_errno(const LoadFile& f);

// ---- the stretches of a section: one rule ----

// What is wrong with the range records of a section.
enum class RangeFault : uint8_t {
  none,
  sizes,         // the section stores more bytes than its size (a file of holes)
  out_of_order,  // a record goes back, ends before it starts or leaves the section
  missing,       // fewer records than the section's sizes ask for
  too_many,      // a record beyond those, which is not empty
};

// The check that every walk of range records makes: each record starts at
// or after where the one before it ended (at), ends no earlier than it
// starts, and lies inside the section.
struct RangeOrder {
  uint64_t at, end;
  RangeOrder(uint64_t start, uint64_t section_end) : at(start), end(section_end) {}
  bool take(const RangeRec& r) {
    if (r.start < at || r.end < r.start || r.end > end) return false;
    at = r.end;
    return true;
  }
};

// The holes of section s in order, each to visit(start, end, at), where at
// is where the hole ended: false at the first hole that breaks RangeOrder.
template <class Visit>
bool each_hole(const RangeRec* holes, const LoadSection& s, Visit&& visit) {
  RangeOrder order(s.rec.start, s.end());
  for (uint32_t k = 0; k < s.range_count; ++k) {
    if (!order.take(holes[k])) return false;
    visit(holes[k].start, holes[k].end, order.at);
  }
  return true;
}

// The stored bytes of a section from start to end: between its records
// (holes) or the records themselves (runs), as (address, length) to emit.
// Holes that overlap count once.
template <class Emit>
void stretches_of(uint64_t start, uint64_t end, const RangeRec* recs, size_t count, bool holes, Emit&& emit) {
  if (!holes) {
    for (size_t i = 0; i < count; ++i)
      if (recs[i].end > recs[i].start) emit(uint64_t{recs[i].start}, uint64_t{recs[i].end} - recs[i].start);
    return;
  }
  stretches_between(start, end, recs, count, emit);
}

// The stored stretches of section i, in stored order: between its holes, its
// runs, or (kind 121, no range part) its stored bytes from its start on.
std::vector<Stretch> load_stretches(const LoadFile& f, size_t i);
inline const RangeRec* section_ranges(const LoadFile& f, const LoadSection& s) {
  return f.ranges.data() + s.first_range;
}

// hexform's choice of the stretches of section i of a file with a range
// part: the range records under its number from use on (records of earlier
// sections passed, use only grows), as many as its sizes ask for (the bytes
// of its holes, or of its runs), each checked by RangeOrder and none larger
// than what is left to find, then the empty ones that follow; out gets its
// stretches in stored order (addresses only).
RangeFault take_stretches(const LoadFile& f, size_t& use, size_t i, std::vector<Stretch>& out);
// The range record that take_stretches would take next for section i, if
// the file has one under its number.
const RangeRec* next_range(const LoadFile& f, size_t& use, size_t i);

// ---- positioned reads ----

// Symbol record i (false outside the symbol table; throws when cut).
[[gnu::noinline]] void load_symbol_slow(const LoadFile& f, SymRec& s);
inline bool load_symbol(const LoadFile& f, int64_t i, SymRec& s) {
  const Layout& lay = f.d_.lay;
  if (i < 0 || i >= lay.symbols) return false;
  LoadReader& in = f.in;
  if (i != in.next_symbol_) {
    in.sym_.clear_eof();
    in.sym_.seek(lay.symbol_at(static_cast<uint64_t>(i)));
  }
  if (const uint8_t* p = in.sym_.take(lay.symbol_size())) {  // the whole record is buffered: decoded in place
    s = decode_symbol(p, f.d_.wide);
  } else {
    load_symbol_slow(f, s);
  }
  in.next_symbol_ = i + 1;
  return true;
}
// Up to n symbol records from record i on into out, their count: as many as
// the read buffer holds (at least one), 0 only at the end of the symbol
// table. A record that the file cuts short throws when a call begins with it,
// so the records before it are all delivered first.
size_t load_symbols(const LoadFile& f, int64_t i, SymRec* out, size_t n);
// The same into records that hold a SymRec and more of their own (the rest
// of each left as it is): decoded where they are kept, not copied there.
template <class Rec>
size_t load_symbols_into(const LoadFile& f, int64_t i, Rec* out, size_t n) {
  static_assert(std::is_base_of_v<SymRec, Rec>);
  const Layout& lay = f.lay;
  if (i < 0 || i >= lay.symbols) return 0;
  LoadReader& r = f.in;
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), lay.symbols - i));
  if (i != r.next_symbol_) {
    r.sym_.clear_eof();
    r.sym_.seek(lay.symbol_at(static_cast<uint64_t>(i)));
  }
  const uint32_t size = lay.symbol_size();
  size_t k = 0;
  while (k < n) {
    size_t have;
    const uint8_t* p = r.sym_.buffered(have);
    if (const size_t whole = std::min(n - k, have / size); whole > 0) {  // buffered records: decoded in place
      if (f.wide)
        for (size_t j = 0; j < whole; ++j, p += kSymbolWide) decode_symbol_to(p, true, out[k + j]);
      else
        for (size_t j = 0; j < whole; ++j, p += kSymbolNarrow) decode_symbol_to(p, false, out[k + j]);
      r.sym_.skip_buffered(whole * size);
      k += whole;
    } else if (k == 0) {  // the record through a read that refills the buffer (or throws)
      load_symbol_slow(f, out[k++]);
    } else {
      break;  // the records so far first: a read that fails comes with the next call
    }
  }
  r.next_symbol_ = i + static_cast<int64_t>(k);
  return k;
}
// The name at file offset off ("" for 0), its first 127 bytes; valid until
// the next call. Throws when the file ends before its NUL.
void load_name_slow(const LoadFile& f, uint32_t off);  // off != 0: into the name buffer
inline const char* load_name(const LoadFile& f, uint32_t off) {
  if (off == 0) return "";
  load_name_slow(f, off);
  return f.in.name_;
}
// The name at file offset off != 0, its first 127 bytes and a NUL into dst
// (room for 128); their count. Throws when the file ends before its NUL.
size_t load_name_to(const LoadFile& f, uint32_t off, char* dst);

// n bytes from file offset pos; throws when the file holds fewer.
void load_read(const LoadFile& f, uint64_t pos, uint8_t* dst, size_t n);
// Up to n bytes from file offset pos: fewer only at the end of the file or
// on a failed read (load_read_errno names it). Never throws.
size_t load_read_some(const LoadFile& f, uint64_t pos, uint8_t* dst, size_t n);
// Throws unless the file reaches the end of the last block its header
// announces (the range part, or the names without one).
void load_check_end(const LoadFile& f);

}  // namespace aout
