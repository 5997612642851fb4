// absform's reader of the load file. Four buffered streams (header and
// sections, symbols, ranges, image and names) share the one open input; each
// seeks only when the position it needs differs from where it stands.
#include "aout/hd.h"

#include <cstring>

#include "target/msg.h"
#include "target/tgt.h"

using namespace aout;

namespace {

// Bytes that a stream could not deliver: a failed read, named with the
// system's reason, or the end of the file.
[[noreturn]] void input_missing(const InStream& s) {
  if (s.io_error()) msg_fatal("read error on input: %s", std::strerror(s.error_code()));
  msg_fatal("unexpected end of file on input");
}

// The next n bytes of a record; a record that the file cuts short is fatal.
void get_record(InStream& s, uint8_t* b, size_t n) {
  if (s.read(b, n) != n) input_missing(s);
}

void seek_to(InStream& s, uint64_t pos) {
  s.clear_eof();
  s.seek(pos);
}

}  // namespace

void hd_open(HdState& h, TgtState& t, const std::string& path) {
  if (!h.file.open(path)) msg_fatal("cannot open input file \"%s\"", path.c_str());
  for (InStream* s : {&h.head, &h.sym, &h.range, &h.image}) s->attach(&h.file);
  uint8_t b[kHeaderWide];
  get_record(h.head, b, kHeaderNarrow);
  Header& x = h.h;
  x = decode_header(b);
  tgt_select(t, x.processor);
  if (!magic_ok(x) || x.version != kVersionWide || t.code != kProc80166)
    msg_fatal("input is not a valid a.out load-file");
  get_record(h.head, b + kOffCountExt, 2);
  decode_count_ext(x, b + kOffCountExt);
  tgt_setflag10(t, x.magic & kMagicFlag10);
  tgt_setorder(t, x.flags);
  h.lay = layout_of(x, true, kHeaderWide);
  h.image_pos = 0;
  h.image_cursor = h.lay.image_at;
}

uint32_t hd_symcount(const HdState& h) { return h.lay.symbols; }
uint32_t hd_seccount(const HdState& h) { return h.lay.sections; }

bool hd_nextsection(HdState& h, SectionRec& s, const char** name, int* kind) {
  if (h.section_cursor == 0) seek_to(h.head, kHeaderWide);
  if (h.section_cursor >= h.lay.sections) {
    h.section_cursor = 0;
    return false;
  }
  uint8_t b[kSectionSize];
  get_record(h.head, b, sizeof b);
  s = decode_section(b);
  SymRec own;
  int64_t index = int64_t{h.lay.symbols} - h.lay.sections + h.section_cursor;
  if (hd_symbol(h, index, own)) {
    if (name) *name = hd_name(h, own.name);
    if (kind) *kind = own.desc >> 8;
  } else {
    std::snprintf(h.sect_name, sizeof h.sect_name, "sect_%u", h.section_cursor);
    if (name) *name = h.sect_name;
    if (kind) *kind = 0;
  }
  ++h.section_cursor;
  return true;
}

// A symbol record that straddles the input buffer's end.
[[gnu::noinline]] static void read_symbol(InStream& in, SymRec& s) {
  uint8_t b[kSymbolWide];
  get_record(in, b, sizeof b);
  s = decode_symbol(b, true);
}

bool hd_symbol(HdState& h, int64_t index, SymRec& s) {
  if (index < 0 || index >= h.lay.symbols) return false;
  if (index != h.next_symbol) seek_to(h.sym, h.lay.symbol_at(static_cast<uint64_t>(index)));
  if (const uint8_t* p = h.sym.take(kSymbolWide)) {  // the whole record is buffered: decode it in place
    s = decode_symbol(p, true);
  } else {
    read_symbol(h.sym, s);
  }
  h.next_symbol = index + 1;
  return true;
}

void hd_image(HdState& h, uint8_t* dst, uint32_t count) {
  if (h.image_pos != h.image_cursor) seek_to(h.image, h.image_cursor);
  if (h.image.read(dst, count) != count) input_missing(h.image);
  h.image_cursor += count;
  h.image_pos = h.image_cursor;
}

const char* hd_name(HdState& h, uint32_t offset) {
  if (offset == 0) return "";
  if (offset != h.image_pos) seek_to(h.image, offset);
  size_t n = 0;
  int c = 0;
  while (n < 127 && (c = h.image.get()) > 0) h.name[n++] = static_cast<char>(c);
  h.name[n] = '\0';
  uint64_t pos = uint64_t{offset} + n + (c == 0 ? 1 : 0);
  if (n == 127) {  // keep the first 127 characters, step over the rest
    while ((c = h.image.get()) > 0) ++pos;
    if (c == 0) ++pos;
  }
  if (h.image.eof()) input_missing(h.image);
  h.image_pos = pos;
  return h.name;
}

bool hd_range(HdState& h, uint16_t section, uint32_t& start, uint32_t& end) {
  if (!h.range_positioned) {
    seek_to(h.range, h.lay.ranges_at);
    uint8_t b[kRangeHeader];
    get_record(h.range, b, sizeof b);
    h.range_left = range_count(b);
    h.range_pending = false;
    h.range_positioned = true;
  }
  if (h.range_left == 0) return false;
  if (!h.range_pending) {
    uint8_t b[kRangeWide];
    get_record(h.range, b, sizeof b);
    h.pending = decode_range(b, true);
    h.range_pending = true;
  }
  if (h.pending.section != section) return false;  // stays pending for a later section
  start = h.pending.start;
  end = h.pending.end;
  h.range_pending = false;
  --h.range_left;
  return true;
}

void hd_rangerewind(HdState& h) { h.range_positioned = false; }

void hd_checkend(HdState& h) {
  seek_to(h.range, h.lay.ranges_at);
  uint8_t b[kRangeHeader];
  get_record(h.range, b, sizeof b);
  if (const uint16_t count = range_count(b); count > 0) {
    seek_to(h.range, h.lay.ranges_at + kRangeHeader + uint64_t{count} * kRangeWide - 1);
    get_record(h.range, b, 1);
  }
  h.range_positioned = false;  // the range stream was moved
}
