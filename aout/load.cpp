// The load-file model: decoding of the shape, the sections and the range
// part, and the positioned reads of symbols, names and image bytes.
#include "aout/load.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace aout {

int load_read_errno(const LoadFile& f) {
  int err = f.read_errno;
  for (const InStream* s : {&f.main, &f.sym, &f.bytes})
    if (err == 0 && s->io_error()) err = s->error_code();
  return err;
}

void load_cut(const LoadFile& f) {
  const int err = load_read_errno(f);
  if (err == 0) throw f.cut;
  throw FatalError(f.cut.exit_code(), f.cut.to(), f.read_error_before + std::strerror(err) + f.read_error_after);
}

static void attach(LoadFile& f) {
  for (InStream* s : {&f.main, &f.sym, &f.bytes}) s->attach(&f.file);
}

bool load_open(LoadFile& f, const std::string& path) {
  if (!f.file.open(path)) return false;
  attach(f);
  return true;
}

void load_adopt(LoadFile& f, int fd) {
  f.file.adopt(fd);
  attach(f);
}

void load_open_memory(LoadFile& f, std::string_view bytes) {
  f.file.open_memory(bytes);
  attach(f);
}

void load_view(LoadFile& f, const InFile& file) {
  f.file.view(file);
  attach(f);
}

bool load_header(LoadFile& f) {
  uint8_t b[kHeaderWide];
  if (f.main.read(b, kHeaderNarrow) != kHeaderNarrow) return false;
  if (header_size_of(decode_header(b)) == kHeaderWide && f.main.read(b + kOffCountExt, 2) != 2) return false;
  static_cast<Shape&>(f) = shape_of(b);
  return true;
}

bool load_sections(LoadFile& f) {
  f.sections.clear();
  f.sections.reserve(f.lay.sections);
  uint64_t image_at = f.lay.image_at;
  for (uint32_t i = 0; i < f.lay.sections; ++i) {
    uint8_t b[kSectionSize];
    if (f.main.read(b, sizeof b) != sizeof b) return false;
    LoadSection s;
    s.rec = decode_section(b);
    s.image_at = image_at;
    image_at += s.rec.stored;
    f.sections.push_back(std::move(s));
  }
  return true;
}

void load_section_names(LoadFile& f) {
  for (size_t i = 0; i < f.sections.size(); ++i) {
    LoadSection& s = f.sections[i];
    SymRec own;
    const int64_t index = int64_t{f.lay.symbols} - f.lay.sections + static_cast<int64_t>(i);
    s.own = load_symbol(f, index, own);
    if (s.own) {
      s.name = load_name(f, own.name);
      s.kind = static_cast<uint8_t>(own.desc >> 8);
    } else {
      char fallback[32];
      std::snprintf(fallback, sizeof fallback, "sect_%zu", i);
      s.name = fallback;
    }
  }
}

bool load_ranges(LoadFile& f, InStream& in) {
  uint8_t b[kRangeWide];
  if (in.read(b, kRangeHeader) != kRangeHeader) return false;
  const uint16_t count = range_count(b);
  const uint32_t size = f.lay.range_size();
  f.ranges.clear();
  f.ranges.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = in.take(size);
    if (!p) {
      if (in.read(b, size) != size) return false;
      p = b;
    }
    f.ranges.push_back(decode_range(p, f.wide));
  }
  // Each section takes the records under its number that follow each other
  // from where the section before it stopped.
  uint32_t j = 0;
  for (size_t i = 0; i < f.sections.size(); ++i) {
    LoadSection& s = f.sections[i];
    s.first_range = j;
    if (!(f.holes && s.kind == kKindNoRanges))
      while (j < count && f.ranges[j].section == i + 2) ++j;
    s.range_count = j - s.first_range;
  }
  f.ranges_read = true;
  return true;
}

bool load_ranges(LoadFile& f) {
  InStream in;
  in.attach(&f.file);
  in.seek(f.lay.ranges_at);
  if (load_ranges(f, in)) return true;
  if (in.io_error()) f.read_errno = in.error_code();
  return false;
}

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
  } else if (f.holes) {
    stretches_between(s.rec.start, s.end(), section_ranges(f, s), s.range_count, emit);
  } else {
    for (uint32_t k = 0; k < s.range_count; ++k) {
      const RangeRec& r = section_ranges(f, s)[k];
      if (r.end > r.start) emit(r.start, uint64_t{r.end} - r.start);
    }
  }
  return out;
}

void load_symbol_slow(LoadFile& f, SymRec& s) {
  uint8_t b[kSymbolWide];
  if (f.sym.read(b, f.lay.symbol_size()) != f.lay.symbol_size()) load_cut(f);
  s = decode_symbol(b, f.wide);
}

size_t load_symbols(LoadFile& f, int64_t i, SymRec* out, size_t n) {
  if (i < 0 || i >= f.lay.symbols) return 0;
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), f.lay.symbols - i));
  if (i != f.next_symbol) {
    f.sym.clear_eof();
    f.sym.seek(f.lay.symbol_at(static_cast<uint64_t>(i)));
  }
  const uint32_t size = f.lay.symbol_size();
  const bool wide = f.wide;
  size_t k = 0;
  while (k < n) {
    if (const uint8_t* p = f.sym.take(size)) {  // the whole record is buffered: decoded in place
      out[k++] = decode_symbol(p, wide);
    } else if (k == 0) {  // the record through a read that refills the buffer (or throws)
      load_symbol_slow(f, out[k++]);
    } else {
      break;  // the records so far first: a read that fails comes with the next call
    }
  }
  f.next_symbol = i + static_cast<int64_t>(k);
  return k;
}

static void bytes_to(LoadFile& f, uint64_t pos) {
  if (pos == f.bytes_pos) return;
  f.bytes.clear_eof();
  f.bytes.seek(pos);
}

const char* load_name(LoadFile& f, uint32_t offset) {
  if (offset == 0) return "";
  bytes_to(f, offset);
  size_t n = 0;
  int c = 0;
  while (n < 127 && (c = f.bytes.get()) > 0) f.name[n++] = static_cast<char>(c);
  f.name[n] = '\0';
  uint64_t pos = uint64_t{offset} + n + (c == 0 ? 1 : 0);
  if (n == 127) {  // keep the first 127 characters, step over the rest
    while ((c = f.bytes.get()) > 0) ++pos;
    if (c == 0) ++pos;
  }
  if (f.bytes.eof()) load_cut(f);
  f.bytes_pos = pos;
  return f.name;
}

void load_read(LoadFile& f, uint64_t pos, uint8_t* dst, size_t n) {
  if (load_read_some(f, pos, dst, n) != n) load_cut(f);
}

size_t load_read_some(LoadFile& f, uint64_t pos, uint8_t* dst, size_t n) {
  bytes_to(f, pos);
  const size_t got = f.bytes.read(dst, n);
  f.bytes_pos = got == n ? pos + n : UINT64_MAX;  // after a short read the next one seeks afresh
  return got;
}

void load_check_end(LoadFile& f) {
  uint64_t end = f.lay.ranges_at;
  if (f.has_ranges) {
    uint8_t b[kRangeHeader];
    load_read(f, f.lay.ranges_at, b, sizeof b);
    end += kRangeHeader + uint64_t{range_count(b)} * f.lay.range_size();
  }
  uint8_t last;
  if (end > 0) load_read(f, end - 1, &last, 1);
}

}  // namespace aout
