// hexform's reader of the a.out load file: the model's one open, with
// hexform's words for its faults, raised where hexform meets them (the
// header, the section records, the range part when a section needs it, the
// end). The image itself is read in order by the writer from the model's
// main cursor, which the open leaves at the image's start.
#include <cstring>

#include "hexform/hd.h"

using aout::LoadFault;
using aout::LoadFaultKind;
using aout::LoadPart;

// hexform's words for a fault of its load file: the one place they are made.
static FatalError hd_words(const HexRun& r, const LoadFault& e) {
  const char* name = r.opt.in_name.c_str();
  switch (e.kind) {
    case LoadFaultKind::read_error:
      return FatalError(1, FatalError::To::err, format("Fatal: error while reading \"%s\": %s.\n", name, std::strerror(e.err)));
    case LoadFaultKind::bad_magic:
      return FatalError(1, FatalError::To::err, format("Fatal: \"%s\" is not a valid a.out file.\n", name));
    case LoadFaultKind::no_memory:
      return FatalError(1, FatalError::To::err, e.part == LoadPart::ranges ? "Fatal: memory allocation failed (range records)\n"
                                                                           : "Fatal: memory allocation failed (sectionrecords).\n");
    default: return FatalError(1, FatalError::To::err, format("Fatal: unexpected end of inputfile \"%s\"\n", name));
  }
}

void hd_readcheck(const HexRun& r, int err) {
  if (err != 0) throw hd_words(r, LoadFault{0, LoadFaultKind::read_error, LoadPart::read, err});
}

// The input ended before what it announces, or a read failed (err).
[[noreturn]] static void cut(const HexRun& r, int err) {
  throw hd_words(r, LoadFault{0, err != 0 ? LoadFaultKind::read_error : LoadFaultKind::cut, LoadPart::read, err});
}

void hd_header(HexRun& r) {
  aout::LoadFile& f = r.in.f;
  aout::load_decode(f, [&r](const LoadFault& e) { return hd_words(r, e); });
  if (f.fault && f.fault.part == LoadPart::header) throw hd_words(r, f.fault);
}

void hd_sections(HexRun& r) {
  const aout::LoadFile& f = r.in.f;
  if (f.fault && f.fault.part == LoadPart::sections) throw hd_words(r, f.fault);
}

// The range part lies after the image: the open read it by position, so an
// input read once in order cannot give it before the image.
void hd_ranges(const HexRun& r) {
  const aout::LoadFile& f = r.in.f;
  if (f.ranges_read) return;
  if (!f.in.file().seekable())
    hex_fatal("can't read the range records of \"%s\": the input can't be repositioned.\n", r.opt.in_name.c_str());
  throw hd_words(r, f.fault);  // the file ends before them, or a read of them failed
}

bool hd_skip(HexRun& r, uint64_t n) {
  aout::LoadReader& in = r.in.f.in;
  const uint64_t target = in.tell() + n;
  if (in.file().seekable()) {
    if (target > r.in.size) return false;
    return in.seek(target);
  }
  in.seek(target);  // a pipe: the bytes are read and dropped
  return in.tell() == target;
}

// The end of an input read once in order, from the main cursor: it moves
// on to the range part and reads it, or checks that a range part the file
// need not have is whole when it is there.
static void check_end_in_order(HexRun& r) {
  aout::LoadFile& f = r.in.f;
  aout::LoadReader& in = f.in;
  if (in.tell() > f.lay.ranges_at) return;  // a pipe cannot go back to look
  if (f.has_ranges) {
    if (!aout::load_rest(f)) throw hd_words(r, f.fault);
    return;
  }
  const auto forward_to = [&](uint64_t pos) {
    in.seek(pos);
    hd_readcheck(r, in.main_errno());
    if (in.tell() != pos) cut(r, 0);
  };
  forward_to(f.lay.ranges_at);
  if (in.get() < 0) return;
  uint8_t head[aout::kRangeHeader];
  for (size_t i = 1; i < aout::kRangeHeader; ++i) {  // the rest of the range header
    const int c = in.get();
    if (c < 0) cut(r, in.main_errno());
    head[i] = static_cast<uint8_t>(c);
  }
  forward_to(in.tell() + uint64_t{aout::range_count(head)} * f.lay.range_size());
}

void hd_checkend(HexRun& r) {
  const aout::LoadFile& f = r.in.f;
  if (f.has_ranges && f.ranges_read) return;
  if (!f.in.file().seekable()) return check_end_in_order(r);
  if (f.has_ranges) throw hd_words(r, f.fault);  // the open could not read the range part
  // No range records are read from such a file, but a range part that is
  // there must be whole.
  if (f.lay.ranges_at > r.in.size) cut(r, 0);
  uint8_t head[aout::kRangeHeader];
  const size_t got = aout::load_read_some(f, f.lay.ranges_at, head, sizeof head);
  if (got == 0) return;
  if (got < sizeof head) cut(r, aout::load_read_errno(f));
  const uint64_t end = f.lay.ranges_at + aout::kRangeHeader + uint64_t{aout::range_count(head)} * f.lay.range_size();
  if (end > r.in.size) cut(r, 0);
}
