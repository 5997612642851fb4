// Test-only builder of a.out load files. A test names the sections, holes,
// symbols and debug records it needs; build() computes every derived field
// (counts with their extension, image size, name offsets, stored sizes, the
// sections' own records, the range part) into an AoutFile whose public fields
// can then be changed at will to make a broken file. bytes() writes exactly
// what the fields say and recomputes nothing.
//
//   AoutFile f = AoutBuilder()
//       .section("code", 0x1000, 4).stored("01 02").hole(0x1002, 0x1004)
//       .symbol("_main", {.cls = 0, .flags = 0xC0, .value = 0x1000, .section = "code"})
//       .debug({.cls = 36, .desc = 5, .name = "int"})
//       .build();
//   f.header.image_size += 1;                     // deliberately wrong
//   std::string path = f.write_temp("two_sections.out");
//
// Symbol table order: the symbol()/debug()/debug_text() records in call
// order, then one own record per section in section order (the last N
// records, where the readers look for them). An own record is, as the locator
// writes it, a section type record: class 1, name = section name, desc =
// kind << 8, value = start address, section = the section's number. Because
// it is class 1 it also ends the last debug unit, and it marks the section
// types as known for absform's external pass (kind 0x78 = code, any other
// kind = data); use own_record() or no_own_record() to change that.
//
// Sections are numbered 2, 3, ... in the order of section(). Default
// contents: byte i of section k's stored bytes (k counted from 0) is
// (16 * k + i) mod 256, so misplaced bytes show.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aout/aout_format.h"

// A section named by its name or by its a.out number (2 = first section).
struct SecRef {
  SecRef() = default;
  SecRef(const char* n) : name(n) {}
  SecRef(std::string n) : name(std::move(n)) {}
  SecRef(int num) : number(num) {}
  std::string name;  // wins when not empty
  int number = 0;
};

// One symbol record. Designated initializers must follow this order:
// {.cls = 36, .desc = 5, .value = 16, .section = "code", .name = "int"}.
// (Every member has a default initializer, so g++ does not warn about the
// members a designated initializer leaves out.)
struct SymSpec {
  int cls = 0;                            // record class, the high byte of the type word (128..255 set bit 15)
  int flags = 0;                          // low byte of the type word (0x40, 0x80: publicity bits)
  int desc = 0;                           // 16 bits
  int64_t value = 0;                      // 32 bits; negative values are stored in two's complement
  SecRef section{};                       // default: section number 0
  std::string name{};                     // "" gives name offset 0
  std::optional<uint16_t> type{};         // raw type word, replaces cls and flags
  std::optional<uint32_t> name_offset{};  // raw name offset (may point anywhere), replaces name
};

// One range record given explicitly (not a hole of the stored-size arithmetic).
struct RangeSpec {
  SecRef section{};
  uint32_t start = 0, end = 0;
  uint16_t f0 = 0, f1 = 0;  // the two fields nobody interprets (narrow: f0 bits 0-5 get the section)
};

// A built load file: the fields bytes() writes, in file order.
struct AoutFile {
  aout::Header header;
  bool wide = true;       // record layout: 14-byte symbol and range records, 16-bit section count
  bool count_ext = true;  // the header has the 2-byte count extension (22 bytes); set when version 4
  std::vector<aout::SectionRec> sections;
  std::string image;                       // stored contents of all sections
  std::string skipped_area;                // raw bytes of the skipped records
  std::vector<aout::SymRec> symbols;       // narrow layout: the section number is already in type bits 0-5
  std::string names;                       // raw name area
  bool range_part = true;                  // false: the file ends after the name area
  std::array<uint16_t, 4> range_header{};  // [2] is the number of range records
  std::vector<aout::RangeRec> ranges;      // narrow layout: the section number is already in f0 bits 0-5

  uint32_t header_size() const { return count_ext ? aout::kHeaderWide : aout::kHeaderNarrow; }
  aout::Layout layout() const { return aout::layout_of(header, wide, header_size()); }

  std::string bytes() const;  // serialised exactly as the fields say
  std::string truncated(size_t n) const { return bytes().substr(0, n); }
  std::string write_temp(const std::string& file_name) const;  // file in a fresh temp dir; returns its path

  // The NUL-terminated name at a name offset, read from the name area as laid
  // out by layout(); "" for offset 0 or an offset outside the name area.
  std::string name_at(uint32_t offset) const;
  // Index of the first symbol record with this name, or -1.
  int find_symbol(std::string_view name) const;
};

class AoutBuilder {
 public:
  // Header (defaults: magic 0x0001, version 4, processor 6, flags 0).
  AoutBuilder& magic(uint16_t v);
  AoutBuilder& version(uint8_t v);
  AoutBuilder& processor(uint8_t v);
  AoutBuilder& flags(uint16_t v);
  // Narrow layout: 12-byte records, 8-bit section count, section numbers in
  // bits 0-5 of the symbol type word and of the first range field. Unless set
  // explicitly, version becomes 1 and processor 1, so that hexform reads the
  // file narrow and the header has 20 bytes. The header has the count
  // extension exactly when the version is 4, whatever the layout.
  // hexform reads a file wide only when the processor is 6 or version bit 1
  // is set: a file for another processor whose range records hexform should
  // read needs narrow() (and version(4) for the 22-byte header of that mix).
  AoutBuilder& narrow();
  AoutBuilder& skipped(uint32_t count);  // skipped records, filled with 0x5A

  // Sections; the calls after section() apply to the section it opened.
  AoutBuilder& section(std::string name, uint32_t start, uint32_t size);
  AoutBuilder& stored(std::string_view hex_text);  // stored contents, "01 02 ..."; stored size = their length
  AoutBuilder& stored_bytes(std::string raw);
  AoutBuilder& fill(uint8_t byte);                  // stored contents all this byte
  AoutBuilder& hole(uint32_t start, uint32_t end);  // a range record; counts in the stored size
  AoutBuilder& align(uint32_t v);
  AoutBuilder& kind(uint8_t v);        // desc bits 8-15 of the own record (121: no ranges)
  AoutBuilder& unused(uint32_t v);     // the third section field
  AoutBuilder& own_record(SymSpec s);  // replaces the own record; empty section -> this one
  AoutBuilder& no_own_record();        // only sensible for the first sections

  // Symbol records, in call order.
  AoutBuilder& symbol(std::string name, SymSpec s);
  AoutBuilder& symbol(SymSpec s);
  AoutBuilder& debug(SymSpec s) { return symbol(std::move(s)); }
  // One record per line:
  //   sym class=<n> [flags=<n>] [desc=<n>] [value=<n>] [section=<name|num>]
  //       [type=<n>] [name_offset=<n>] [name=<text>]
  // Numbers are decimal or 0x-hex, a leading '-' is allowed; name= takes the
  // rest of the line, so it comes last and may hold spaces. '#' at the start
  // of a word begins a comment; blank lines are ignored. Errors throw
  // std::invalid_argument naming the line.
  AoutBuilder& debug_text(std::string_view text);

  // An explicit range record, appended after the holes of all sections and
  // not counted in any stored size (runs for processors other than 6,
  // records out of section order).
  AoutBuilder& range(RangeSpec r);

  // Throws std::invalid_argument for what the layout cannot hold (unknown
  // section name, counts beyond the fields, section numbers above 63 when narrow).
  AoutFile build() const;

 private:
  struct Section {
    std::string name;
    aout::SectionRec rec;
    uint8_t kind = 0;
    std::optional<std::string> contents;
    std::optional<uint8_t> fill;
    std::vector<std::pair<uint32_t, uint32_t>> holes;
    bool own = true;
    std::optional<SymSpec> own_spec;
  };
  Section& current(const char* what);

  uint16_t magic_ = 0x0001;
  std::optional<uint8_t> version_, processor_;
  uint16_t flags_ = 0;
  bool narrow_ = false;
  uint32_t skipped_ = 0;
  std::vector<Section> sections_;
  std::vector<SymSpec> symbols_;
  std::vector<RangeSpec> ranges_;
};
