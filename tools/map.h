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

#include "tools/bytesrc.h"

// A stretch of addresses, end exclusive (64-bit: a 32-bit section may reach
// past 0xFFFFFFFF).
struct MapSpan {
  uint64_t start = 0, end = 0;
  uint64_t size() const { return end - start; }
  bool operator==(const MapSpan&) const = default;
};

// How a section is drawn: code, data with contents, or data without.
enum class MapKind { code, data, zero };

struct MapSection {
  unsigned number = 0;         // as the file numbers its sections
  std::string name;            // as the file has it (any bytes)
  std::string kind;            // as the text map shows it: "code", "data (kind 0x79)", "ASR" ...
  MapKind draw = MapKind::data;
  uint64_t start = 0, size = 0;
  std::vector<MapSpan> loaded;  // inside the section, ascending, merged
  uint64_t end() const { return start + size; }
};

struct MemoryMap {
  std::string file;       // the name in the title
  std::string unit;       // "bytes", or "MAUs of 16 bits" ...
  std::vector<MapSection> sections;  // in file order
};

// Derived views, in address order.
struct MapRow {
  enum Type { section, hole, gap, overlap } type = section;
  MapSpan span;
  size_t sec = 0, other = 0;  // index into MemoryMap::sections (other: the overlapped one)
};
struct MapTotals {
  MapSpan span;  // lowest start to highest end of the sections (empty without sections)
  uint64_t in_sections = 0, loaded = 0, holes = 0, gaps = 0, overlaps = 0;  // overlaps: how many
};

// Sorts loaded stretches, merges the touching ones and cuts them to the section.
void map_normalise(MapSection& s);
// The holes of a section: its stretches that load nothing.
std::vector<MapSpan> map_holes(const MapSection& s);
// Every section in address order (start, then end, then file order), each
// followed by its holes and the overlaps it makes with the sections before
// it; a gap row before a section that starts beyond all before it.
std::vector<MapRow> map_rows(const MemoryMap& m, MapTotals* totals = nullptr);
// Per cell of a bar of `cells` cells over the section: '#' all loaded,
// '.' nothing loaded, '+' both; spaces for an empty section.
std::string map_bar(const MapSection& s, size_t cells);

void map_text(const MemoryMap& m, std::ostream& os);
void map_svg(const MemoryMap& m, std::ostream& os);

// Front ends: false with a reason when the file cannot be mapped.
bool map_from_aout(const ByteSrc& src, const std::string& name, MemoryMap& m, std::string& why);
bool map_from_ieee(const ByteSrc& src, const std::string& name, MemoryMap& m, std::string& why);

// The dump tools' --map option: "--map" and "--map=text" give the text,
// "--map=svg" the picture; "" or why the option is wrong.
enum class MapForm { none, text, svg };
std::string map_option(const std::string& arg, MapForm& form);
