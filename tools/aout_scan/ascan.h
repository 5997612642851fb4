// The structural scan of an a.out load file (ascan_): header, block
// positions, section records with their holes, symbol records with their
// names, the range part, and the load file's invariants. The first fault by
// file offset is kept; blocks that the file cannot hold stop the reading.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "aout/load.h"
#include "support/fileio.h"

struct AoutFault {
  uint64_t at = 0;
  std::string text;
};

struct AoutUnit {
  std::string name, source;
  uint64_t first = 0, count = 0;  // symbol record numbers
  bool read = true;               // false after the class-1 record that ends the debug records
};

struct AoutScan {
  uint64_t size = 0;  // of the file
  // The load-file model over the file: its shape, the section records the
  // file holds (each with the kind of its own record) and the range records
  // it holds. Only what the file holds is read, so no read runs out of file.
  aout::LoadFile f;
  std::vector<std::string> section_names;  // whole names from the sections' own records ("" without one)
  // Where absform's section types come from: per section the desc word of its
  // last class-92 record and desc bits 8-15 of its last class-1 record (-1: none).
  std::vector<int32_t> type_desc, type_kind;
  bool any_section_type = false;  // a class-1 record exists
  std::array<uint16_t, 4> range_header{};
  std::vector<uint64_t> holes_total;  // per section: bytes of its range records
  std::vector<bool> sum_unknown;      // per section: a faulty range record spoils its sum
  // Per section: its range records (none, for a section without them) are
  // all where the model takes them from and add up with its sizes, so the
  // model's stored stretches are what the file says it loads.
  std::vector<bool> loads_known;
  std::vector<AoutUnit> units;
  uint64_t symbols_read = 0;
  std::optional<AoutFault> fault;   // the first fault, by offset
  std::optional<AoutFault> damage;  // the first block the file does not hold: reading stopped there
};

// The fault of a file that is no load file at all, by its magic word, found
// before anything else is read (the scan names it in the same words); none
// for a file too short to hold the word.
std::optional<AoutFault> ascan_magic(const SeekableInput& src);

// The stream bound of a load file (see SeekableInput::Bound): its magic word
// first, then the end its header (and range header) announces.
uint64_t ascan_stream_bound(const SeekableInput& prefix);

// Scans the file; with dump set, prints every part on the way. A read that
// fails stops the scan as damage; ascan_read_errno then names its cause.
void ascan_run(AoutScan& s, const SeekableInput& src, std::ostream* dump);
// The errno of the first failed read of the scan or of src, 0 while none has.
int ascan_read_errno(const AoutScan& s, const SeekableInput& src);
