// The module parts around the debug information. The header, environment
// and section parts are written twice, the second time in place with the
// final values, so every field that can change has a fixed width.
#include "ieee/parts.h"

#include <cstring>
#include <memory>

#include "ieee/ieee_codes.h"
#include "ieee/out.h"
#include "support/fatal.h"
#include "absform_shared/msg.h"

using aout::SectionRec;
using aout::SymRec;

void part_header(ModuleWriter& w) {
  const TgtState& t = w.tgt;
  out_record(w.out, "bss", {kMB, t.name ? t.name : "", w.module_name});
  out_record(w.out, "biic", {kAD, t.bits_per_mau, t.maus_per_address, t.order});
  for (int n = 0; n < kIeeePartCount; ++n) {
    const bool empty = n + 1 < kIeeePartCount && w.part[n] == w.part[n + 1];
    out_record(w.out, "bbbL", {kAS, kLetterW, n, empty && kIeeeParts[n].empty_is_zero ? 0 : w.part[n]});
  }
}

void part_adext(ModuleWriter& w) {
  w.begin_part(IeeePart::AdExtension);
  uint32_t k = ++w.name_count;
  out_record(w.out, "bis", {kNN, k, ""});
  out_record(w.out, "bbiiii", {kAT, kLetterN, k, 0, kAttrFormatType, 1});
  out_record(w.out, "bbiiii", {kAT, kLetterN, k, 0, kAttrCaseSensitivity, 2});
}

void part_env(ModuleWriter& w) {
  w.begin_part(IeeePart::Environment);
  if (w.env_name == 0) w.env_name = ++w.name_count;
  const uint32_t m = w.env_name;
  const TgtState& t = w.tgt;
  out_record(w.out, "bis", {kNN, m, ""});
  out_record(w.out, "bbiiii", {kAT, kLetterN, m, 0, kAttrHost, t.atn53});
  out_record(w.out, "bbiiiLii", {kAT, kLetterN, m, 0, kAttrTool, t.tool_number, t.version, t.revision});
}

static char type_letter(ModuleWriter& w, uint32_t section, const SectionRec& s, const char* name) {
  if (!w.sec.types_known) return 'P';
  switch (sec_type(w.sec, section)) {
    case 1: return 'P';
    case 2: return s.stored != 0 ? 'R' : 'D';
    case 3: return 'D';
    default: msg_warning(w.msg, "Section type of %s could not be determined, so CODE is selected\n", name); return 'P';
  }
}

void part_sections(ModuleWriter& w, bool first) {
  w.begin_part(IeeePart::Sections);
  uint32_t n = 1, sn = 2;
  for (const aout::LoadSection& sec : w.hd.sections) {
    const SectionRec& s = sec.rec;
    const char* name = sec.name.c_str();
    if (sec.kind != aout::kKindNoRanges) {
      uint64_t holes = 0;
      part_holes(w.hd, sec, [&](uint32_t h, uint32_t e, uint64_t) { holes += e - h; });
      if (uint64_t{s.size} - s.stored != holes || s.stored > s.size)
        msg_fatal("Missing range record(s) for section: %s", name);
    }
    if (uint64_t{s.start} + s.size > kMaxModuleOffset + 1)  // its last bytes would have no address
      msg_fatal("Section %s: reaches beyond address 0xFFFFFFFF, the limit of 32-bit addresses", name);
    char letter = type_letter(w, sn, s, name);
    if (first) sec_new(w.sec, sn, static_cast<int32_t>(n), s.start);
    const uint32_t align = w.maus(s.align), size = w.maus(s.size), start = w.maus(s.start);
    out_record(w.out, "bicccs", {kST, n, 'A', 'S', letter, name});
    out_record(w.out, "bii", {kSA, n, align});
    out_record(w.out, "bbil", {kAS, kLetterS, n, size});
    out_record(w.out, "bbil", {kAS, kLetterL, n, start});
    ++n;
    ++sn;
  }
}

void part_holes_refused(const aout::LoadSection& sec) {
  msg_fatal("Section %s: range records out of order or outside the section", sec.name.c_str());
}

void gen_public(ModuleWriter& w, const SymRec& s, const char* name) {
  const uint32_t k = ++w.name_count;
  const bool code = s.section >= 2 && sec_type(w.sec, s.section) == 1;
  const uint32_t value = w.maus(s.value);
  const size_t length = std::strlen(name);
  // NI, ATI and ASI in one piece: the name, its type and attribute, its value.
  OutRecords r(w.out, 7 + length + 2 + 4 * 5 + 2 + 2 * 5);
  r.byte(kNI).number(k).counted(name, length);
  r.byte(kAT).byte(kLetterI).number(k).number(code ? 15 : 0).number(kAttrAssembler);  // 15: instruction address
  if (code) r.number(1);
  r.byte(kAS).byte(kLetterI).number(k).number(value);
}

namespace {

// A block of symbol records, with the ones that the externals part writes
// or reads the section types of, and the names of the public ones.
struct ExternalsBlock {
  static constexpr size_t kSize = 128;
  SymRec rec[kSize];
  uint8_t pick[kSize];     // the records that count, in order
  uint16_t name_at[kSize]; // where a public record's name lies in names
  char names[kSize * 128];
};

// Writes the picked records [0, n): the public symbols, the section types.
void write_externals(ModuleWriter& w, const ExternalsBlock& b, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const size_t i = b.pick[k];
    const SymRec& s = b.rec[i];
    switch (s.high_byte()) {
      case aout::kClassSecType:
        w.sec.types_known = true;
        sec_setsectype(w.sec, s);
        break;
      case aout::kClassSecBlock: sec_settype(w.msg, w.sec, s); break;
      case aout::kClassSecEnd: sec_setmvalue(w.msg, w.sec, s); break;
      default: gen_public(w, s, b.names + b.name_at[i]); break;  // a public symbol
    }
  }
}

}  // namespace

void part_externals(ModuleWriter& w) {
  w.begin_part(IeeePart::Externals);
  auto b = std::make_unique<ExternalsBlock>();
  int64_t i = 0;
  while (size_t n = aout::load_symbols(w.hd, i, b->rec, ExternalsBlock::kSize)) {
    size_t picked = 0, used = 0;
    for (size_t k = 0; k < n; ++k) {
      const SymRec& s = b->rec[k];
      switch (s.high_byte()) {
        case aout::kClassPlain:
          if (aout::is_public(s, w.tgt.flag10)) break;
          continue;
        case aout::kClassSecType:
        case aout::kClassSecBlock:
        case aout::kClassSecEnd: b->pick[picked++] = static_cast<uint8_t>(k); continue;
        default: continue;
      }
      const char* name;
      try {
        name = aout::load_name(w.hd, s.name);
      } catch (const FatalError&) {
        write_externals(w, *b, picked);  // what comes before the cut name is written first
        throw;
      }
      const size_t len = std::strlen(name) + 1;
      std::memcpy(b->names + used, name, len);
      b->name_at[k] = static_cast<uint16_t>(used);
      used += len;
      b->pick[picked++] = static_cast<uint8_t>(k);
    }
    write_externals(w, *b, picked);
    i += static_cast<int64_t>(n);
  }
}

// The data part is written, or only measured (bytes != null): the same walk
// counts the bytes that writing would produce, so the module's size is known
// before its gigabytes are written.
struct DataPass {
  ModuleWriter& r;
  uint64_t* bytes;
};

// Places the load address: SB and ASP.
static void load_address(DataPass& d, uint32_t section, uint32_t addr) {
  ModuleWriter& r = d.r;
  int index = sec_index(r.sec, section, addr);
  uint32_t maus = r.maus(addr);
  if (d.bytes) {
    *d.bytes += 3 + 2 * out_numsize(static_cast<uint32_t>(index)) + out_numsize(maus);
    return;
  }
  out_record(r.out, "bi", {kSB, index});
  out_record(r.out, "bbil", {kAS, kLetterP, index, maus});
}

constexpr uint32_t kMaxLoad = 127;

// One LD record of k bytes ("bd": the record type, the count, the bytes),
// assembled in the output buffer; fill(p) puts its k bytes at p. Nothing is
// written when fill throws.
static void load_record(ModuleWriter& r, uint32_t k, auto&& fill) {
  uint8_t* ld = r.out.sink.room(k + 2);
  ld[0] = kLD;
  ld[1] = static_cast<uint8_t>(k);
  fill(ld + 2);
  r.out.sink.commit(k + 2);
}

// LD records of count image bytes from file offset at, each read straight
// into the output buffer; a failed read leaves its record unwritten.
static void load_records(ModuleWriter& r, uint64_t at, uint64_t count) {
  while (count > 0) {
    const uint32_t k = count < kMaxLoad ? static_cast<uint32_t>(count) : kMaxLoad;
    load_record(r, k, [&](uint8_t* p) { aout::load_read(r.hd, at, p, k); });
    at += k;
    count -= k;
  }
}

// Copies count image bytes from file offset at in LD records of at most 127
// bytes. The image is the bulk of most modules, so the bytes are read 32
// records at a time and each record is assembled in the output buffer from
// them (4,064 bytes: glibc copies a larger block out of the read buffer with
// a string-move instruction, which callgrind counts byte by byte). A block
// that the file gives short is written record by record as above, so a cut
// file or a failed read leaves the same records and the same fault as
// reading each record on its own.
static void contents(DataPass& d, uint64_t at, uint64_t count) {
  if (d.bytes) {
    *d.bytes += count + 2 * ((count + kMaxLoad - 1) / kMaxLoad);
    return;
  }
  ModuleWriter& r = d.r;
  constexpr size_t kBlock = size_t{kMaxLoad} * 32;
  uint8_t block[kBlock];
  while (count > 0) {
    const size_t n = count < kBlock ? static_cast<size_t>(count) : kBlock;
    if (aout::load_read_some(r.hd, at, block, n) != n) return load_records(r, at, count);
    size_t done = 0;
    for (; n - done >= kMaxLoad; done += kMaxLoad)  // whole records: a copy of a fixed size
      load_record(r, kMaxLoad, [&](uint8_t* p) { std::memcpy(p, block + done, kMaxLoad); });
    if (const uint32_t k = static_cast<uint32_t>(n - done))  // the stretch's last, shorter record
      load_record(r, k, [&](uint8_t* p) { std::memcpy(p, block + done, k); });
    at += n;
    count -= n;
  }
}

// Each stretch of stored bytes is placed by SB and ASP and copied; the
// stretches must hold the section's stored bytes exactly.
static void data_pass(DataPass& d) {
  ModuleWriter& r = d.r;
  uint32_t sn = 2;
  for (size_t i = 0; i < r.hd.sections.size(); ++i, ++sn) {
    const aout::LoadSection& sec = r.hd.sections[i];
    const SectionRec& s = sec.rec;
    const char* name = sec.name.c_str();
    if (sec.kind == aout::kKindNoRanges && s.stored != 0 && s.stored != s.size)
      msg_fatal("Section %s: stored size does not match its size", name);
    if (sec.image_at - r.hd.lay.image_at + s.stored > r.hd.h.image_size)
      msg_fatal("Section %s: contents reach beyond the image", name);
    if (sec.kind != aout::kKindNoRanges) part_holes(r.hd, sec, [](uint32_t, uint32_t, uint64_t) {});
    uint64_t left = s.stored;
    for (const aout::Stretch& st : aout::load_stretches(r.hd, i)) {
      if (st.length > left) msg_fatal("Section %s: size mismatch after range records", name);
      load_address(d, sn, static_cast<uint32_t>(st.address));
      contents(d, st.file_offset, st.length);
      left -= st.length;
    }
    if (left != 0) msg_fatal("Section %s: size mismatch after range records", name);
  }
}

uint64_t part_data_size(ModuleWriter& r) {
  uint64_t bytes = 0;
  DataPass d{r, &bytes};
  try {
    data_pass(d);
  } catch (const FatalError&) {
    // A broken section: the data part reports it where it always has, after
    // the parts before it. What was counted up to it is still a lower bound.
  }
  return bytes;
}

void part_checksize(ModuleWriter& r, uint32_t start_address, uint64_t data_at) {
  const uint32_t start = r.maus(start_address);
  const uint64_t module_end = data_at + r.data_size + 4 + out_numsize(start);  // where ME goes
  if (module_end > kMaxModuleOffset) out_toolarge();
}

void part_data(ModuleWriter& r, uint32_t start_address) {
  r.begin_part(IeeePart::Data);
  part_checksize(r, start_address, r.part[ieee_part_number(IeeePart::Data)]);
  DataPass d{r, nullptr};
  data_pass(d);
}

void part_trailer(ModuleWriter& w, uint32_t start_address) {
  const uint32_t start = w.maus(start_address);
  w.begin_part(IeeePart::Trailer);
  out_record(w.out, "bbblb", {kAS, kLetterG, kOpenParen, start, kCloseParen});
  w.begin_part(IeeePart::ModuleEnd);
  out_record(w.out, "b", {kME});
}
