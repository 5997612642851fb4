// The index of a module's debug and symbol parts (iindex_): built once per
// run in one walk over the records, it holds the sections, units, line
// numbers, procedures with their nesting, static variables, local labels
// and public symbols, sorted for the lookups of ieeedump's query modes.
// Addresses are the module's own (MAUs); sizes are in bytes.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "support/fileio.h"

inline constexpr uint64_t kSizeUnknown = UINT64_MAX;

struct QSection {
  std::string name;
  uint32_t number = 0;  // as the ST record numbers it
  uint64_t start = 0, end = 0;  // end exclusive
  char kind = 'd';  // 'c' code (a P section), 'b' bss (loads nothing), 'd' data
};

// A line number entry; it holds the addresses from its own up to the next
// entry's, within its procedure (outside every procedure, its section).
struct QLine {
  uint32_t address = 0;
  uint32_t line = 0;
  uint32_t source = 0;  // into QueryIndex::sources
};

// A source file as one unit names it, with the column of its lines (one
// per column: every entry absform writes has column 1).
struct QSource {
  uint32_t file = 0;  // into QueryIndex::files
  uint32_t unit = 0;  // into QueryIndex::units
  uint32_t column = 0;
};

struct QProc {
  std::string name;
  uint64_t start = 0, end = 0;  // end exclusive; end == start when the BE record is missing
  uint64_t frame = 0;           // bytes
  uint32_t unit = 0;
  int32_t parent = -1;  // the enclosing procedure
  uint32_t depth = 0;   // procedures around it
  bool global = false;  // BB4, else a BB6 procedure
  bool closed = false;
};

// Static data and labels, with their address.
enum class QVarKind { global, static_var, label, local_symbol };
struct QVar {
  std::string name;
  uint64_t address = 0;
  uint64_t size = kSizeUnknown;  // bytes, from the type
  QVarKind kind = QVarKind::global;
  uint32_t unit = 0;
  int32_t proc = -1;  // the procedure whose block holds it
};

struct QPublic {
  std::string name;
  uint64_t address = 0;
};

// From start to the next segment's start, the innermost procedures: those
// holding the address that hold no other procedure holding it. Where units or
// banks overlap there are several, in module order (at most kMaxProcsAt).
struct QSegment {
  uint64_t start = 0;
  uint32_t first = 0, count = 0;  // into QueryIndex::segment_procs
};
inline constexpr uint32_t kMaxProcsAt = 256;

// The addresses that a unit's section blocks (BB11) say its code or data holds.
struct QUnitRange {
  uint64_t start = 0, end = 0;  // end exclusive
  uint32_t unit = 0;
};

struct QueryIndex {
  std::string path, module;
  uint32_t bytes_per_mau = 1;
  std::vector<QSection> sections;  // in module order
  std::vector<std::string> units, files;
  std::vector<QSource> sources;
  std::vector<QLine> lines;     // by address, then module order (the later of two entries wins)
  std::vector<std::vector<uint32_t>> unit_lines;  // per unit, its entries of lines (by_unit_lines before the build)
  bool by_unit_lines = false;
  std::vector<QProc> procs;     // in module order
  std::vector<QVar> vars;       // in module order
  std::vector<QPublic> publics; // by address, then module order
  std::vector<QSegment> segments;
  std::vector<int32_t> segment_procs;
  std::vector<QUnitRange> unit_ranges;  // in module order
  std::vector<std::pair<uint64_t, int32_t>> unit_segments;  // from each start on, the first unit whose ranges hold it
  std::vector<uint32_t> by_start;    // sections by start address
  std::vector<uint64_t> reach;       // largest section end among by_start[0..i]
  bool with_variables = true;  // set before the build: false leaves vars empty
  bool with_lines = true;      // set before the build: false leaves lines empty
  bool with_sizes = true;      // set before the build: false leaves the variables' sizes unknown
  bool has_debug = false;
  bool complete = true;    // the walk reached ME without a fault
  std::string fault;       // "offset 0x..: why", the first fault
};

// Builds the index of the module in src. A damaged module gives the index of
// the records before the fault, complete = false and the fault's text.
void iindex_build(QueryIndex& q, const SeekableInput& src);

// The size in bits of a TY record's kind letter that names a plain number
// type (B, C: 8; I, H: 16; L, M, F: 32; W, Y, D: 64; K: 96; Q: 128); 0 for
// every other letter.
uint64_t iindex_letter_bits(char letter);

// Lookups; -1 or an empty result where nothing holds the address.
std::vector<uint32_t> iindex_sections_at(const QueryIndex& q, uint64_t address);
// The innermost procedures holding the address, in module order.
std::span<const int32_t> iindex_procs_at(const QueryIndex& q, uint64_t address);
// The line entry that holds the address for the procedure proc, one of the
// innermost procedures at the address (or -1: for the code of no procedure).
int32_t iindex_line_at(const QueryIndex& q, uint64_t address, int32_t proc = -1);
// The first unit, in module order, whose section blocks hold the address.
int32_t iindex_unit_at(const QueryIndex& q, uint64_t address);
// The public symbol at or below the address inside the sections that hold it.
int32_t iindex_public_at(const QueryIndex& q, uint64_t address);
std::string iindex_section_names(const QueryIndex& q, uint64_t address);  // "??" when none
inline const std::string& iindex_file(const QueryIndex& q, const QLine& l) { return q.files[q.sources[l.source].file]; }
inline uint32_t iindex_unit(const QueryIndex& q, const QLine& l) { return q.sources[l.source].unit; }
inline uint32_t iindex_column(const QueryIndex& q, const QLine& l) { return q.sources[l.source].column; }
