// Intel hex record writer: cuts the stored bytes of the selected sections
// into data records, puts every byte at its true address with extended
// address records where the upper 16 bits change, and closes the file with
// the start address and end-of-file records. The image streams through one
// record's worth of memory.
//
//   :LLAAAATT<data>CC   LL bytes, AAAA address, TT type, CC two's complement of the byte sum
//   00 data   01 end of file   02 extended segment   03 start segment   04 extended linear   05 start linear
#include <algorithm>
#include <array>
#include <cstring>

#include "hexform/hex.h"

using aout::RangeRec;
using aout::SectionRec;

static constexpr uint32_t kMaxRecord = 252;  // data bytes a record may hold

// The two upper-case hex digits of every byte value, so that a byte is one
// table load and one two-byte store.
static constexpr std::array<std::array<char, 2>, 256> kPairs = [] {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> t{};
  for (unsigned v = 0; v < 256; ++v) t[v] = {digits[v >> 4], digits[v & 15]};
  return t;
}();

static inline char* put_byte(char* p, unsigned v, unsigned& sum) {
  std::memcpy(p, kPairs[v].data(), 2);
  sum += v;
  return p + 2;
}

// The host's text line end ("\n", or "\r\n" on Windows).
static inline char* put_line_end(char* p) {
  std::memcpy(p, kTextLineEnd.data(), kTextLineEnd.size());
  return p + kTextLineEnd.size();
}

// Ends a record: the checksum, the line end.
static void put_line(HexRun& r, char* line, char* p, unsigned sum) {
  p = put_byte(p, (0x100 - (sum & 0xFF)) & 0xFF, sum);
  p = put_line_end(p);
  r.w.sink.write(line, static_cast<size_t>(p - line));
  if (r.w.sink.failed()) hex_fatal("error while writing \"%s\".\n", r.opt.out_name.c_str());
}

// Longest line: ':', count, address, type, the data, checksum, line end.
static constexpr size_t kMaxLine = 1 + 2 * (kMaxRecord + 5) + kTextLineEnd.size();

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

void hex_record(HexRun& r, std::string_view text) {
  constexpr size_t kTail = 3 + kTextLineEnd.size();  // ':', checksum, line end
  char line[2 * (kMaxRecord + 5) + kTail];
  unsigned sum = 0;
  char* p = line;
  *p++ = ':';
  for (size_t i = 0; i + 1 < text.size() && p < line + sizeof line - kTail; i += 2)
    p = put_byte(p, static_cast<unsigned>(hex_value(text[i]) << 4 | hex_value(text[i + 1])), sum);
  put_line(r, line, p, sum);
}

void hex_data(HexRun& r, uint32_t count, uint32_t address, const uint8_t* bytes) {
  if (r.opt.zeros && count > 0 && std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; })) return;
  if (count > kMaxRecord) hex_fatal("recordlength to large.\n");
  // Formatted straight into the output buffer: data records are nearly all
  // of the output.
  char* const line = reinterpret_cast<char*>(r.w.sink.room(kMaxLine));
  unsigned sum = 0;
  char* p = line;
  *p++ = ':';
  p = put_byte(p, count, sum);
  p = put_byte(p, address >> 8 & 0xFF, sum);
  p = put_byte(p, address & 0xFF, sum);
  p = put_byte(p, 0, sum);
  for (uint32_t i = 0; i < count; ++i) p = put_byte(p, bytes[i], sum);
  p = put_byte(p, (0x100 - (sum & 0xFF)) & 0xFF, sum);
  p = put_line_end(p);
  r.w.sink.commit(static_cast<size_t>(p - line));
  if (r.w.sink.failed()) hex_fatal("error while writing \"%s\".\n", r.opt.out_name.c_str());
}

void hex_extaddr(HexRun& r, uint32_t page) {
  if (r.opt.hex16) {
    hex_record(r, format("02000002%04X", (page & 0xF) << 12));
    r.w.reader_page = page & 0xF;
  } else {
    hex_record(r, format("02000004%04X", page & 0xFFFF));
    r.w.reader_page = page & 0xFFFF;
  }
}

void hex_end(HexRun& r) {
  const HexOpts& o = r.opt;
  if (o.start_given) hex_record(r, format("040000%s%04X%04X", o.hex16 ? "03" : "05", o.start_hi, o.start_lo));
  hex_record(r, "00000001");  // ":00000001FF"
}

// One data record of count bytes read from the image. Records longer than
// any record may be are still read through in pieces: the input must hold
// them, and zero suppression may leave them out.
static void data_part(HexRun& r, uint64_t count, uint32_t address) {
  uint8_t buf[kMaxRecord];
  const uint32_t first = static_cast<uint32_t>(std::min<uint64_t>(count, kMaxRecord));
  if (count <= kMaxRecord) {
    const uint8_t* p = r.in.f.main.take(first);  // formatted from the input buffer when it holds the record
    if (!p && r.in.f.main.read(buf, first) == first) p = buf;
    if (!p) hex_fatal("unexpected end of inputfile while reading contents of section %d.\n", r.w.section);
    hex_data(r, first, address, p);
    return;
  }
  if (r.in.f.main.read(buf, first) != first)
    hex_fatal("unexpected end of inputfile while reading contents of section %d.\n", r.w.section);
  bool zero = std::all_of(buf, buf + first, [](uint8_t b) { return b == 0; });
  for (uint64_t left = count - first; left > 0;) {
    const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(left, kMaxRecord));
    if (r.in.f.main.read(buf, k) != k)
      hex_fatal("unexpected end of inputfile while reading contents of section %d.\n", r.w.section);
    zero = zero && std::all_of(buf, buf + k, [](uint8_t b) { return b == 0; });
    left -= k;
  }
  if (!(r.opt.zeros && zero)) hex_fatal("recordlength to large.\n");
}

// Address units of a byte count: words under word addressing. occupied()
// counts a last odd byte as a whole word.
static uint64_t units(const HexRun& r, uint64_t bytes) { return r.opt.word ? bytes / 2 : bytes; }
static uint64_t occupied(const HexRun& r, uint64_t bytes) { return r.opt.word ? (bytes + 1) / 2 : bytes; }

// Writes n bytes of the image as data records, the first at address unit t.
// Records are cut every record length from the run's first byte; one that
// crosses a 64 K boundary is split there, with an extended address record
// between its parts. A full record that ends exactly at the boundary is also
// followed by one; a short record (the run's last) is not.
static void write_run(HexRun& r, uint64_t t, uint64_t n) {
  HexOut& w = r.w;
  const uint64_t last = t + occupied(r, n) - 1;
  const uint64_t max_page = r.opt.hex16 ? 0xF : 0xFFFF;
  if (last >> 16 > max_page)
    hex_fatal("section %d: address 0x%llX can't be reached with %s address records.\n", w.section,
              static_cast<unsigned long long>(last), r.opt.hex16 ? "segment" : "linear");
  w.page = static_cast<uint32_t>(t >> 16);
  uint32_t addr = static_cast<uint32_t>(t & 0xFFFF);
  if (w.page != 0) w.kind = 32;
  if (w.kind == 32 || w.page != w.reader_page) hex_extaddr(r, w.page);
  const uint64_t len = static_cast<uint64_t>(w.reclen);
  for (uint64_t k = 0; k < n;) {
    const bool full = n - k >= len;
    const uint64_t m = full ? len : n - k;
    if (addr + occupied(r, m) >= 0x10000) {
      const uint64_t first = std::min<uint64_t>(m, r.opt.word ? 2 * (0x10000 - addr) : 0x10000 - addr);
      const uint64_t rest = m - first;
      data_part(r, first, addr);
      ++w.page;
      addr = 0;
      w.kind = 32;
      if (full || rest > 0) hex_extaddr(r, w.page);
      if (rest > 0) {
        data_part(r, rest, 0);
        addr = static_cast<uint32_t>(units(r, rest));
      }
    } else {
      data_part(r, m, addr);
      addr += static_cast<uint32_t>(units(r, m));
    }
    k += m;
  }
}

// A stretch of stored bytes that go to consecutive addresses.
struct Stretch {
  uint64_t start;  // address in the load file
  uint64_t len;    // stored bytes
};

[[noreturn]] static void inconsistent(int j) { hex_fatal("inconsistent range records for section %d\n", j); }

// The runs of section j in stored order. Range records are holes (processor
// 80166: the runs are the stretches between them) or runs themselves; a file
// without range records stores each section as one run. Every range record
// is checked against its section, so no byte lands outside it and the loop
// always ends: each turn uses up one record.
static std::vector<Stretch> find_runs(HexRun& r, int j, const SectionRec& sec) {
  if (!r.in.f.has_ranges) return {{sec.start, sec.stored}};
  std::vector<RangeRec> taken;
  uint64_t pos = sec.start;
  const uint64_t end = uint64_t{sec.start} + sec.size;
  const bool holes = r.in.f.holes;
  if (holes && sec.stored > sec.size) inconsistent(j);
  uint64_t remaining = holes ? sec.size - sec.stored : sec.stored;  // hole bytes or run bytes still to find
  const bool requested = remaining > 0;
  while (remaining > 0) {
    const RangeRec* rec = hd_nextrange(r, j);
    if (rec->start < pos || rec->end < rec->start || rec->end > end || rec->end - rec->start > remaining)
      inconsistent(j);
    taken.push_back(*rec);
    remaining -= rec->end - rec->start;
    pos = rec->end;
  }
  // More records of this section than its sizes account for.
  while (requested) {
    const RangeRec* rec = hd_peekrange(r, j);
    if (!rec) break;
    if (rec->end != rec->start) inconsistent(j);
    hd_nextrange(r, j);
  }
  std::vector<Stretch> runs;
  if (holes) {
    aout::stretches_between(sec.start, end, taken.data(), taken.size(),
                            [&](uint64_t at, uint64_t n) { runs.push_back({at, n}); });
  } else {
    for (const RangeRec& rec : taken)
      if (rec.end > rec.start) runs.push_back({rec.start, uint64_t{rec.end} - rec.start});
  }
  return runs;
}

// The address of a section: with segmented addresses (flag bit 3) the upper
// 16 bits are a paragraph number, unless -w or -O keeps addresses as they are.
static uint64_t section_address(const HexRun& r, uint32_t a) {
  if ((r.in.f.h.flags & aout::kFlagSegmented) && !r.opt.noseg) return uint64_t{a >> 16} * 16 + (a & 0xFFFF);
  return a;
}

void hex_convert(HexRun& r, uint32_t section_count) {
  HexOut& w = r.w;
  HexOpts& o = r.opt;
  w.kind = o.kind;
  w.list_pos = 0;
  w.page = 0;
  w.reader_page = 0;
  w.segment_written = false;
  w.reclen = o.reclen;
  if (o.word && w.reclen % 2 != 0) ++w.reclen;  // records of whole words
  for (uint32_t jj = 0; jj < section_count; ++jj) {
    const int j = static_cast<int>(jj);
    const SectionRec& sec = r.in.f.sections[jj].rec;
    w.section = j;
    if (o.slist_given) {
      if (w.list_pos >= o.sections.size() || o.sections[w.list_pos] != j) {
        if (!hd_skip(r, sec.stored)) hex_fatal("skipping section %d: unexpected end of inputfile.\n", j);
        continue;
      }
      ++w.list_pos;
    }
    const uint64_t base = section_address(r, sec.start);
    if (o.hex16 && !w.segment_written) {
      hex_extaddr(r, static_cast<uint32_t>(base >> 16));
      w.segment_written = true;
    }
    if (sec.stored == 0) continue;
    if (o.egiven && o.ecount == 0 && !o.ppending) hex_fatal("-e option must be used in combination with -p opion!\n");
    uint64_t skip = 0;
    bool partial = false;
    if (o.ppending) {
      if (o.poffset > sec.stored) hex_fatal("-p flag: offset is too big for section %d \n", j);
      skip = o.poffset;
      partial = true;
      o.ppending = false;
    }
    const std::vector<Stretch> runs = find_runs(r, j, sec);
    if (partial && o.word) {
      // Whole words: an odd offset in its run starts one byte earlier.
      uint64_t b = 0;
      for (const Stretch& run : runs) {
        if (skip < b + run.len) {
          skip -= (skip - b) % 2;
          break;
        }
        b += run.len;
      }
    }
    if (skip > 0 && !hd_skip(r, skip)) hex_fatal("-p flag: unexpected end of inputfile.\n");
    uint64_t todo = sec.stored - skip;
    if (todo == 0) continue;
    bool last = false;
    if (o.egiven) {  // counts bytes of this section only; no later section is converted
      todo = std::min<uint64_t>(todo, o.ecount);
      o.ecount -= static_cast<uint32_t>(todo);
      last = true;
    }
    const uint64_t to = skip + todo;
    uint64_t b = 0;  // offset of the run in the section's stored bytes
    for (const Stretch& run : runs) {
      const uint64_t lo = std::max(b, skip), hi = std::min(b + run.len, to);
      if (lo < hi) write_run(r, base + (run.start - sec.start) + o.offset + units(r, lo - b), hi - lo);
      b += run.len;
      if (b >= to) break;
    }
    if (last) break;
  }
}
