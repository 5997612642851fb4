// The module parts around the debug information. The header, environment
// and section parts are written twice, the second time in place with the
// final values, so every field that can change has a fixed width.
#include "ieee/parts.h"

#include "ieee/ieee_codes.h"
#include "ieee/module.h"
#include "support/fatal.h"
#include "common/msg.h"

using aout::SectionRec;
using aout::SymRec;

void part_header(Module& r) {
  out_record(r.out, "bss", {kMB, r.tgt.name ? r.tgt.name : "", r.module_name});
  out_record(r.out, "biic", {kAD, r.tgt.bits_per_mau, r.tgt.maus_per_address, r.tgt.order});
  for (int n = 0; n < kIeeePartCount; ++n) {
    const bool empty = n + 1 < kIeeePartCount && r.part[n] == r.part[n + 1];
    out_record(r.out, "bbbL", {kAS, kLetterW, n, empty && kIeeeParts[n].empty_is_zero ? 0 : r.part[n]});
  }
}

void part_begin(Module& r, IeeePart p) { r.part[ieee_part_number(p)] = out_tell(r.out); }

void part_adext(Module& r) {
  part_begin(r, IeeePart::AdExtension);
  uint32_t k = ++r.name_count;
  out_record(r.out, "bis", {kNN, k, ""});
  out_record(r.out, "bbiiii", {kAT, kLetterN, k, 0, kAttrFormatType, 1});
  out_record(r.out, "bbiiii", {kAT, kLetterN, k, 0, kAttrCaseSensitivity, 2});
}

void part_env(Module& r) {
  part_begin(r, IeeePart::Environment);
  if (r.env_name == 0) r.env_name = ++r.name_count;
  uint32_t m = r.env_name;
  out_record(r.out, "bis", {kNN, m, ""});
  out_record(r.out, "bbiiii", {kAT, kLetterN, m, 0, kAttrHost, r.tgt.atn53});
  out_record(r.out, "bbiiiLii", {kAT, kLetterN, m, 0, kAttrTool, r.tgt.tool_number, r.tgt.version, r.tgt.revision});
}

static char type_letter(Module& r, uint32_t section, const SectionRec& s, const char* name) {
  if (!r.sec.types_known) return 'P';
  switch (sec_type(r.sec, section)) {
    case 1: return 'P';
    case 2: return s.stored != 0 ? 'R' : 'D';
    case 3: return 'D';
    default: msg_warning(r, "Section type of %s could not be determined, so CODE is selected\n", name); return 'P';
  }
}

void part_sections(Module& r, bool first) {
  part_begin(r, IeeePart::Sections);
  uint32_t n = 1, sn = 2;
  for (const aout::LoadSection& sec : r.hd.sections) {
    const SectionRec& s = sec.rec;
    const char* name = sec.name.c_str();
    if (sec.kind != aout::kKindNoRanges) {
      uint64_t holes = 0;
      part_holes(r.hd, sec, [&](uint32_t h, uint32_t e, uint64_t) { holes += e - h; });
      if (uint64_t{s.size} - s.stored != holes || s.stored > s.size)
        msg_fatal("Missing range record(s) for section: %s", name);
    }
    if (uint64_t{s.start} + s.size > kMaxModuleOffset + 1)  // its last bytes would have no address
      msg_fatal("Section %s: reaches beyond address 0xFFFFFFFF, the limit of 32-bit addresses", name);
    char letter = type_letter(r, sn, s, name);
    out_record(r.out, "bicccs", {kST, n, 'A', 'S', letter, name});
    out_record(r.out, "bii", {kSA, n, tgt_maus(r.tgt, static_cast<int32_t>(s.align))});
    out_record(r.out, "bbil", {kAS, kLetterS, n, tgt_maus(r.tgt, static_cast<int32_t>(s.size))});
    out_record(r.out, "bbil", {kAS, kLetterL, n, tgt_maus(r.tgt, static_cast<int32_t>(s.start))});
    if (first) sec_new(r.sec, sn, static_cast<int32_t>(n), s.start);
    ++n;
    ++sn;
  }
}

void part_holes_refused(const aout::LoadSection& sec) {
  msg_fatal("Section %s: range records out of order or outside the section", sec.name.c_str());
}

void gen_public(Module& r, const SymRec& s) {
  uint32_t k = ++r.name_count;
  out_record(r.out, "bis", {kNI, k, aout::load_name(r.hd, s.name)});
  if (s.section >= 2 && sec_type(r.sec, s.section) == 1)
    out_record(r.out, "bbiiii", {kAT, kLetterI, k, 15, kAttrAssembler, 1});  // type: instruction address
  else
    out_record(r.out, "bbiii", {kAT, kLetterI, k, 0, kAttrAssembler});
  out_record(r.out, "bbil", {kAS, kLetterI, k, tgt_maus(r.tgt, static_cast<int32_t>(s.value))});
}

void part_externals(Module& r) {
  part_begin(r, IeeePart::Externals);
  SymRec s;
  for (int64_t i = 0; aout::load_symbol(r.hd, i, s); ++i) {
    switch (s.high_byte()) {
      case aout::kClassPlain:
        if (aout::is_public(s, r.tgt.flag10)) gen_public(r, s);
        break;
      case aout::kClassSecType:
        r.sec.types_known = true;
        sec_setsectype(r, s);
        break;
      case aout::kClassSecBlock: sec_settype(r, s); break;
      case aout::kClassSecEnd: sec_setmvalue(r, s); break;
      default: break;
    }
  }
}

// The data part is written, or only measured (bytes != null): the same walk
// counts the bytes that writing would produce, so the module's size is known
// before its gigabytes are written.
struct DataPass {
  Module& r;
  uint64_t* bytes;
};

// Places the load address: SB and ASP.
static void load_address(DataPass& d, uint32_t section, uint32_t addr) {
  Module& r = d.r;
  int index = sec_index(r.sec, section, addr);
  uint32_t maus = static_cast<uint32_t>(tgt_maus(r.tgt, static_cast<int32_t>(addr)));
  if (d.bytes) {
    *d.bytes += 3 + 2 * out_numsize(static_cast<uint32_t>(index)) + out_numsize(maus);
    return;
  }
  out_record(r.out, "bi", {kSB, index});
  out_record(r.out, "bbil", {kAS, kLetterP, index, maus});
}

// Copies count image bytes from file offset at in LD records of at most 127
// bytes ("bd": the record type, the count, the bytes). The image is the bulk
// of most modules, so each record is assembled in the output buffer and its
// bytes are read straight into it; a failed read leaves the record unwritten.
static void contents(DataPass& d, uint64_t at, uint64_t count) {
  constexpr uint32_t kMaxLoad = 127;
  if (d.bytes) {
    *d.bytes += count + 2 * ((count + kMaxLoad - 1) / kMaxLoad);
    return;
  }
  Module& r = d.r;
  while (count > 0) {
    const uint32_t k = count < kMaxLoad ? static_cast<uint32_t>(count) : kMaxLoad;
    uint8_t* ld = r.out.sink.room(k + 2);
    ld[0] = kLD;
    ld[1] = static_cast<uint8_t>(k);
    aout::load_read(r.hd, at, ld + 2, k);
    r.out.sink.commit(k + 2);
    at += k;
    count -= k;
  }
}

// Each stretch of stored bytes is placed by SB and ASP and copied; the
// stretches must hold the section's stored bytes exactly.
static void data_pass(DataPass& d) {
  Module& r = d.r;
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

uint64_t part_data_size(Module& r) {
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

void part_checksize(Module& r, uint64_t data_at) {
  const uint32_t start = static_cast<uint32_t>(tgt_maus(r.tgt, static_cast<int32_t>(r.opt.start_address)));
  const uint64_t module_end = data_at + r.data_size + 4 + out_numsize(start);  // where ME goes
  if (module_end > kMaxModuleOffset) out_toolarge();
}

void part_data(Module& r) {
  part_begin(r, IeeePart::Data);
  part_checksize(r, r.part[ieee_part_number(IeeePart::Data)]);
  DataPass d{r, nullptr};
  data_pass(d);
}

void part_trailer(Module& r) {
  part_begin(r, IeeePart::Trailer);
  out_record(r.out, "bbblb",
             {kAS, kLetterG, kOpenParen, tgt_maus(r.tgt, static_cast<int32_t>(r.opt.start_address)), kCloseParen});
  part_begin(r, IeeePart::ModuleEnd);
  out_record(r.out, "b", {kME});
}
