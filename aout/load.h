// The load file as a model, decoded once per run: its shape (header, record
// layout, block positions), its sections with their names, kinds, range
// records and stored stretches, and positioned access to what is large (the
// image bytes, the symbol records, the names), read lazily through buffered
// cursors over a file, standard input or a memory buffer. Memory grows with
// the sections and range records only, never with the image or the symbols.
//
// A read that the file cuts short throws the FatalError that the program
// chose when it opened the file (its own wording of "the input ended").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
  bool own = false;   // the section's own record (one of the last symbol records) exists
  std::string name;   // of its own record, else "sect_<i>" (i counts the sections from 0)
  uint64_t image_at = 0;                           // its stored bytes: after those of the sections before it
  uint32_t first_range = 0, range_count = 0;       // its range records in LoadFile::ranges
  uint64_t end() const { return uint64_t{rec.start} + rec.size; }
};

struct LoadFile : Shape {
  LoadFile() = default;
  LoadFile(const LoadFile&) = delete;
  LoadFile& operator=(const LoadFile&) = delete;

  InFile file;
  InStream main;   // the header and the section records in file order (hexform then reads the image on)
  InStream sym;    // symbol records
  InStream bytes;  // image bytes and names, by position
  FatalError cut{1, FatalError::To::out, "unexpected end of file\n"};  // thrown when a read runs out of file
  // A read that failed (not the end of the file) throws a FatalError on cut's
  // stream with cut's exit code: read_error_before + the system's reason +
  // read_error_after.
  std::string read_error_before = "read error: ", read_error_after = "\n";
  int read_errno = 0;  // of a failed read on a cursor of a call's own (the range part)

  std::vector<LoadSection> sections;
  std::vector<RangeRec> ranges;  // the whole range part, in file order
  bool ranges_read = false;

  int64_t next_symbol = -1;  // where sym stands
  uint64_t bytes_pos = 0;    // where bytes stands
  char name[128] = {};       // the last name read
};

// The errno of the first failed read on one of f's cursors (or the range
// part's), 0 while none has failed.
int load_read_errno(const LoadFile& f);
// Throws the read error when one of f's cursors (or the range part's) met
// one, else f.cut: what a caller does when a read came back short.
[[noreturn]] void load_cut(const LoadFile& f);

// The input: a file (false when it cannot be opened), an open descriptor, or
// bytes in memory that the caller keeps alive. Each attaches the cursors.
bool load_open(LoadFile& f, const std::string& path);
void load_adopt(LoadFile& f, int fd);
void load_open_memory(LoadFile& f, std::string_view bytes);
// Reads the file that file reads (which the caller keeps open).
void load_view(LoadFile& f, const InFile& file);

// The header from the main cursor, composed into the shape; false when the
// file is shorter than its header.
bool load_header(LoadFile& f);
// The section records from the main cursor, which stands after the header;
// false when the file cuts them short.
bool load_sections(LoadFile& f);
// Each section's own symbol record and name (by position; throws when cut).
void load_section_names(LoadFile& f);
// The range part from in, which stands at its header: read in large blocks,
// not one read per record. A file of holes gives each section the records
// that follow each other under its number, in section order (none to a
// section of kind 121); false when the file cuts the part short.
bool load_ranges(LoadFile& f, InStream& in);
// The same from a cursor of its own at the range part (seekable input only).
bool load_ranges(LoadFile& f);

// The stored stretches of section i, in stored order: between its holes, its
// runs, or (kind 121, no range part) its stored bytes from its start on.
std::vector<Stretch> load_stretches(const LoadFile& f, size_t i);
inline const RangeRec* section_ranges(const LoadFile& f, const LoadSection& s) {
  return f.ranges.data() + s.first_range;
}

// Symbol record i (false outside the symbol table; throws when cut).
[[gnu::noinline]] void load_symbol_slow(LoadFile& f, SymRec& s);
inline bool load_symbol(LoadFile& f, int64_t i, SymRec& s) {
  if (i < 0 || i >= f.lay.symbols) return false;
  if (i != f.next_symbol) {
    f.sym.clear_eof();
    f.sym.seek(f.lay.symbol_at(static_cast<uint64_t>(i)));
  }
  if (const uint8_t* p = f.sym.take(f.lay.symbol_size())) {  // the whole record is buffered: decoded in place
    s = decode_symbol(p, f.wide);
  } else {
    load_symbol_slow(f, s);
  }
  f.next_symbol = i + 1;
  return true;
}
// Up to n symbol records from record i on into out, their count: as many as
// the read buffer holds (at least one), 0 only at the end of the symbol
// table. A record that the file cuts short throws when a call begins with it,
// so the records before it are all delivered first.
size_t load_symbols(LoadFile& f, int64_t i, SymRec* out, size_t n);
// The name at file offset off ("" for 0), its first 127 bytes; valid until
// the next call. Throws when the file ends before its NUL.
const char* load_name(LoadFile& f, uint32_t off);
// n bytes from file offset pos; throws when the file holds fewer.
void load_read(LoadFile& f, uint64_t pos, uint8_t* dst, size_t n);
// Up to n bytes from file offset pos: fewer only at the end of the file or
// on a failed read (load_read_errno names it). Never throws.
size_t load_read_some(LoadFile& f, uint64_t pos, uint8_t* dst, size_t n);
// Throws unless the file reaches the end of the last block its header
// announces (the range part, or the names without one).
void load_check_end(LoadFile& f);

}  // namespace aout
