// The a.out load file of the locator: sizes, offsets, width strings, record
// classes and block positions. Shared by both programs and by the test builder.
//
//   header | section records | image | skipped records | symbol records | names | range part
//
// All integers are little-endian, no padding anywhere. The wide layout
// (version 4) has a 22-byte header with a count extension, 14-byte symbol and
// range records; the narrow layout a 20-byte header and 12-byte records.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "aout/processors.h"

namespace aout {

inline constexpr uint32_t kHeaderWide = 22;  // version 4: count extension at offset 20
inline constexpr uint32_t kHeaderNarrow = 20;
inline constexpr uint32_t kSectionSize = 20;  // start, size, (unused), stored size, alignment
inline constexpr uint32_t kSkippedWide = 10;
inline constexpr uint32_t kSkippedNarrow = 8;
inline constexpr uint32_t kSymbolWide = 14;    // name, type, desc, value, section
inline constexpr uint32_t kSymbolNarrow = 12;  // name, type, desc, value (section in type bits 0-5)
inline constexpr uint32_t kRangeHeader = 8;    // four 16-bit fields, the third is the count
inline constexpr uint32_t kRangeWide = 14;     // two unused, start, end, section
inline constexpr uint32_t kRangeNarrow = 12;   // first field bits 0-5 = section, unused, start, end

// Header offsets.
inline constexpr uint32_t kOffMagic = 0;      // 2: AND 0xF9FF must be 1 (hexform also takes 2)
inline constexpr uint32_t kOffVersion = 2;    // 1: 4 = wide layout
inline constexpr uint32_t kOffProcessor = 3;  // 1: 6 = 80166
inline constexpr uint32_t kOffFlags = 4;      // 2: bits 0-1 byte order, bit 3 segmented
inline constexpr uint32_t kOffSections = 6;   // 1 + 1 (high byte wide only)
inline constexpr uint32_t kOffSkipped = 8;    // 2
inline constexpr uint32_t kOffSymbols = 10;   // 2
inline constexpr uint32_t kOffImage = 12;     // 4: image size
inline constexpr uint32_t kOffNames = 16;     // 4: name-area size
inline constexpr uint32_t kOffCountExt = 20;  // 2: low byte symbols 16-23, high byte skipped 16-23

inline constexpr uint16_t kMagicMask = 0xF9FF;  // bits 9 and 10 are not part of the magic
inline constexpr uint16_t kMagicFlag10 = 0x0400;
inline constexpr uint8_t kVersionWide = 4;
inline constexpr uint16_t kFlagSegmented = 0x0008;  // flags: section addresses are paragraph:offset
inline constexpr uint8_t kKindNoRanges = 121;  // section kind: no range records, whole size stored
inline constexpr uint8_t kKindCode = 0x78;     // section kind of code sections

// Record classes: the high byte of the type word.
inline constexpr uint8_t kClassPlain = 0;      // plain symbol, maybe public
inline constexpr uint8_t kClassSecType = 1;    // section type record; unit boundary for debug
inline constexpr uint8_t kClassSecBlock = 92;  // section type; start of a section block
inline constexpr uint8_t kClassSecEnd = 93;    // section M-value; end of a section block
inline constexpr uint16_t kPublicBit6 = 0x40;
inline constexpr uint16_t kPublicBit7 = 0x80;

inline uint16_t get_u16le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get_u32le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void put_u16le(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_u32le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Decoded header fields, both layouts.
struct Header {
  uint16_t magic = 0;
  uint8_t version = 0;
  uint8_t processor = 0;
  uint16_t flags = 0;
  uint8_t sections_lo = 0, sections_hi = 0;
  uint16_t skipped = 0;
  uint16_t symbols = 0;
  uint32_t image_size = 0;
  uint32_t names_size = 0;
  uint16_t count_ext = 0;  // wide layout only
};

struct SectionRec {
  uint32_t start = 0, size = 0, unused = 0, stored = 0, align = 0;
};

struct SymRec {
  uint32_t name = 0;  // absolute file offset of the name; 0 = no name
  uint16_t type = 0;  // bits 0-7 flags, 8-14 record class, bit 15 ignored
  uint16_t desc = 0;
  uint32_t value = 0;
  uint16_t section = 0;
  // The record class: bits 8-14 of the type word. Bit 15 is not part of it.
  uint8_t cls() const { return static_cast<uint8_t>(type >> 8 & 0x7F); }
  // The whole high byte, bit 15 included: the external pass and the section
  // checks compare it, so a record with bit 15 set is never a plain symbol
  // or a section type record there.
  uint8_t high_byte() const { return static_cast<uint8_t>(type >> 8); }
};

struct RangeRec {
  uint16_t f0 = 0, f1 = 0;
  uint32_t start = 0, end = 0;
  uint16_t section = 0;
};

// Block positions of a file, computed from its header (64-bit: no overflow).
struct Layout {
  bool wide = true;
  uint32_t header_size = kHeaderWide;
  uint32_t sections = 0;  // N
  uint32_t skipped = 0;   // K
  uint32_t symbols = 0;   // S
  uint64_t image_at = 0;
  uint64_t symbols_at = 0;
  uint64_t names_at = 0;
  uint64_t ranges_at = 0;  // the range header
  uint32_t symbol_size() const { return wide ? kSymbolWide : kSymbolNarrow; }
  uint32_t range_size() const { return wide ? kRangeWide : kRangeNarrow; }
  uint64_t symbol_at(uint64_t i) const { return symbols_at + i * symbol_size(); }
};

// header_size: the bytes the header really has (22 when the count extension
// is present); wide: whether counts and records use the wide layout.
inline Layout layout_of(const Header& h, bool wide, uint32_t header_size) {
  Layout l;
  l.wide = wide;
  l.header_size = header_size;
  l.sections = wide ? h.sections_lo + 256u * h.sections_hi : h.sections_lo;
  l.skipped = h.skipped + (wide ? 65536u * (h.count_ext >> 8) : 0u);
  l.symbols = h.symbols + (wide ? 65536u * (h.count_ext & 0xFF) : 0u);
  l.image_at = header_size + uint64_t{kSectionSize} * l.sections;
  l.symbols_at = l.image_at + h.image_size + uint64_t{wide ? kSkippedWide : kSkippedNarrow} * l.skipped;
  l.names_at = l.symbols_at + uint64_t{l.symbol_size()} * l.symbols;
  l.ranges_at = l.names_at + h.names_size;
  return l;
}

// Decoders of the records as they stand in the file: the one reading of the
// format that absform's reader, hexform's reader and aoutdump share. Each
// takes the record's bytes (kHeaderNarrow for the header, then
// kOffCountExt's two bytes when header_size_of says so).
inline Header decode_header(const uint8_t* b) {
  Header h;
  h.magic = get_u16le(b + kOffMagic);
  h.version = b[kOffVersion];
  h.processor = b[kOffProcessor];
  h.flags = get_u16le(b + kOffFlags);
  h.sections_lo = b[kOffSections];
  h.sections_hi = b[kOffSections + 1];
  h.skipped = get_u16le(b + kOffSkipped);
  h.symbols = get_u16le(b + kOffSymbols);
  h.image_size = get_u32le(b + kOffImage);
  h.names_size = get_u32le(b + kOffNames);
  return h;
}
inline void decode_count_ext(Header& h, const uint8_t* b) { h.count_ext = get_u16le(b); }
inline uint32_t header_size_of(const Header& h) { return h.version == kVersionWide ? kHeaderWide : kHeaderNarrow; }
// Symbol and range records have the wide layout for the 80166 and for
// versions with bit 1 set.
inline bool wide_records(const Header& h) { return h.processor == kProc80166 || (h.version & 2) != 0; }
// absform takes magic 1 only; hexform and the dump tools take 1 or 2.
inline bool magic_ok(const Header& h) { return (h.magic & kMagicMask) == 1; }
inline bool magic_known(uint16_t magic) { return (magic & kMagicMask) == 1 || (magic & kMagicMask) == 2; }
inline bool magic_known(const Header& h) { return magic_known(h.magic); }
// A range part follows the names for the 80166 and whenever bit 10 of the
// magic is set; for the 80166 its records are holes, elsewhere runs.
inline bool has_range_part(const Header& h) { return (h.magic & kMagicFlag10) != 0 || h.processor == kProc80166; }
inline bool ranges_are_holes(const Header& h) { return h.processor == kProc80166; }

// What the header says about the whole file: its fields, the bytes it
// really has, the record layout and the positions of the blocks. The one
// composition of the layout that every reader uses.
struct Shape {
  Header h;
  uint32_t header_size = kHeaderNarrow;
  bool wide = false;  // symbol and range records (and section counts) of the wide layout
  Layout lay;
  bool has_ranges = false;
  bool holes = false;  // range records are holes, not runs
};

// b holds the header's first kHeaderNarrow bytes and, when header_size_of
// says so, the count extension after them. A header that mixes the layouts
// is measured by the bytes it really has.
inline Shape shape_of(const uint8_t* b) {
  Shape s;
  s.h = decode_header(b);
  s.header_size = header_size_of(s.h);
  if (s.header_size == kHeaderWide) decode_count_ext(s.h, b + kOffCountExt);
  s.wide = wide_records(s.h);
  s.lay = layout_of(s.h, s.wide, s.header_size);
  s.has_ranges = has_range_part(s.h);
  s.holes = ranges_are_holes(s.h);
  return s;
}

inline SectionRec decode_section(const uint8_t* b) {
  return SectionRec{get_u32le(b), get_u32le(b + 4), get_u32le(b + 8), get_u32le(b + 12), get_u32le(b + 16)};
}

// Narrow: the section is bits 0-5 of the type word. Inline: absform decodes
// every symbol record several times. The first four fields lie in the file
// as in a SymRec on a little-endian host: there they are copied as they are.
inline void decode_symbol_to(const uint8_t* b, bool wide, SymRec& s) {
  if constexpr (std::endian::native == std::endian::little && offsetof(SymRec, type) == 4 &&
                offsetof(SymRec, desc) == 6 && offsetof(SymRec, value) == 8) {
    std::memcpy(static_cast<void*>(&s), b, 12);
  } else {
    s.name = get_u32le(b);
    s.type = get_u16le(b + 4);
    s.desc = get_u16le(b + 6);
    s.value = get_u32le(b + 8);
  }
  s.section = wide ? get_u16le(b + 12) : static_cast<uint16_t>(s.type & 0x3F);
}
inline SymRec decode_symbol(const uint8_t* b, bool wide) {
  SymRec s;
  decode_symbol_to(b, wide, s);
  return s;
}

// Narrow: the section is bits 0-5 of the first field.
inline RangeRec decode_range(const uint8_t* b, bool wide) {
  RangeRec r;
  r.f0 = get_u16le(b);
  r.f1 = get_u16le(b + 2);
  r.start = get_u32le(b + 4);
  r.end = get_u32le(b + 8);
  r.section = wide ? get_u16le(b + 12) : static_cast<uint16_t>(r.f0 & 0x3F);
  return r;
}

inline uint16_t range_count(const uint8_t* range_header) { return get_u16le(range_header + 4); }

// The stored bytes of a section whose range records are holes: the
// stretches between its holes (given in address order, one at a time) and
// before and after them, as (address, length) to emit. Holes that overlap
// count once.
template <class Emit>
struct HoleStretches {
  uint64_t at;  // where the stored bytes go on
  Emit& emit;
  void hole(const RangeRec& h) {
    if (h.start > at) emit(at, h.start - at);
    if (h.end > at) at = h.end;
  }
  void end(uint64_t section_end) {
    if (section_end > at) emit(at, section_end - at);
  }
};
template <class Emit>
void stretches_between(uint64_t start, uint64_t end, const RangeRec* holes, size_t count, Emit&& emit) {
  HoleStretches<std::remove_reference_t<Emit>> walk{start, emit};
  for (size_t i = 0; i < count; ++i) walk.hole(holes[i]);
  walk.end(end);
}

// Publicity of a plain symbol (class 0): bit 6, or bit 7 unless the magic
// word has bit 10 set.
inline bool is_public(const SymRec& s, uint32_t flag10) {
  return (s.type & kPublicBit6) || ((s.type & kPublicBit7) && flag10 == 0);
}

}  // namespace aout
