// The load-file model: the one open (shape, sections, own records, range
// part, names) with its record of the first fault, the stretches of a
// section, and the positioned reads of symbols, names and image bytes.
#include "aout/load.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

namespace aout {

// ---- the input ----

void LoadReader::attach() {
  for (InStream* s : {&main_, &sym_, &bytes_}) s->attach(&file_);
}

bool load_open(LoadFile& f, const std::string& path) {
  if (!f.in.file_.open(path)) return false;
  f.in.attach();
  return true;
}

void load_adopt(LoadFile& f, int fd) {
  f.in.file_.adopt(fd);
  f.in.attach();
}

void load_open_memory(LoadFile& f, std::string_view bytes) {
  f.in.file_.open_memory(bytes);
  f.in.attach();
}

void load_view(LoadFile& f, const InFile& file) {
  f.in.file_.view(file);
  f.in.attach();
}

// ---- the open ----

// Records the fault of a read of s that came back short at offset, and
// stops the open.
static bool failed(LoadData& f, const InStream& s, uint64_t offset, LoadPart part) {
  if (f.fault) return false;  // a bad magic word came first
  if (s.io_error()) {
    f.fault = LoadFault{offset, LoadFaultKind::read_error, part, s.error_code()};
  } else {
    f.fault = LoadFault{offset, LoadFaultKind::cut, part, 0};
  }
  return false;
}

// The header: on a cut, its fields as far as the file gives them (the rest
// zero), and the fault at the number of bytes it gave.
static bool open_header(LoadData& f, InStream& in) {
  uint8_t b[kHeaderWide] = {};
  size_t got = in.read(b, kHeaderNarrow);
  if (got == kHeaderNarrow && header_size_of(decode_header(b)) == kHeaderWide) got += in.read(b + kOffCountExt, 2);
  static_cast<Shape&>(f) = shape_of(b);
  if (got < f.header_size) return failed(f, in, got, LoadPart::header);
  // A checker still shows what follows: the open goes on past a bad magic word.
  if (!magic_known(f.h)) f.fault = LoadFault{0, LoadFaultKind::bad_magic, LoadPart::header, 0};
  return true;
}

// Room for the records of part could not be had: the fault to record,
// whatever came before it.
static bool no_memory(LoadData& f, const InStream& s, LoadPart part) {
  f.fault = LoadFault{s.tell(), LoadFaultKind::no_memory, part, 0};
  return false;
}

static bool open_sections(LoadData& f, InStream& in, const InFile& file) try {
  f.sections.clear();
  // No more than the file can hold, whatever its header says.
  const uint64_t room = file.seekable() ? file.size() / kSectionSize + 1 : f.lay.sections;
  f.sections.reserve(static_cast<size_t>(std::min<uint64_t>(f.lay.sections, room)));
  uint64_t image_at = f.lay.image_at;
  for (uint32_t i = 0; i < f.lay.sections; ++i) {
    uint8_t b[kSectionSize];
    if (in.read(b, sizeof b) != sizeof b) return failed(f, in, in.tell(), LoadPart::sections);
    LoadSection s;
    s.rec = decode_section(b);
    s.image_at = image_at;
    image_at += s.rec.stored;
    f.sections.push_back(std::move(s));
  }
  return true;
} catch (const std::bad_alloc&) {
  return no_memory(f, in, LoadPart::sections);
}

// The last (section count) symbol records are the sections' own records;
// with fewer symbol records, the first sections have none and are named
// after their place.
static bool open_own_records(LoadData& f, InStream& in) {
  for (size_t i = 0; i < f.sections.size(); ++i) {
    LoadSection& s = f.sections[i];
    const int64_t k = int64_t{f.lay.symbols} - f.lay.sections + static_cast<int64_t>(i);
    if (k < 0) {
      char fallback[32];
      std::snprintf(fallback, sizeof fallback, "sect_%zu", i);
      s.name = fallback;
      continue;
    }
    const uint64_t at = f.lay.symbol_at(static_cast<uint64_t>(k));
    in.clear_eof();
    in.seek(at);
    uint8_t b[kSymbolWide];
    if (in.read(b, f.lay.symbol_size()) != f.lay.symbol_size()) return failed(f, in, in.tell(), LoadPart::own_records);
    const SymRec own = decode_symbol(b, f.wide);
    s.own = true;
    s.kind = static_cast<uint8_t>(own.desc >> 8);
    s.name_offset = own.name;
  }
  return true;
}

// Each section takes the records under its number that follow each other
// from where the section before it stopped (none, in a file of holes, for a
// section of kind 121).
static void group_ranges(LoadData& f) {
  const size_t count = f.ranges.size();
  uint32_t j = 0;
  for (size_t i = 0; i < f.sections.size(); ++i) {
    LoadSection& s = f.sections[i];
    s.first_range = j;
    if (!(f.holes && s.kind == kKindNoRanges))
      while (j < count && f.ranges[j].section == i + 2) ++j;
    s.range_count = j - s.first_range;
  }
}

// The range part from in, which stands at its header: read in large blocks,
// not one read per record; the records the file holds are kept.
static bool open_ranges(LoadData& f, InStream& in) try {
  uint8_t b[kRangeWide];
  if (in.read(b, kRangeHeader) != kRangeHeader) return failed(f, in, in.tell(), LoadPart::ranges);
  const uint16_t count = range_count(b);
  const uint32_t size = f.lay.range_size();
  f.ranges.clear();
  f.ranges.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = in.take(size);
    if (!p) {
      if (in.read(b, size) != size) return failed(f, in, in.tell(), LoadPart::ranges);
      p = b;
    }
    f.ranges.push_back(decode_range(p, f.wide));
  }
  group_ranges(f);
  f.ranges_read = true;
  return true;
} catch (const std::bad_alloc&) {
  return no_memory(f, in, LoadPart::ranges);
}

// The name at offset from in, which stands there: its first 127 bytes into
// buf and their count into len, the rest stepped over; the position after
// its NUL (in.eof(): the file ends before it).
[[gnu::always_inline]] static inline uint64_t name_from(InStream& in, uint32_t offset, char* buf, size_t& len) {
  size_t have;
  const uint8_t* p = in.buffered(have);
  have = std::min<size_t>(have, 128);
  // Nearly every name: short, and whole in the buffer. Eight bytes at a
  // time as far as the buffer holds eight (buf has room for them all: have
  // is at most 128), up to the eight that hold its NUL; the bytes copied
  // after the NUL are no part of the name.
  size_t k = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    for (; k + 8 <= have; k += 8) {
      uint64_t eight;
      std::memcpy(&eight, p + k, 8);
      std::memcpy(buf + k, &eight, 8);
      // The lowest byte marked is the first NUL (a byte above it may be marked falsely).
      if (const uint64_t nul = (eight - kOnes) & ~eight & kHighs) {
        k += static_cast<size_t>(std::countr_zero(nul)) / 8;
        len = k;
        in.skip_buffered(k + 1);
        return uint64_t{offset} + k + 1;
      }
    }
  }
  for (; k < have; ++k) {
    if ((buf[k] = static_cast<char>(p[k])) == '\0') {
      len = k;
      in.skip_buffered(k + 1);
      return uint64_t{offset} + k + 1;
    }
  }
  size_t n = 0;
  int c = 0;
  while (n < 127 && (c = in.get()) > 0) buf[n++] = static_cast<char>(c);
  buf[n] = '\0';
  len = n;
  uint64_t pos = uint64_t{offset} + n + (c == 0 ? 1 : 0);
  if (n == 127) {  // keep the first 127 characters, step over the rest
    while ((c = in.get()) > 0) ++pos;
    if (c == 0) ++pos;
  }
  return pos;
}

static bool open_names(LoadData& f, InStream& in) {
  char buf[128];
  for (LoadSection& s : f.sections) {
    if (s.name_offset == 0) continue;
    in.clear_eof();
    in.seek(s.name_offset);
    size_t len;
    name_from(in, s.name_offset, buf, len);
    if (in.eof()) return failed(f, in, in.tell(), LoadPart::names);
    s.name = buf;
  }
  return true;
}

static bool ranges_at(LoadData& f, InStream& in) {
  in.clear_eof();
  in.seek(f.lay.ranges_at);
  return open_ranges(f, in);
}

void load_decode(LoadFile& f, LoadWords words) {
  LoadReader& r = f.in;
  LoadData& d = f.d_;
  r.words_ = std::move(words);
  d.fault = LoadFault{};
  if (!open_header(d, r.main_)) return;
  // Past a bad magic word, an input read once in order (a terminal, say)
  // would be read on for nothing: no checker reads one.
  if (d.fault && !r.file_.seekable()) return;
  if (!open_sections(d, r.main_, r.file_) || !r.file_.seekable()) return;
  // The rest by position, through a cursor of the open's own: the main one
  // stays at the image.
  InStream in(r.file_);
  const bool whole = open_own_records(d, in) && (!d.has_ranges || ranges_at(d, in)) && open_names(d, in);
  if (!whole && in.io_error()) r.read_errno_ = in.error_code();
}

bool load_rest(LoadFile& f) {
  InStream& in = f.in.main_;
  in.seek(f.lay.ranges_at);
  if (in.io_error() || in.tell() != f.lay.ranges_at) return failed(f.d_, in, in.tell(), LoadPart::ranges);
  return open_ranges(f.d_, in);
}

FatalError load_error(const LoadFile& f, const LoadFault& fault) {
  if (f.in.words_) return f.in.words_(fault);
  if (fault.kind == LoadFaultKind::read_error)
    return FatalError(1, FatalError::To::out, std::string("read error: ") + std::strerror(fault.err) + "\n");
  return FatalError(1, FatalError::To::out, "unexpected end of file\n");
}

// ---- reads after the open ----

int load_read_errno(const LoadFile& f) {
  const LoadReader& r = f.in;
  int err = r.read_errno_;
  for (const InStream* s : {&r.main_, &r.sym_, &r.bytes_})
    if (err == 0 && s->io_error()) err = s->error_code();
  return err;
}

[[noreturn]] static void cut_at(const LoadFile& f, uint64_t offset) {
  const int err = load_read_errno(f);
  throw load_error(f, LoadFault{offset, err != 0 ? LoadFaultKind::read_error : LoadFaultKind::cut, LoadPart::read, err});
}

void load_symbol_slow(const LoadFile& f, SymRec& s) {
  uint8_t b[kSymbolWide];
  if (f.in.sym_.read(b, f.lay.symbol_size()) != f.lay.symbol_size()) cut_at(f, f.in.sym_.tell());
  s = decode_symbol(b, f.wide);
}

size_t load_symbols(const LoadFile& f, int64_t i, SymRec* out, size_t n) { return load_symbols_into(f, i, out, n); }

void LoadReader::bytes_to(uint64_t pos) {
  if (pos == bytes_pos_) return;
  bytes_.clear_eof();
  bytes_.seek(pos);
}

void load_name_slow(const LoadFile& f, uint32_t offset) { load_name_to(f, offset, f.in.name_); }

size_t load_name_to(const LoadFile& f, uint32_t offset, char* dst) {
  LoadReader& r = f.in;
  r.bytes_to(offset);
  size_t len;
  const uint64_t pos = name_from(r.bytes_, offset, dst, len);
  if (r.bytes_.eof()) {
    r.bytes_pos_ = UINT64_MAX;  // the cursor stopped at the end of the file: the next name seeks afresh
    cut_at(f, offset);
  }
  r.bytes_pos_ = pos;
  return len;
}

void load_read(const LoadFile& f, uint64_t pos, uint8_t* dst, size_t n) {
  const size_t got = load_read_some(f, pos, dst, n);
  if (got != n) cut_at(f, pos + got);
}

size_t load_read_some(const LoadFile& f, uint64_t pos, uint8_t* dst, size_t n) {
  LoadReader& r = f.in;
  r.bytes_to(pos);
  const size_t got = r.bytes_.read(dst, n);
  r.bytes_pos_ = got == n ? pos + n : UINT64_MAX;  // after a short read the next one seeks afresh
  return got;
}

void load_check_end(const LoadFile& f) {
  uint64_t end = f.lay.ranges_at;
  if (f.has_ranges) {
    uint8_t b[kRangeHeader];
    load_read(f, f.lay.ranges_at, b, sizeof b);
    end += kRangeHeader + uint64_t{range_count(b)} * f.lay.range_size();
  }
  uint8_t last;
  if (end > 0) load_read(f, end - 1, &last, 1);
}

// ---- the stretches of a section ----

std::vector<Stretch> load_stretches(const LoadFile& f, size_t i) {
  const LoadSection& s = f.sections[i];
  std::vector<Stretch> out;
  uint64_t offset = s.image_at;
  auto emit = [&](uint64_t address, uint64_t length) {
    out.push_back({address, offset, length});
    offset += length;
  };
  if (!f.has_ranges || (f.holes && s.kind == kKindNoRanges)) {
    if (s.rec.stored != 0) emit(s.rec.start, s.rec.stored);
  } else {
    stretches_of(s.rec.start, s.end(), section_ranges(f, s), s.range_count, f.holes, emit);
  }
  return out;
}

const RangeRec* next_range(const LoadFile& f, size_t& use, size_t i) {
  const uint64_t number = uint64_t{i} + 2;
  while (use < f.ranges.size() && f.ranges[use].section < number) ++use;
  if (use < f.ranges.size() && f.ranges[use].section == number) return &f.ranges[use];
  return nullptr;
}

RangeFault take_stretches(const LoadFile& f, size_t& use, size_t i, std::vector<Stretch>& out) {
  const SectionRec& sec = f.sections[i].rec;
  const uint64_t end = f.sections[i].end();
  const bool holes = f.holes;
  if (holes && sec.stored > sec.size) return RangeFault::sizes;
  uint64_t remaining = holes ? sec.size - sec.stored : sec.stored;  // hole bytes or run bytes still to find
  const bool requested = remaining > 0;
  out.clear();
  auto emit = [&](uint64_t at, uint64_t n) { out.push_back({at, 0, n}); };
  HoleStretches<decltype(emit)> between{sec.start, emit};
  RangeOrder order(sec.start, end);
  // Every record is checked against the section, so the loop always ends:
  // each turn uses up one record.
  while (remaining > 0) {
    const RangeRec* rec = next_range(f, use, i);
    if (!rec) return RangeFault::missing;
    if (!order.take(*rec) || rec->end - rec->start > remaining) return RangeFault::out_of_order;
    if (holes) {
      between.hole(*rec);
    } else if (rec->end > rec->start) {
      emit(rec->start, uint64_t{rec->end} - rec->start);
    }
    ++use;
    remaining -= rec->end - rec->start;
  }
  // More records of this section than its sizes account for.
  while (requested) {
    const RangeRec* rec = next_range(f, use, i);
    if (!rec) break;
    if (rec->end != rec->start) return RangeFault::too_many;
    ++use;
  }
  if (holes) between.end(end);
  return RangeFault::none;
}

}  // namespace aout
