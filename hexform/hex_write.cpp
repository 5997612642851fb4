// hexform's selection of what to write: the sections of -s, from the -p
// offset, -e bytes, each section's stored stretches at their true address
// (segmented addresses converted); the writer (Intel hex, made from the
// options in hex_writer) encodes them, called through ImageWriter only.
#include <algorithm>
#include <array>
#include <cstring>

#include "hexform/hd.h"
#include "hexform/hex_write.h"

using aout::SectionRec;

void hex_end(HexRun& r) {
  hex_writer(r).end();  // the start address record of -c, ":00000001FF"
}

ImageWriter<ImageSource>& hex_writer(HexRun& r) {
  HexOut& w = r.w;
  if (!w.writer) {
    const HexOpts& o = r.opt;
    w.faults.r = &r;
    IntelHexOptions h;
    h.record_length = o.reclen;
    h.words = o.word;
    h.segments = o.hex16;
    h.every_stretch = o.kind == 32;
    h.skip_zero_records = o.zeros;
    h.first_address_record = o.hex16;  // one segment record, at the first section converted
    h.start_given = o.start_given;
    h.start_hi = o.start_hi;
    h.start_lo = o.start_lo;
    w.writer = std::make_unique<IntelHexWriter<ImageSource>>(w.sink, h, w.faults);
  }
  return *w.writer;
}

[[noreturn]] static void inconsistent(int j) { hex_fatal("inconsistent range records for section %d\n", j); }

// The runs of section j in stored order, by the model's choice of its range
// records (holes of the 80166, or runs); a file without range records
// stores each section as one run.
static std::vector<aout::Stretch> find_runs(HexRun& r, int j, const SectionRec& sec) {
  const aout::LoadFile& f = r.in.f;
  if (!f.has_ranges) return {{sec.start, 0, sec.stored}};
  if (f.holes && sec.stored > sec.size) inconsistent(j);
  if ((f.holes ? sec.size - sec.stored : sec.stored) > 0) hd_ranges(r);  // records are needed
  std::vector<aout::Stretch> runs;
  switch (aout::take_stretches(f, r.in.use, static_cast<size_t>(j), runs)) {
    case aout::RangeFault::none: break;
    case aout::RangeFault::missing: hex_fatal("missing range record(s)\n");
    default: inconsistent(j);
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
  ImageWriter<ImageSource>& out = hex_writer(r);
  ImageSource src{r};
  w.list_pos = 0;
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
    out.stretch(base, 0, src);  // where a converted section begins, for a writer that marks it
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
    const std::vector<aout::Stretch> runs = find_runs(r, j, sec);
    if (partial && o.word) {
      // Whole words: an odd offset in its run starts one byte earlier.
      uint64_t b = 0;
      for (const aout::Stretch& run : runs) {
        if (skip < b + run.length) {
          skip -= (skip - b) % 2;
          break;
        }
        b += run.length;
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
    for (const aout::Stretch& run : runs) {
      const uint64_t lo = std::max(b, skip), hi = std::min(b + run.length, to);
      if (lo < hi) out.stretch(base + (run.address - sec.start) + o.offset + (o.word ? (lo - b) / 2 : lo - b), hi - lo, src);
      b += run.length;
      if (b >= to) break;
    }
    if (last) break;
  }
}
