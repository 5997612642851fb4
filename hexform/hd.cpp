// hexform's reader of the a.out load file: the model's header, section
// records and range part, read with hexform's rules and messages. The image
// itself is read in order by the writer from the model's main cursor, which
// this module leaves at the image's start.
#include <cstring>
#include <new>

#include "hexform/hd.h"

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

// The next n bytes of a record, each through hd_getbyte.
static void hd_getrecord(HexRun& r, InStream& in, uint8_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) b[i] = hd_getbyte(r, in);
}

// The input ended before what it announces, or a read of s failed.
[[noreturn]] static void cut(HexRun& r, const InStream& s) {
  hd_readcheck(r, s);
  hex_fatal("unexpected end of inputfile \"%s\"\n", r.opt.in_name.c_str());
}

void hd_header(HexRun& r) {
  aout::LoadFile& f = r.in.f;
  if (!aout::load_header(f)) cut(r, f.main);
  if (!aout::magic_known(f.h)) hex_fatal("\"%s\" is not a valid a.out file.\n", r.opt.in_name.c_str());
}

void hd_sections(HexRun& r) {
  if (!aout::load_sections(r.in.f)) cut(r, r.in.f.main);
}

// Reads the range part from s, which stands at its header.
static void load_ranges(HexRun& r, InStream& s) {
  bool whole = false;
  try {
    whole = aout::load_ranges(r.in.f, s);
  } catch (const std::bad_alloc&) {
    hex_fatal("memory allocation failed (range records)\n");
  }
  if (!whole) cut(r, s);
  r.in.use = 0;
}

// The range part lies after the image, while the image is being read: a
// second cursor over the same file reads it without moving the main one.
static void load_ranges_aside(HexRun& r) {
  if (!r.in.f.file.seekable())
    hex_fatal("can't read the range records of \"%s\": the input can't be repositioned.\n", r.opt.in_name.c_str());
  InStream aside;
  aside.attach(&r.in.f.file);
  aside.seek(r.in.f.lay.ranges_at);
  load_ranges(r, aside);
}

const RangeRec* hd_peekrange(HexRun& r, int j) {
  aout::LoadFile& f = r.in.f;
  if (!f.has_ranges) return nullptr;
  if (!f.ranges_read) load_ranges_aside(r);
  // Records of earlier sections (skipped or without contents) are passed.
  const uint32_t number = static_cast<uint32_t>(j) + 2;
  size_t& use = r.in.use;
  while (use < f.ranges.size() && f.ranges[use].section < number) ++use;
  if (use < f.ranges.size() && f.ranges[use].section == number) return &f.ranges[use];
  return nullptr;
}

const RangeRec* hd_nextrange(HexRun& r, int j) {
  if (!r.in.f.has_ranges) return nullptr;
  // A record of a later section is never taken for this one.
  const RangeRec* rec = hd_peekrange(r, j);
  if (!rec) hex_fatal("missing range record(s)\n");
  ++r.in.use;
  return rec;
}

bool hd_skip(HexRun& r, uint64_t n) {
  InStream& s = r.in.f.main;
  const uint64_t target = s.tell() + n;
  if (r.in.f.file.seekable()) {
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
  if (s.tell() != pos || (r.in.f.file.seekable() && pos > r.in.size)) cut(r, s);
}

void hd_checkend(HexRun& r) {
  aout::LoadFile& f = r.in.f;
  if (f.has_ranges && f.ranges_read) return;
  InStream aside;
  aside.attach(&f.file);
  InStream& s = f.file.seekable() ? aside : f.main;
  if (!f.file.seekable() && s.tell() > f.lay.ranges_at) return;  // a pipe cannot go back to look
  forward_to(r, s, f.lay.ranges_at);
  if (f.has_ranges) {
    load_ranges(r, s);
    return;
  }
  // No range records are read from such a file, but a range part that is
  // there must be whole.
  if (s.get() < 0) return;
  uint8_t head[aout::kRangeHeader];
  hd_getrecord(r, s, head + 1, aout::kRangeHeader - 1);  // the rest of the range header
  forward_to(r, s, s.tell() + uint64_t{aout::range_count(head)} * f.lay.range_size());
}
