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

#include "aout/aout_format.h"
#include "tools/bytesrc.h"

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
  aout::Header h;
  bool wide = true, has_ranges = false, holes = false;  // holes: range records are holes, not runs
  uint32_t header_size = aout::kHeaderWide;
  aout::Layout lay;
  std::vector<aout::SectionRec> sections;  // those the file holds
  std::vector<uint8_t> kinds;              // desc bits 8-15 of each section's own record (0: none)
  std::vector<std::string> section_names;
  // Where absform's section types come from: per section the desc word of its
  // last class-92 record and desc bits 8-15 of its last class-1 record (-1: none).
  std::vector<int32_t> type_desc, type_kind;
  bool any_section_type = false;  // a class-1 record exists
  std::array<uint16_t, 4> range_header{};
  std::vector<aout::RangeRec> ranges;  // those the file holds
  std::vector<uint64_t> holes_total;   // per section: bytes of its range records
  std::vector<bool> sum_unknown;       // per section: a faulty range record spoils its sum
  std::vector<AoutUnit> units;
  uint64_t symbols_read = 0;
  std::optional<AoutFault> fault;   // the first fault, by offset
  std::optional<AoutFault> damage;  // the first block the file does not hold: reading stopped there
};

// Scans the file; with dump set, prints every part on the way.
void ascan_run(AoutScan& s, const ByteSrc& src, std::ostream* dump);
