// The memory map of a load file or a module (map_): where its sections lie,
// what each loads and where its holes are, the gaps between sections and the
// stretches where sections overlap. The two front ends fill a MemoryMap from
// the results of the existing scanners (ascan_ for load files, iwalk_ for
// modules); the map itself knows no file format. It is shown as text or
// drawn as an SVG picture.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>


// A stretch of addresses, end exclusive (64-bit: a 32-bit section may reach
// past 0xFFFFFFFF).
struct MapSpan {
  uint64_t start = 0, end = 0;
  uint64_t size() const { return end - start; }
  bool operator==(const MapSpan&) const = default;
};

// How a section is drawn: code, data with contents, or data without.
enum class MapKind { code, data, zero };

// A section's kind, one rule for both maps: the section type letter that
// absform writes to the section's ST record, P code, R data, D data without
// contents. A module carries the letter; for a load file map_type_letter
// derives it as absform does.
struct MapSectionType {
  bool types_known = false;  // the file has a class-1 record
  int32_t type = -1;         // desc word of the section's last class-92 record
  int32_t kind = -1;         // desc bits 8-15 of the section's last class-1 record
  uint32_t stored = 0;       // stored size
};
// The section type number absform settles on (1 when no record sets one).
int32_t map_type_number(const MapSectionType& t);
char map_type_letter(const MapSectionType& t);

struct MapSection {
  unsigned number = 0;         // as the file numbers its sections
  std::string name;            // as the file has it (any bytes)
  std::string kind;            // as the text map shows it: "code (ASP)", "data (type 2, kind 0x00)" ...
  MapKind draw = MapKind::data;
  uint64_t start = 0, size = 0;
  std::vector<MapSpan> loaded;  // inside the section, ascending, merged
  // false when the file does not say which of the section's addresses it
  // loads (its range records are faulty): then loaded is empty and unknown,
  // and the section has no holes to show.
  bool known = true;
  uint64_t end() const { return start + size; }
};

struct MemoryMap {
  std::string file;       // the name in the title
  std::string unit;       // "bytes", or "MAUs of 16 bits" ...
  std::vector<MapSection> sections;  // in file order
};

// Sets the kind and its drawing from a type letter; `why` follows in brackets.
void map_set_kind(MapSection& s, char letter, const std::string& why);

// Derived views, in address order.
struct MapRow {
  enum Type { section, hole, gap, overlap } type = section;
  MapSpan span;
  size_t sec = 0, other = 0;  // index into MemoryMap::sections (other: the overlapped one)
};
// Addresses counted once each, however many sections hold them: span =
// in_sections + gaps, in_sections = loaded + holes.
struct MapTotals {
  MapSpan span;              // lowest start to highest end of the sections (empty without sections)
  uint64_t in_sections = 0;  // addresses inside a section
  uint64_t loaded = 0;       // addresses that a section loads
  uint64_t holes = 0;        // addresses inside a section that none loads
  uint64_t gaps = 0;         // addresses of the span outside every section
  uint64_t overlaps = 0;     // overlap rows
  uint64_t shared = 0;       // addresses inside more than one section
  bool known = true;         // every section's loads are known (else loaded and holes are not)
};

// Sorts loaded stretches, merges the touching ones and cuts them to the section.
void map_normalise(MapSection& s);
// The holes of a section: its stretches that load nothing (none when its
// loads are unknown).
std::vector<MapSpan> map_holes(const MapSection& s);
// Every section in address order (start, then end, then file order), each
// followed by its holes and the overlaps it makes with the sections before
// it; a gap row before a section that starts beyond all before it.
std::vector<MapRow> map_rows(const MemoryMap& m, MapTotals* totals = nullptr);
// Per cell of a bar of `cells` cells over the section: '#' all loaded,
// '.' nothing loaded, '+' both; spaces for an empty section, '?' throughout
// for one whose loads are unknown.
std::string map_bar(const MapSection& s, size_t cells);

// "0x00000000..0x0001001F, 0x10020 (64.0 KiB): 0x18A in sections, ...": the
// last line of the text map, the subtitle of the picture.
std::string map_totals_text(const MapTotals& t, const std::string& unit);

// An address as both maps show it: "0x%08llX".
std::string map_addr(uint64_t a);

void map_text(const MemoryMap& m, std::ostream& os);

// The dump tools' --map option: "--map" and "--map=text" give the text,
// "--map=svg" the picture; "" or why the option is wrong.
enum class MapForm { none, text, svg };
std::string map_option(const std::string& arg, MapForm& form);
