// hexform's reader of the a.out load file: the header, the section records
// and the range table. The image itself is read in order by the writer from
// the main input position, which this module leaves at the image's start.
#include <new>

#include "hexform/hex.h"

using aout::RangeRec;

uint8_t hd_getbyte(HexRun& r, InStream& in) {
  const int c = in.get();
  if (c < 0) hex_fatal("unexpected end of inputfile \"%s\"\n", r.opt.in_name.c_str());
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

void hd_header(HexRun& r) {
  HexIn& in = r.in;
  uint32_t f[9];
  hd_getofmt(r, in.s, aout::kFmtHeader, f);  // version and processor come as one 16-bit field
  in.h.magic = static_cast<uint16_t>(f[0]);
  in.h.version = static_cast<uint8_t>(f[1]);
  in.h.processor = static_cast<uint8_t>(f[1] >> 8);
  in.h.flags = static_cast<uint16_t>(f[2]);
  in.h.sections_lo = static_cast<uint8_t>(f[3]);
  in.h.sections_hi = static_cast<uint8_t>(f[4]);
  in.h.skipped = static_cast<uint16_t>(f[5]);
  in.h.symbols = static_cast<uint16_t>(f[6]);
  in.h.image_size = f[7];
  in.h.names_size = f[8];
  in.header_size = aout::kHeaderNarrow;
  if (in.h.version == aout::kVersionWide) {
    uint32_t ext;
    hd_getofmt(r, in.s, "2", &ext);
    in.h.count_ext = static_cast<uint16_t>(ext);
    in.header_size = aout::kHeaderWide;
  }
  in.wide = in.h.processor == aout::kProc80166 || (in.h.version & 2) != 0;
  const uint16_t magic = in.h.magic & aout::kMagicMask;
  if (magic != 1 && magic != 2) hex_fatal("\"%s\" is not a valid a.out file.\n", r.opt.in_name.c_str());
  // A header that mixes the layouts is measured by the bytes it really has.
  in.layout = aout::layout_of(in.h, in.wide, in.header_size);
}

void hd_sections(HexRun& r, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t f[5];
    hd_getofmt(r, r.in.s, aout::kFmtSection, f);
    r.in.sections.push_back({f[0], f[1], f[2], f[3], f[4]});
  }
}

// Reads the range header and records from s, which stands at the range part.
static void load_ranges(HexRun& r, InStream& s) {
  HexIn& in = r.in;
  uint32_t head[4];
  hd_getofmt(r, s, aout::kFmtRangeHeader, head);
  try {
    in.ranges.reserve(head[2]);
  } catch (const std::bad_alloc&) {
    hex_fatal("memory allocation failed (range records)\n");
  }
  for (uint32_t i = 0; i < head[2]; ++i) {
    uint32_t f[5];
    RangeRec rec;
    if (in.wide) {
      hd_getofmt(r, s, aout::kFmtRangeWide, f);
      rec.section = static_cast<uint16_t>(f[4]);
    } else {
      hd_getofmt(r, s, aout::kFmtRangeNarrow, f);
      rec.section = static_cast<uint16_t>(f[0] & 0x3F);
    }
    rec.f0 = static_cast<uint16_t>(f[0]);
    rec.f1 = static_cast<uint16_t>(f[1]);
    rec.start = f[2];
    rec.end = f[3];
    in.ranges.push_back(rec);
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
  uint32_t head[4];
  hd_getofmt(r, s, "1222", head);  // the rest of the range header; [2] is the record count
  const uint64_t rest = uint64_t{head[2]} * (in.wide ? aout::kRangeWide : aout::kRangeNarrow);
  forward_to(r, s, s.tell() + rest);
}
