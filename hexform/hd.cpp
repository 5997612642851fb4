// hexform's reader of the a.out load file: the header, the section records
// and the range table. The image itself is read in order by the writer from
// the main input position, which this module leaves at the image's start.
#include <cstring>
#include <new>

#include "hexform/hex.h"

using aout::RangeRec;

void hd_readcheck(const HexRun& r, const InStream& in) {
  if (in.io_error())
    hex_fatal("error while reading \"%s\": %s.\n", r.opt.in_name.c_str(), std::strerror(in.error_code()));
}

uint8_t hd_getbyte(HexRun& r, InStream& in) {
  const int c = in.get();
  if (c < 0) {
    hd_readcheck(r, in);
    hex_fatal("unexpected end of inputfile \"%s\"\n", r.opt.in_name.c_str());
  }
  return static_cast<uint8_t>(c);
}

// One field per character of widths: "1" a byte, "2" and "4" little-endian
// values of 16 and 32 bits.
void hd_getofmt(HexRun& r, InStream& in, const char* widths, uint32_t* fields) {
  for (const char* w = widths; *w; ++w, ++fields) {
    int bytes = *w - '0';
    if (bytes != 1 && bytes != 2 && bytes != 4) hex_fatal("wrong number in hd_getofmt() formatstring.\n");
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(hd_getbyte(r, in)) << (8 * i);
    *fields = v;
  }
}

// The next n bytes of a record, each through hd_getbyte.
static void hd_getrecord(HexRun& r, InStream& in, uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) b[i] = hd_getbyte(r, in);
}

void hd_header(HexRun& r) {
  HexIn& in = r.in;
  uint8_t b[aout::kHeaderWide];
  hd_getrecord(r, in.s, b, aout::kHeaderNarrow);
  in.h = aout::decode_header(b);
  in.header_size = aout::header_size_of(in.h);
  if (in.header_size == aout::kHeaderWide) {
    hd_getrecord(r, in.s, b + aout::kOffCountExt, 2);
    aout::decode_count_ext(in.h, b + aout::kOffCountExt);
  }
  in.wide = aout::wide_records(in.h);
  const uint16_t magic = in.h.magic & aout::kMagicMask;
  if (magic != 1 && magic != 2) hex_fatal("\"%s\" is not a valid a.out file.\n", r.opt.in_name.c_str());
  // A header that mixes the layouts is measured by the bytes it really has.
  in.layout = aout::layout_of(in.h, in.wide, in.header_size);
}

void hd_sections(HexRun& r, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t b[aout::kSectionSize];
    hd_getrecord(r, r.in.s, b, sizeof b);
    r.in.sections.push_back(aout::decode_section(b));
  }
}

// Reads the range header and records from s, which stands at the range part.
static void load_ranges(HexRun& r, InStream& s) {
  HexIn& in = r.in;
  uint8_t b[aout::kRangeWide];
  hd_getrecord(r, s, b, aout::kRangeHeader);
  const uint16_t count = aout::range_count(b);
  try {
    in.ranges.reserve(count);
  } catch (const std::bad_alloc&) {
    hex_fatal("memory allocation failed (range records)\n");
  }
  const uint32_t size = in.wide ? aout::kRangeWide : aout::kRangeNarrow;
  for (uint32_t i = 0; i < count; ++i) {
    hd_getrecord(r, s, b, size);
    in.ranges.push_back(aout::decode_range(b, in.wide));
  }
  in.ranges_loaded = true;
  in.use = 0;
}

// The range part lies after the image, while the image is being read: a
// second cursor over the same file reads it without moving the main one.
static void load_ranges_aside(HexRun& r) {
  if (!r.in.file.seekable())
    hex_fatal("can't read the range records of \"%s\": the input can't be repositioned.\n", r.opt.in_name.c_str());
  InStream aside;
  aside.attach(&r.in.file);
  aside.seek(r.in.layout.ranges_at);
  load_ranges(r, aside);
}

const RangeRec* hd_peekrange(HexRun& r, int j) {
  HexIn& in = r.in;
  if (!in.has_ranges()) return nullptr;
  if (!in.ranges_loaded) load_ranges_aside(r);
  // Records of earlier sections (skipped or without contents) are passed.
  const uint32_t number = static_cast<uint32_t>(j) + 2;
  while (in.use < in.ranges.size() && in.ranges[in.use].section < number) ++in.use;
  if (in.use < in.ranges.size() && in.ranges[in.use].section == number) return &in.ranges[in.use];
  return nullptr;
}

const RangeRec* hd_nextrange(HexRun& r, int j) {
  if (!r.in.has_ranges()) return nullptr;
  // A record of a later section is never taken for this one.
  const RangeRec* rec = hd_peekrange(r, j);
  if (!rec) hex_fatal("missing range record(s)\n");
  ++r.in.use;
  return rec;
}

bool hd_skip(HexRun& r, uint64_t n) {
  InStream& s = r.in.s;
  const uint64_t target = s.tell() + n;
  if (r.in.file.seekable()) {
    if (target > r.in.size) return false;
    return s.seek(target);
  }
  s.seek(target);  // a pipe: the bytes are read and dropped
  return s.tell() == target;
}

// Moves s forward to pos, which must lie within the input.
static void forward_to(HexRun& r, InStream& s, uint64_t pos) {
  s.seek(pos);
  hd_readcheck(r, s);
  if (s.tell() != pos || (r.in.file.seekable() && pos > r.in.size))
    hex_fatal("unexpected end of inputfile \"%s\"\n", r.opt.in_name.c_str());
}

void hd_checkend(HexRun& r) {
  HexIn& in = r.in;
  if (in.has_ranges() && in.ranges_loaded) return;
  InStream aside;
  aside.attach(&in.file);
  InStream& s = in.file.seekable() ? aside : in.s;
  if (!in.file.seekable() && s.tell() > in.layout.ranges_at) return;  // a pipe cannot go back to look
  forward_to(r, s, in.layout.ranges_at);
  if (in.has_ranges()) {
    load_ranges(r, s);
    return;
  }
  // No range records are read from such a file, but a range part that is
  // there must be whole.
  if (s.get() < 0) return;
  uint8_t head[aout::kRangeHeader];
  hd_getrecord(r, s, head + 1, aout::kRangeHeader - 1);  // the rest of the range header
  const uint64_t rest = uint64_t{aout::range_count(head)} * (in.wide ? aout::kRangeWide : aout::kRangeNarrow);
  forward_to(r, s, s.tell() + rest);
}
