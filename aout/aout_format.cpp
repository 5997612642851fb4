// Decoding of the load file's header and records.
#include "aout/aout_format.h"

namespace aout {

// Builds the header and record structs from raw little-endian bytes at fixed offsets; the caller
// must supply the whole record.
Header decode_header(const uint8_t* b) {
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

// b points at the extension itself, not at the header. In the wide layout 0x0102 adds 131072
// symbols and 65536 skipped records.
void decode_count_ext(Header& h, const uint8_t* b) { h.count_ext = get_u16le(b); }

SectionRec decode_section(const uint8_t* b) {
  return SectionRec{get_u32le(b), get_u32le(b + 4), get_u32le(b + 8), get_u32le(b + 12), get_u32le(b + 16)};
}

SymRec decode_symbol(const uint8_t* b, bool wide) {
  SymRec s;
  s.name = get_u32le(b);
  s.type = get_u16le(b + 4);
  s.desc = get_u16le(b + 6);
  s.value = get_u32le(b + 8);
  // A narrow record ends after 12 bytes, so its section comes from the type word: 0x0145 gives 5,
  // the mask dropping public bit 6.
  s.section = wide ? get_u16le(b + 12) : static_cast<uint16_t>(s.type & 0x3F);
  return s;
}

RangeRec decode_range(const uint8_t* b, bool wide) {
  RangeRec r;
  r.f0 = get_u16le(b);
  r.f1 = get_u16le(b + 2);
  r.start = get_u32le(b + 4);
  r.end = get_u32le(b + 8);
  r.section = wide ? get_u16le(b + 12) : static_cast<uint16_t>(r.f0 & 0x3F);
  return r;
}

}  // namespace aout
