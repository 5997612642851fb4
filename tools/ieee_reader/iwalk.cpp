// The structural walk over an IEEE-695 module. Every rule below is a fact of
// the module absform writes: the header part (MB, AD, ASW0..ASW7), the parts
// in ASW order, the name indices counted up from 32, the TY indices counted
// up from 256 in each unit, BB sizes patched to the byte, and every LD
// record inside the section that SB and ASP name.
#include "tools/ieee_reader/iwalk.h"

#include <algorithm>
#include <utility>

#include "support/format.h"
#include "tools/dump_text/dtext.h"
#include "tools/ieee_reader/iwalk_debug.h"

// Checks the records of an IEEE-695 module in file order against the expected layout and gathers
// the findings in one IeeeWalk. iwalk_run decodes a record, gives it to iwalk_record and then
// shows it to the visitor; iwalk_record settles the part first, then any value record still owed,
// and last the rules of the kind itself. A broken rule is reported through iwalk_fault and the
// walk goes on, while a decoding failure ends it. iwalk_finish comes last, since the header's part
// offsets can only be compared once all parts have been met. iwalk_stream_bound stands apart and
// reads just the header records.
static constexpr int kAdExtPart = ieee_part_number(IeeePart::AdExtension);
static constexpr int kEnvPart = ieee_part_number(IeeePart::Environment);
static constexpr int kSectionPart = ieee_part_number(IeeePart::Sections);
static constexpr int kDebugPart = ieee_part_number(IeeePart::Debug);

static constexpr uint32_t bb(IeeeBlock b) { return ieee_num(b); }
static constexpr uint32_t attr(IeeeAttr a) { return ieee_num(a); }

using ull = unsigned long long;

// The part a record belongs to. NN, ATN and ASN records before the section
// part belong to the AD extension part (the first NN) or the environment
// part (the second NN); after it, to the debug information part.
static int natural_part(const IeeeWalk& w, const Irec& r) {
  // w.part is still the part of the record before this one. The result may be lower than it, which
  // iwalk_record reports as a record in the wrong part.
  switch (r.kind) {
    case Rk::MB:
    case Rk::AD:
    case Rk::ASW: return kHeaderPart;
    case Rk::NN:
      if (w.part >= kSectionPart) return kDebugPart;
      return w.part == kHeaderPart ? kAdExtPart : kEnvPart;
    case Rk::ATN:
    // Straight after the header this gives the AD extension part, so enter_part can report that
    // the part does not begin with an NN record.
    case Rk::ASN: return w.part >= kSectionPart ? kDebugPart : std::max(w.part, kAdExtPart);
    case Rk::ST:
    case Rk::SA:
    case Rk::ASS:
    case Rk::ASL: return kSectionPart;
    case Rk::NI:
    case Rk::ATI:
    case Rk::ASI: return ieee_part_number(IeeePart::Externals);
    case Rk::BB:
    case Rk::BE:
    case Rk::TY: return kDebugPart;
    case Rk::SB:
    case Rk::ASP:
    case Rk::LD: return ieee_part_number(IeeePart::Data);
    case Rk::ASG: return ieee_part_number(IeeePart::Trailer);
    case Rk::ME: return ieee_part_number(IeeePart::ModuleEnd);
  }
  return kHeaderPart;
}

// Called just when the part number grows, so parts may be skipped but not entered again. The
// checks on the part being left must run before w.part changes.
static void enter_part(IeeeWalk& w, const Irec& r, int p) {
  if (w.part == kDebugPart && !w.blocks.empty()) {
    const WalkBlock& b = w.blocks.back();
    iwalk_fault(
        w, r.at,
        format("BB%u block at 0x%llX is still open where the %s part begins", b.type, (ull)b.at, ieee_part_text(p)));
    // Dropped after the fault, so that blocks left open do not affect the records of later parts.
    w.blocks.clear();
  }
  // Ten steps are MB, AD and the eight ASW records. With header_step 5 the last one accepted was
  // ASW2, and the message names ASW3 (5 - 2) as missing.
  if (w.header_step < 10 && w.part == kHeaderPart)
    iwalk_fault(w, r.at,
                w.header_step < 2 ? std::string("the module does not begin with MB and AD records")
                                  : format("the header part ends before ASW%d", w.header_step - 2));
  w.part = p;
  w.part_seen[p] = true;
  // iwalk_finish compares this offset with the one the part's ASW record gives.
  w.part_at[p] = r.at;
  w.part_changed = true;
  if ((p == kAdExtPart || p == kEnvPart) && r.kind != Rk::NN)
    iwalk_fault(w, r.at, format("the %s part does not begin with an NN record", ieee_part_text(p)));
}

// header_step counts the records accepted: 0 waits for MB, 1 for AD, and 2 + n for ASWn. A record
// out of place returns before the increment, so the same record is still awaited afterwards.
static void header_record(IeeeWalk& w, const Irec& r) {
  if (r.kind == Rk::MB) {
    if (w.header_step != 0 || r.at != 0) return iwalk_fault(w, r.at, "MB record after the module's first record");
    w.processor = r.text;
    w.module = r.text2;
  } else if (r.kind == Rk::AD) {
    if (w.header_step != 1) return iwalk_fault(w, r.at, "AD record where it does not belong (MB, AD, ASW0..ASW7)");
    w.bits_per_mau = r.nums[0];
    w.maus_per_address = r.nums[1];
    w.order = r.letter;
    if (w.bits_per_mau == 0 || w.bits_per_mau % 8 != 0 || w.bits_per_mau > 64) {
      iwalk_fault(w, r.at, format("AD record: %u bits per MAU is not a whole number of bytes", w.bits_per_mau));
      // Falls back to one byte per MAU, because ld_record divides by bytes_per_mau and a zero must
      // not reach it.
      w.bits_per_mau = 8;
    }
    w.bytes_per_mau = w.bits_per_mau / 8;
  } else {
    int want = w.header_step - 2;
    if (want < 0 || want >= kPartCount || r.index != static_cast<uint32_t>(want))
      return iwalk_fault(w, r.at,
                         want >= 0 && want < kPartCount
                             ? format("ASW%u record where ASW%d belongs", r.index, want)
                             : format("ASW%u record where it does not belong (MB, AD, ASW0..ASW7)", r.index));
    w.asw[want] = r.value;
    w.asw_at[want] = r.at;
  }
  ++w.header_step;
}

// Section indices start at 1, so index 1 is sections[0]. Returns null after reporting an unknown
// index. The pointer is into the vector and holds only until the next ST record adds a section.
static WalkSection* section(IeeeWalk& w, const Irec& r) {
  if (r.index == 0 || r.index > w.sections.size()) {
    iwalk_fault(w, r.at,
                format("%s record for section index %u, which no ST record has defined", irec_name(r.kind), r.index));
    return nullptr;
  }
  return &w.sections[r.index - 1];
}

// Addresses and section sizes count MAUs while the image runs count bytes, so the record's length
// is needed in both units.
static void ld_record(IeeeWalk& w, const Irec& r) {
  if (!w.have_load_address) return iwalk_fault(w, r.at, "LD record without a load address (SB and ASP before it)");
  uint64_t bytes = r.data.size();
  if (bytes % w.bytes_per_mau != 0)
    iwalk_fault(w, r.at, format("LD record of %llu bytes is no whole number of MAUs", (ull)bytes));
  // Rounds down: with 2-byte MAUs, 5 bytes move the load address by 2, though the run still takes
  // all 5.
  uint64_t maus = bytes / w.bytes_per_mau;
  // A load address is only set while cur_section names a section, so the index cannot be 0 here.
  WalkSection& s = w.sections[w.cur_section - 1];
  // Added in 64 bits, since a section near the top of the 32-bit range would otherwise wrap and
  // its end fall below its start.
  uint64_t end = uint64_t{s.start} + s.size;
  if (w.load_address < s.start || w.load_address + maus > end)
    iwalk_fault(w, r.at,
                format("LD record loads %s, outside section %u \"%s\" (%s)",
                       dtext_range(w.load_address, w.load_address + maus).c_str(), w.cur_section, s.name.c_str(),
                       dtext_range(s.start, end).c_str()));
  uint64_t addr = w.load_address * w.bytes_per_mau;
  // A run grows only when this record follows the last one directly both in the file and in
  // memory; a record of another kind between them starts a new run. length counts data bytes
  // alone, so it is smaller than the run's stretch of the file, which includes the bytes that lead
  // each LD record.
  if (!w.runs.empty() && w.runs.back().file_end == r.at && w.runs.back().address + w.runs.back().length == addr) {
    w.runs.back().length += bytes;
    w.runs.back().file_end = r.end;
  } else {
    w.runs.push_back(ImageRun{addr, r.at, bytes, r.end});
  }
  // Moves on so that the next LD record continues here without a new ASP.
  w.load_address += maus;
  s.loaded += maus;
}

// Takes one record. The part must be settled first, because the checks below and several cases
// depend on w.part. A record that belongs to an earlier part is reported but leaves w.part as it
// is, and its kind is still handled.
void iwalk_record(IeeeWalk& w, const Irec& r) {
  w.part_changed = false;
  ++w.records;
  int p = natural_part(w, r);
  if (p < w.part)
    iwalk_fault(w, r.at, format("%s record in the %s part", irec_name(r.kind), ieee_part_text(w.part)));
  else if (p > w.part)
    enter_part(w, r, p);

  // An attribute record can owe value records for the same name index, and they must come next.
  // The first record that does not match is reported and cancels the debt, so one gap does not
  // bring a fault for every record after it.
  if (w.owed_count > 0) {
    if (r.kind == w.owed_kind && r.index == w.owed_name) {
      --w.owed_count;
    } else {
      iwalk_fault(w, r.at,
                  format("%s record for name index %u missing after the %s record at 0x%llX", irec_name(w.owed_kind),
                         w.owed_name, w.owed_kind == Rk::ASN ? "ATN" : "ATI", (ull)w.owed_from));
      w.owed_count = 0;
    }
  } else if (r.kind == Rk::ASN || r.kind == Rk::ASI) {
    iwalk_fault(w, r.at,
                format("%s record for name index %u without its attribute record", irec_name(r.kind), r.index));
  }
  if (w.part == kDebugPart && w.blocks.empty() && r.kind != Rk::BB && r.kind != Rk::BE)
    iwalk_fault(w, r.at, format("%s record outside any block", irec_name(r.kind)));

  switch (r.kind) {
    case Rk::MB:
    case Rk::AD:
    case Rk::ASW: header_record(w, r); break;
    case Rk::NN: {
      // New names count up by one. name_max moves only for the expected index, so a stray high
      // index does not shift what is expected next.
      bool fresh = r.index == w.name_max + 1;
      w.nn_repeat = false;
      if (fresh) {
        w.names[r.index] = WalkName{r.text, false};
        ++w.name_max;
      } else {
        auto it = w.names.find(r.index);
        // A lifetime record group repeats its variable's NN record with an empty name.
        bool repeat = w.part == kDebugPart && r.text.empty() && it != w.names.end() && !it->second.public_name;
        w.nn_repeat = repeat;
        if (!repeat)
          iwalk_fault(w, r.at,
                      format("NN record with name index %u out of sequence (%u is next)", r.index, w.name_max + 1));
      }
      // Only new, named entries inside a block count. The outermost block decides what they are:
      // variables in a high-level unit, local symbols in an assembler unit.
      if (fresh && !r.text.empty() && !w.blocks.empty()) {
        if (WalkUnit* u = iwalk_unit(w)) {
          if (w.blocks.front().type == bb(IeeeBlock::HllModule)) ++u->variables;
          if (w.blocks.front().type == bb(IeeeBlock::AsmModule)) ++u->local_symbols;
        }
      }
      break;
    }
    case Rk::NI:
      if (r.index != w.name_max + 1)
        iwalk_fault(w, r.at,
                    format("NI record with name index %u out of sequence (%u is next)", r.index, w.name_max + 1));
      else
        ++w.name_max;
      // The name is stored even when its index is out of sequence, so later records that refer to
      // it can still find it.
      w.names[r.index] = WalkName{r.text, true};
      w.publics.push_back(WalkPublic{r.index, r.text});
      break;
    case Rk::ATI: {
      // ATI must come directly after the NI of the same index; prev_kind still holds the record
      // before this one. On a mismatch no ASI is owed, so one that follows is reported too.
      if (w.publics.empty() || w.prev_kind != Rk::NI || w.publics.back().index != r.index) {
        iwalk_fault(w, r.at, format("ATI record for name index %u does not follow its NI record", r.index));
        break;
      }
      w.publics.back().type = r.type;
      // A nonzero type index is followed by one more number, a zero type by none.
      size_t want = r.type != 0 ? 1 : 0;
      if (r.attr != attr(IeeeAttr::Assembler))
        iwalk_fault(w, r.at, format("ATI record with attribute %u (19 belongs there)", r.attr));
      else if (r.nums.size() != want)
        iwalk_fault(w, r.at,
                    format("ATI record carries %zu numbers after its attribute, not %zu", r.nums.size(), want));
      // Checked at the next record, or by iwalk_finish if there is none.
      w.owed_kind = Rk::ASI;
      w.owed_name = r.index;
      w.owed_count = 1;
      w.owed_from = r.at;
      break;
    }
    case Rk::ASI:
      if (!w.publics.empty() && w.publics.back().index == r.index) {
        w.publics.back().value = r.value;
        w.publics.back().has_value = true;
      }
      break;
    case Rk::ATN: iwalk_atn(w, r); break;
    case Rk::ASN: break;
    case Rk::ST:
      if (r.index != w.sections.size() + 1)
        iwalk_fault(
            w, r.at,
            format("ST record with section index %u out of sequence (%zu is next)", r.index, w.sections.size() + 1));
      // Added only in sequence, so that section n always sits at position n - 1, as section()
      // expects.
      if (r.index == w.sections.size() + 1) w.sections.push_back(WalkSection{r.text, r.letters});
      break;
    case Rk::SA:
      if (WalkSection* s = section(w, r)) {
        if (r.nums.size() > 2) iwalk_fault(w, r.at, "SA record with more than two numbers");
        s->align = r.nums.empty() ? 0 : r.nums[0];
      }
      break;
    case Rk::ASS:
      if (WalkSection* s = section(w, r)) {
        s->size = r.value;
        // The flag tells a size given as 0 from one never given; SB needs both the size and the
        // start.
        s->has_size = true;
      }
      break;
    case Rk::ASL:
      if (WalkSection* s = section(w, r)) {
        s->start = r.value;
        s->has_start = true;
      }
      break;
    case Rk::SB:
      // Cleared first, so a rejected SB leaves no section selected and the loads after it are
      // reported instead of being charged to the section before.
      w.cur_section = 0;
      w.have_load_address = false;
      if (WalkSection* s = section(w, r)) {
        if (!s->has_size || !s->has_start)
          iwalk_fault(w, r.at, format("SB record for section %u, whose size or start address is not given", r.index));
        else
          w.cur_section = r.index;
      }
      break;
    case Rk::ASP:
      // Cleared before the check, so that after a rejected ASP no LD record goes on from the old
      // address.
      w.have_load_address = false;
      if (w.cur_section == 0 || r.index != w.cur_section) {
        iwalk_fault(w, r.at, format("ASP record for section %u, but SB selected %u", r.index, w.cur_section));
        break;
      }
      w.load_address = r.value;
      w.have_load_address = true;
      break;
    case Rk::LD: ld_record(w, r); break;
    case Rk::ASG:
      w.start_address = r.value;
      w.have_start = true;
      break;
    case Rk::ME: w.ended = true; break;
    case Rk::TY: iwalk_ty(w, r); break;
    case Rk::BB: iwalk_bb(w, r); break;
    case Rk::BE: iwalk_be(w, r); break;
  }
  // Updated last, because the cases above use these as the record before the current one.
  w.prev_kind = r.kind;
  w.prev_index = r.index;
}

void iwalk_finish(IeeeWalk& w, uint64_t stop, uint64_t file_size, bool complete) {
  if (!complete) return;  // decoding stopped: what follows the stop is unknown
  if (w.owed_count > 0)
    iwalk_fault(w, stop,
                format("%s record for name index %u missing after the record at 0x%llX", irec_name(w.owed_kind),
                       w.owed_name, (ull)w.owed_from));
  if (stop < file_size) iwalk_fault(w, stop, format("%llu bytes after the ME record", (ull)(file_size - stop)));
  // Looks only at the ASW records accepted: ASWn was the record of step 2 + n, so header_step is
  // at least 3 + n once it has been read.
  for (int n = 0; n < kPartCount && w.header_step >= 3 + n; ++n) {
    uint32_t v = w.asw[n];
    if (w.part_seen[n]) {
      if (v != w.part_at[n])
        iwalk_fault(
            w, w.asw_at[n],
            format("ASW%d gives 0x%X, but the %s part begins at 0x%llX", n, v, ieee_part_text(n), (ull)w.part_at[n]));
      continue;
    }
    // A part that the table does not allow to be empty is a fault whatever offset its ASW record
    // gives.
    if (!kIeeeParts[n].empty_is_zero) {
      iwalk_fault(w, w.asw_at[n], format("ASW%d gives 0x%X, but the module has no %s part", n, v, ieee_part_text(n)));
      continue;
    }
    // For an empty part two values pass: 0, or the start of the next part present. If part 3 is
    // empty and part 4 begins at 0x200, ASW3 may be 0 or 0x200. With no later part present, stop
    // takes that place.
    uint64_t next = stop;  // where the following part begins
    for (int k = n + 1; k < kPartCount; ++k)
      if (w.part_seen[k]) {
        next = w.part_at[k];
        break;
      }
    if (v != 0 && v != next)
      iwalk_fault(w, w.asw_at[n],
                  format("ASW%d gives 0x%X, but the %s part is empty (0 belongs there)", n, v, ieee_part_text(n)));
  }
}

bool iwalk_run(IeeeWalk& w, const SeekableInput& src, IwalkVisitor* v, std::string& decode_error, uint64_t& decode_at) {
  InStream c(src.file());
  // One record is reused for the whole walk, so a visitor must copy what it wants to keep beyond
  // its call.
  Irec r;
  decode_error.clear();
  while (irec_read(c, r, decode_error)) {
    size_t before = w.blocks.size();
    iwalk_record(w, r);
    // A BE record is shown with the number of blocks open after it, every other record with the
    // number before it, so the two ends of a block get the same depth.
    if (v != nullptr) v->record(w, r, r.kind == Rk::BE ? w.blocks.size() : before);
    if (r.kind == Rk::ME) {
      iwalk_finish(w, r.end, src.size(), true);
      return true;
    }
  }
  // irec_read leaves the error empty at a plain end of the input, but without an ME record that is
  // a fault as well.
  if (decode_error.empty()) decode_error = "the module ends without an ME record";
  decode_at = r.at;
  iwalk_fault(w, r.at, decode_error);
  iwalk_finish(w, r.at, src.size(), false);
  return false;
}

// Reads the ten header records from the prefix and derives how many bytes of the module are
// needed. UINT64_MAX is the answer while the prefix ends too soon to settle that.
uint64_t iwalk_stream_bound(const SeekableInput& prefix) {
  static constexpr uint64_t kLongest = 1024;  // a header record is shorter: two names of 255 bytes at most
  InStream c(prefix.file(), 4096);
  Irec r;
  std::string error;
  for (int step = 0; step < 2 + kPartCount; ++step) {
    // A record that fails to decode, or the wrong one, ends what can be
    // valid: the copy keeps enough after its start to show the same fault.
    if (!irec_read(c, r, error))  // no record, or one the copy may cut short
      return prefix.size() < r.at + kLongest ? UINT64_MAX : r.at + kLongest;
    if (r.end > prefix.size()) return UINT64_MAX;
    bool fits = step == 0   ? r.kind == Rk::MB
                : step == 1 ? r.kind == Rk::AD
                            : r.kind == Rk::ASW && r.index == static_cast<uint32_t>(step - 2);
    if (!fits) return std::min(prefix.size(), r.at + kLongest);
  }
  // r is now the ASW7 record. An offset that lies before the header's own end cannot be used as a
  // bound, so some bytes after the header are kept instead.
  if (r.value < r.end) return std::min(prefix.size(), r.end + kLongest);  // the module ends inside its header
  // With ASW7 = 0x1F40 the bound is 0x1F42: ME at 0x1F40 and one byte at 0x1F41. Widening first
  // keeps an offset near the 32-bit limit from wrapping.
  return uint64_t{r.value} + 2;  // ME, and one byte that shows whether more follows
}
