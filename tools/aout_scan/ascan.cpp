// The a.out load-file scan: reads the blocks in file order as far as the
// file holds them, checks the invariants of the format, and prints the dump.
#include "tools/aout_scan/ascan.h"

#include <algorithm>
#include <new>
#include <ostream>

#include "aout/processors.h"
#include "support/format.h"
#include "tools/aout_scan/aclass.h"
#include "tools/dump_text/dtext.h"

using ull = unsigned long long;
using aout::get_u16le;

// Checks may run in any order, since the lowest offset wins. On equal offsets the comparison is
// strict, so the fault reported first stays.
static void fault(AoutScan& s, uint64_t at, std::string text) {
  if (!s.fault || at < s.fault->at) s.fault = AoutFault{at, std::move(text)};
}

// Damage counts as a fault too, but s.damage also steers the scan: scan() and check_sections()
// test it before they go on to later blocks. The text is copied into s.damage before it is moved
// into fault(), which must stay the last use.
static void damage(AoutScan& s, uint64_t at, std::string text) {
  if (!s.damage || at < s.damage->at) s.damage = AoutFault{at, text};
  fault(s, at, std::move(text));
}

static const char* processor_name(uint8_t code) { return aout::processor_row(code).name; }

// How many records of a block of count records of size bytes from at the file holds.
static uint64_t records_held(const AoutScan& s, uint64_t at, uint64_t count, uint32_t size) {
  // Without this return, s.size - at would wrap for a block that starts past the end. The division
  // drops a record that is only partly there.
  if (at >= s.size) return 0;
  return std::min<uint64_t>(count, (s.size - at) / size);
}

// Damage is placed at the first record that is not whole: for 5 records of 10 bytes from offset
// 100 in a 125-byte file, held is 2 and cut is 120. A block of count 0 passes wherever it would
// start, as 0 records are held and 0 are wanted.
static bool block_held(AoutScan& s, uint64_t at, uint64_t count, uint32_t size, const char* what) {
  uint64_t held = records_held(s, at, count, size);
  if (held == count) return true;
  uint64_t cut = at + held * size;
  damage(s, cut,
         format("%s %llu of %llu (%s) runs past the end of the file (0x%llX bytes)", what, (ull)held, (ull)count,
                dtext_range(cut, cut + size).c_str(), (ull)s.size));
  return false;
}

// For a block without records. It may end exactly at the end of the file. Unlike block_held(), it
// reports the start of the block, drawn back to the file size when the block would begin beyond
// it.
static bool bytes_held(AoutScan& s, uint64_t at, uint64_t n, const char* what) {
  if (at + n <= s.size) return true;
  damage(s, std::min(at, s.size),
         format("the %s (0x%llX bytes from 0x%llX) runs past the end of the file (0x%llX bytes)", what, (ull)n, (ull)at,
                (ull)s.size));
  return false;
}

// The whole NUL-terminated name at offset off; false when the file ends
// before its NUL.
static bool read_name(const aout::LoadFile& f, uint64_t off, std::string& name) {
  static constexpr size_t kMaxName = 64 * 1024;  // longer names are taken as damage
  name.clear();
  // Offset 0 stands for no name, which is a success with an empty string.
  if (off == 0) return true;
  uint8_t buf[256];
  while (name.size() < kMaxName) {
    // Each round continues behind the characters gathered so far. With full reads, a 300-character
    // name takes 256 bytes first, then 44 characters and the NUL from off + 256.
    size_t n = aout::load_read_some(f, off + name.size(), buf, sizeof buf);
    if (n == 0) return false;
    // When the bytes read hold no NUL, find returns their end, so all of them are appended and the
    // loop goes on. On a false return, name therefore keeps the part that was read, and
    // read_symbols() still prints it.
    const uint8_t* nul = std::find(buf, buf + n, 0);
    name.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(nul - buf));
    if (nul != buf + n) return true;
  }
  return false;
}

// The one source of the wording for ascan_magic() and read_header(); ascan_stream_bound() uses
// only whether there is a fault.
static std::optional<AoutFault> magic_fault(uint16_t magic) {
  if (aout::magic_known(magic)) return std::nullopt;
  return AoutFault{0, format("magic word 0x%04X is not an a.out load file's", magic)};
}

std::optional<AoutFault> ascan_magic(const SeekableInput& src) {
  uint8_t b[2];
  if (src.read_at(0, b, sizeof b) != sizeof b) return std::nullopt;
  return magic_fault(aout::get_u16le(b));
}

// The answer stays UINT64_MAX until the prefix holds the magic word, the whole header and, where
// the shape has a range part, the range header too. From then on it is computed from these fields
// alone.
uint64_t ascan_stream_bound(const SeekableInput& prefix) {
  uint8_t b[aout::kHeaderWide] = {};
  const size_t n = prefix.read_at(0, b, sizeof b);
  if (n < 2) return UINT64_MAX;
  if (magic_fault(get_u16le(b))) return 2;  // the magic word names the fault
  // The order of the tests matters: the narrow header's bytes must be there before decoding them
  // can tell which header size applies. The zeroed buffer keeps bytes not yet copied defined.
  if (n < aout::kHeaderNarrow || n < aout::header_size_of(aout::decode_header(b))) return UINT64_MAX;
  const aout::Shape sh = aout::shape_of(b);
  uint64_t end = sh.lay.ranges_at;  // the end of the names
  if (sh.has_ranges) {
    uint8_t r[aout::kRangeHeader];
    if (prefix.read_at(end, r, sizeof r) != sizeof r) return UINT64_MAX;
    // The count is widened first, so that the product is formed in 64 bits.
    end += aout::kRangeHeader + uint64_t{aout::range_count(r)} * sh.lay.range_size();
  }
  return end + 1;  // and one byte that shows whether more follows
}

// False only when the header is cut short, which ends the scan. An unknown magic word is recorded
// as a fault, and the scan goes on with the shape the model chose.
static bool read_header(AoutScan& s, std::ostream* dump) {
  const aout::LoadFile& f = s.f;
  if (f.fault && f.fault.part == aout::LoadPart::header && f.fault.kind != aout::LoadFaultKind::bad_magic) {
    uint8_t b[aout::kHeaderWide] = {};
    // Reads the header bytes again to learn how many there are, which is also the offset of the
    // damage, and to decode which header size the message should give.
    const size_t n = aout::load_read_some(f, 0, b, sizeof b);
    damage(s, n,
           format("the file (0x%zX bytes) ends inside the %u-byte header", n,
                  aout::header_size_of(aout::decode_header(b))));
    return false;
  }
  const aout::Header& h = f.h;
  if (auto m = magic_fault(h.magic)) fault(s, m->at, m->text);
  if (dump) {
    *dump << format("%08X  header   magic 0x%04X, version %u, processor %u (%s), flags 0x%04X (order %c), %s layout\n",
                    0, h.magic, h.version, h.processor, processor_name(h.processor), h.flags, (h.flags & 3) ? 'M' : 'L',
                    f.wide ? "wide" : "narrow")
          << format(
                 "          %u sections, %u skipped records, %u symbols, image 0x%X bytes, name area 0x%X bytes, "
                 "%s\n",
                 f.lay.sections, f.lay.skipped, f.lay.symbols, h.image_size, h.names_size,
                 f.has_ranges ? (f.holes ? "range records are holes" : "range records are runs") : "no range part");
  }
  return true;
}

// The section records the file holds (the model stops where the file does),
// and the whole name from each one's own record where the file holds it.
static void read_sections(AoutScan& s) {
  const aout::LoadFile& f = s.f;
  block_held(s, f.header_size, f.lay.sections, aout::kSectionSize, "section record");
  // The tables are sized by the section records held, not by the header's count. Section numbers
  // start at 2, so section k has index k - 2, and an index taken from a record must be checked
  // against this size first.
  const size_t n = f.sections.size();
  s.section_names.assign(n, "");
  s.type_desc.assign(n, -1);
  s.type_kind.assign(n, -1);
  s.holes_total.assign(n, 0);
  for (uint64_t i = 0; i < n; ++i) {
    std::string name;
    // A name that cannot be read whole leaves "" here and raises no fault.
    if (f.sections[i].own && read_name(f, f.sections[i].name_offset, name)) s.section_names[i] = std::move(name);
  }
}

// The range records the file holds, in file order (each section's share is
// the model's when the part is whole).
static void read_ranges(AoutScan& s) {
  const aout::LoadFile& f = s.f;
  // Both ways out leave range_header at zero. Once bytes_held() has passed, the read below needs
  // no check of its length.
  if (!f.has_ranges || !bytes_held(s, f.lay.ranges_at, aout::kRangeHeader, "range header")) return;
  uint8_t b[aout::kRangeHeader];
  aout::load_read_some(f, f.lay.ranges_at, b, sizeof b);
  // The third word is the number of range records; the next line and the end-of-file check in
  // scan() rely on it.
  for (int i = 0; i < 4; ++i) s.range_header[i] = get_u16le(b + 2 * i);
  block_held(s, f.lay.ranges_at + aout::kRangeHeader, s.range_header[2], f.lay.range_size(), "range record");
}

// With j equal to the number of records, this gives the end of the range part, which scan() uses.
static uint64_t range_at(const AoutScan& s, size_t j) {
  return s.f.lay.ranges_at + aout::kRangeHeader + j * uint64_t{s.f.lay.range_size()};
}

// Range records: grouped by section in section order, ascending without
// overlap inside their section; none for a section of kind 121.
static void check_ranges(AoutScan& s) {
  s.sum_unknown.assign(s.f.sections.size(), false);
  uint32_t prev_section = 0;
  uint64_t prev_end = 0;
  for (size_t j = 0; j < s.f.ranges.size(); ++j) {
    const aout::RangeRec& r = s.f.ranges[j];
    uint64_t at = range_at(s, j);
    // The test for less than 2 comes first, because the unsigned subtraction would wrap for
    // sections 0 and 1.
    if (r.section < 2 || r.section - 2u >= s.f.sections.size()) {
      fault(s, at, format("range record %zu names section %u, which has no section record", j, r.section));
      s.sum_unknown.assign(s.f.sections.size(), true);  // which section misses it is anyone's guess
      // Leaves prev_section and prev_end alone, so the next record is compared with the last one
      // that named a held section.
      continue;
    }
    const aout::SectionRec& sec = s.f.sections[r.section - 2].rec;
    // The chain below reports at most one fault for a record, the first that applies.
    bool bad = true;
    if (r.section < prev_section)
      fault(s, at,
            format("range record %zu of section %u comes after the records of section %u", j, r.section, prev_section));
    else if (r.section == prev_section && r.start < prev_end)
      fault(s, at,
            format("range record %zu (%s) goes back or overlaps the one before it", j,
                   dtext_range(r.start, r.end).c_str()));
    else if (r.end < r.start)
      fault(s, at, format("range record %zu ends (0x%X) before it starts (0x%X)", j, r.end, r.start));
    else if (r.start < sec.start || uint64_t{r.end} > uint64_t{sec.start} + sec.size)
      fault(s, at,
            format("range record %zu (%s) lies outside section %u (%s)", j, dtext_range(r.start, r.end).c_str(),
                   r.section, dtext_range(sec.start, uint64_t{sec.start} + sec.size).c_str()));
    else if (s.f.holes && s.f.sections[r.section - 2].kind == aout::kKindNoRanges)
      fault(s, at, format("range record %zu belongs to section %u of kind 121, which has none", j, r.section));
    else
      bad = false;
    // A faulty range record is the fault to name, not the sum it spoils.
    if (bad) s.sum_unknown[r.section - 2] = true;
    // A reversed record adds nothing, as the difference would wrap. A hole from 0x100 to 0x180
    // adds 0x80. Other faulty records still count, but sum_unknown keeps their section's sum from
    // being judged.
    if (r.end >= r.start) s.holes_total[r.section - 2] += r.end - r.start;
    // Moves on even after a faulty record, so one misplaced record does not taint its followers:
    // with sections 2, 5, 3, 4, only the record of section 3 is out of order.
    prev_section = r.section;
    prev_end = r.end;
  }
}

static void check_sections(AoutScan& s) {
  uint64_t stored = 0;
  // How many range records name each section, wherever they stand.
  std::vector<uint64_t> named(s.f.sections.size(), 0);
  for (const aout::RangeRec& r : s.f.ranges)
    if (r.section >= 2 && r.section - 2u < named.size()) ++named[r.section - 2];
  // Starts as false, so a section left early by the continue below stays unknown.
  s.loads_known.assign(s.f.sections.size(), false);
  for (size_t i = 0; i < s.f.sections.size(); ++i) {
    const aout::SectionRec& sec = s.f.sections[i].rec;
    uint64_t at = s.f.header_size + i * uint64_t{aout::kSectionSize};
    stored += sec.stored;
    bool no_ranges = s.f.holes && s.f.sections[i].kind == aout::kKindNoRanges;
    bool known = true;
    // Reports the fault at the section's record and withdraws the claim that its stored stretches
    // are known.
    auto bad = [&](std::string text) {
      fault(s, at, std::move(text));
      known = false;
    };
    if (sec.stored > sec.size && !(no_ranges && sec.stored == 0))
      bad(format("section %zu stores 0x%X bytes, more than its size 0x%X", i + 2, sec.stored, sec.size));
    if (!s.f.has_ranges) {
      s.loads_known[i] = known;
      continue;
    }
    // s.damage must be tested first: when damage came before the range part, check_ranges() did
    // not run and sum_unknown is empty.
    if (s.damage || s.sum_unknown[i]) continue;
    // Records of the section that stand apart from its group are not among
    // those the model reads for it.
    if (named[i] != s.f.sections[i].range_count) known = false;
    // For example, a section of size 0x1000 with holes of 0x200 bytes must store 0xE00.
    if (s.f.holes && !no_ranges && uint64_t{sec.stored} + s.holes_total[i] != sec.size)
      bad(format("section %zu: stored size 0x%X and holes 0x%llX do not add up to its size 0x%X", i + 2, sec.stored,
                 (ull)s.holes_total[i], sec.size));
    if (no_ranges && sec.stored != 0 && sec.stored != sec.size)
      bad(format("section %zu of kind 121 stores 0x%X bytes, neither 0 nor its size 0x%X", i + 2, sec.stored,
                 sec.size));
    // Here holes_total counts the bytes of runs, which must equal the stored size. A sum of 0 is
    // accepted, so a section without run records passes.
    if (!s.f.holes && s.holes_total[i] != 0 && s.holes_total[i] != sec.stored)
      bad(format("section %zu: its runs hold 0x%llX bytes, its stored size is 0x%X", i + 2, (ull)s.holes_total[i],
                 sec.stored));
    s.loads_known[i] = known;
  }
  // The sum is kept in 64 bits, so it cannot wrap around to match the 32-bit field.
  if (stored != s.f.h.image_size)
    fault(s, aout::kOffImage,
          format("image size 0x%X, but the sections store 0x%llX bytes", s.f.h.image_size, (ull)stored));
}

static void print_sections(const AoutScan& s, std::ostream& os) {
  // Holds record indexes rather than copies, since range_at() needs the place in the file. Records
  // that name no held section are left out of the listing.
  std::vector<std::vector<size_t>> by_section(s.f.sections.size());
  for (size_t j = 0; j < s.f.ranges.size(); ++j)
    if (s.f.ranges[j].section >= 2 && s.f.ranges[j].section - 2u < s.f.sections.size())
      by_section[s.f.ranges[j].section - 2].push_back(j);
  for (size_t i = 0; i < s.f.sections.size(); ++i) {
    const aout::SectionRec& sec = s.f.sections[i].rec;
    os << format(
        "%08llX  section  %zu %s: start 0x%08X size 0x%X stored 0x%X align 0x%X kind 0x%02X (third field 0x%X)\n",
        (ull)(s.f.header_size + i * uint64_t{aout::kSectionSize}), i + 2, dtext_quoted(s.section_names[i]).c_str(),
        sec.start, sec.size, sec.stored, sec.align, s.f.sections[i].kind, sec.unused);
    for (size_t j : by_section[i]) {
      const aout::RangeRec& r = s.f.ranges[j];
      // A reversed record is shown without a byte count, which would wrap.
      std::string bytes = r.end >= r.start ? format(" (0x%X bytes)", r.end - r.start) : std::string();
      os << format("%08llX    %s   %s%s\n", (ull)range_at(s, j), s.f.holes ? "hole" : "run ",
                   dtext_range(r.start, r.end, 8).c_str(), bytes.c_str());
    }
  }
}

static void read_symbols(AoutScan& s, std::ostream* dump) {
  uint64_t held = records_held(s, s.f.lay.symbols_at, s.f.lay.symbols, s.f.lay.symbol_size());
  // Records the damage of a cut block, yet the loop still goes through the records that are held.
  block_held(s, s.f.lay.symbols_at, s.f.lay.symbols, s.f.lay.symbol_size(), "symbol record");
  bool debug_ended = false, in_unit = false;
  std::string name;
  for (uint64_t i = 0; i < held; ++i) {
    uint64_t at = s.f.lay.symbol_at(i);
    aout::SymRec r;
    aout::load_symbol(s.f, static_cast<int64_t>(i), r);
    // A missing NUL is a fault but no damage, so the remaining records are still read.
    if (!read_name(s.f, r.name, name))
      fault(s, at,
            format("symbol record %llu: its name at 0x%X has no NUL before the end of the file", (ull)i, r.name));
    // The whole high byte, with bit 15. A high byte of 0x84 is 132 here, so it matches no section
    // class, while kind below is 4 and opens a unit; the dump shows it as 4+128.
    uint8_t cls = r.high_byte();
    if ((cls == aout::kClassSecType || cls == aout::kClassSecBlock || cls == aout::kClassSecEnd) &&
        (r.section < 2 || r.section - 2u >= s.f.lay.sections))
      fault(s, at,
            format("symbol record %llu of class %u names section %u, which has no section record", (ull)i, cls,
                   r.section));
    // Narrower than the test above, which goes by the header's count: the tables only reach as far
    // as the section records held.
    const bool has_section = r.section >= 2 && r.section - 2u < s.f.sections.size();
    if (cls == aout::kClassSecType) {
      s.any_section_type = true;
      // Later records overwrite earlier ones, so the last one for a section counts.
      if (has_section) s.type_kind[r.section - 2] = r.desc >> 8;
    } else if (cls == aout::kClassSecBlock && has_section) {
      s.type_desc[r.section - 2] = r.desc;
    }
    uint8_t kind = r.cls();  // the class that the debug translation reads
    if (kind == 4) {
      // The count starts at 1 for the opening record itself. A unit opened by record 10 and
      // followed by two more has count 3 and is printed as 10..12.
      s.units.push_back(AoutUnit{name, "", i, 1, !debug_ended});
      in_unit = true;
    } else if (kind == 1) {  // ends the unit, and with it the debug records
      debug_ended = true;
      in_unit = false;
    } else if (in_unit) {
      AoutUnit& u = s.units.back();
      // Only the record directly after the opening one can name the source, as count is still 1
      // just then.
      if (kind == 80 && u.count == 1) u.source = name;
      ++u.count;
    }
    if (dump) {
      // Class 0 is judged by the whole high byte, but names are looked up without bit 15.
      const char* role = cls == 0 ? (aout::is_public(r, s.f.h.magic & aout::kMagicFlag10) ? "public symbol" : "symbol")
                                  : aclass_name(kind);
      *dump << format("%08llX  symbol   %5llu class %3u%s %-22s flags 0x%02X desc 0x%04X value 0x%08X section %u %s\n",
                      (ull)at, (ull)i, kind, (cls & 0x80) ? "+128" : "", role, r.type & 0xFF, r.desc, r.value,
                      r.section, dtext_quoted(name).c_str());
    }
  }
  s.symbols_read = held;
}

int ascan_read_errno(const AoutScan& s, const SeekableInput& src) {
  const int err = aout::load_read_errno(s.f);
  return err != 0 ? err : src.read_error();
}

static void scan(AoutScan& s, std::ostream* dump) {
  if (!read_header(s, dump)) return;
  read_sections(s);
  // The blocks after the section records, in file order.
  const aout::Layout& l = s.f.lay;
  bool image_ok = bytes_held(s, l.image_at, s.f.h.image_size, "image");
  uint64_t skipped_at = l.image_at + s.f.h.image_size;
  uint32_t skipped_size = s.f.wide ? aout::kSkippedWide : aout::kSkippedNarrow;
  if (image_ok) block_held(s, skipped_at, l.skipped, skipped_size, "skipped record");
  // The range part lies behind the symbols and names but is read before them, because
  // check_sections() needs its sums.
  if (!s.damage) {
    read_ranges(s);
    check_ranges(s);
  }
  check_sections(s);
  if (dump) {
    print_sections(s, *dump);
    *dump << format("%08llX  image    0x%X bytes\n", (ull)l.image_at, s.f.h.image_size)
          << format("%08llX  skipped  %u records\n", (ull)skipped_at, l.skipped);
  }
  // Damage found in the range part lies beyond the symbols, so they can still be read; damage
  // before them rules that out.
  if (!s.damage || s.damage->at > l.symbols_at) {
    if (dump) *dump << format("%08llX  symbols  %u records\n", (ull)l.symbols_at, l.symbols);
    read_symbols(s, dump);
  }
  if (!s.damage) {
    bytes_held(s, l.names_at, s.f.h.names_size, "name area");
    uint64_t end = l.names_at + s.f.h.names_size;
    // The range part, when there is one, is the last block, so the file must end behind its last
    // record.
    if (s.f.has_ranges && !s.damage) end = range_at(s, s.range_header[2]);
    if (!s.damage && end < s.size)
      fault(s, end,
            format("0x%llX bytes after the %s", (ull)(s.size - end), s.f.has_ranges ? "range part" : "name area"));
  }
  if (dump) {
    *dump << format("%08llX  names    0x%X bytes\n", (ull)l.names_at, s.f.h.names_size);
    if (s.f.has_ranges)
      *dump << format("%08llX  ranges   %u records (header %u %u %u %u)\n", (ull)l.ranges_at, s.range_header[2],
                      s.range_header[0], s.range_header[1], s.range_header[2], s.range_header[3]);
    *dump << format("Debug units: %zu\n", s.units.size());
    for (const AoutUnit& u : s.units)
      *dump << format("  %s: symbol records %llu..%llu, source %s%s\n", dtext_quoted(u.name).c_str(), (ull)u.first,
                      (ull)(u.first + u.count - 1), dtext_quoted(u.source).c_str(),
                      u.read ? "" : " (after the end of the debug records: absform does not read it)");
  }
}

// Expects a fresh AoutScan: units are appended, and an earlier fault or damage would be kept.
void ascan_run(AoutScan& s, const SeekableInput& src, std::ostream* dump) {
  s.size = src.size();
  aout::load_view(s.f, src.file());
  try {
    // A read that fails throws; the scan reads only what the file holds.
    aout::load_decode(s.f, [](const aout::LoadFault&) { return FatalError(1, FatalError::To::err, "read error\n"); });
    // Passes the handler below, which takes only FatalError, and so reaches the caller instead of
    // being recorded as damage.
    if (s.f.fault.kind == aout::LoadFaultKind::no_memory) throw std::bad_alloc();
    scan(s, dump);
  } catch (const FatalError&) {  // only a failed read cuts short what the file holds
    // Placed at the end of the file, so faults and damage already found at lower offsets keep
    // their place.
    damage(s, s.size, "the file could not be read to its end");
  }
}
