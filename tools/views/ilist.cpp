// The listing of the module's records and the summary of the walk.
#include "tools/views/ilist.h"

#include <ostream>
#include <vector>

#include "support/format.h"
#include "tools/dump_text/dtext.h"

using ull = unsigned long long;

// A number of an ATN or TY record: signed when it reads as a negative 32-bit value.
static std::string num_text(uint32_t v) {
  // The sign test is on the top bit: 0xFFFFFFFE prints as -2 and 0x80000000 as -2147483648, while
  // 0x7FFFFFFF stays 2147483647.
  return v >= 0x80000000u ? format("%d", static_cast<int32_t>(v)) : format("%u", v);
}

static std::string quoted(const std::string& s) { return dtext_quoted(s); }

// The meaning of an attribute (for a miscellaneous one, of its code), or nullptr.
static const char* attr_meaning(const Irec& r) {
  // Two lookups, the finer one preferred: the first number of the record is tried as a
  // miscellaneous code, and the attribute's own meaning stands in when there is no number or no
  // row for it. An attribute without a row gives nullptr, which fields() takes as "print the
  // number alone".
  const IeeeAttrRow* a = ieee_attr_row(r.attr);
  if (a == nullptr) return nullptr;
  const IeeeMiscRow* m = r.nums.empty() ? nullptr : ieee_misc_row(r.attr, r.nums[0]);
  return m != nullptr ? m->meaning : a->meaning;
}

// Section indexes count from 1, so index 1 is w.sections[0]. Index 0, or one past the sections
// found so far, prints as a bare number, which keeps a record that names an unknown section from
// reading outside the vector.
static std::string section_ref(const IeeeWalk& w, uint32_t index) {
  if (index >= 1 && index <= w.sections.size()) return format("%u (%s)", index, w.sections[index - 1].name.c_str());
  return format("%u", index);
}

static std::string name_ref(const IeeeWalk& w, uint32_t index) {
  std::string n = iwalk_name(w, index);
  return n.empty() ? format("%u", index) : format("%u %s", index, n.c_str());
}

// Type numbers below 256 are printed bare without asking the walk: 15 gives "15". From 256 on the
// walk's text for the type follows in brackets, if it has one.
static std::string type_ref(const IeeeWalk& w, uint32_t t) {
  std::string n = t >= 256 ? iwalk_type(w, t) : std::string();
  return n.empty() ? format("%u", t) : format("%u (%s)", t, n.c_str());
}

static std::string numbers(const std::vector<uint32_t>& v) {
  std::string s;
  for (uint32_t n : v) {
    if (!s.empty()) s += ' ';
    s += num_text(n);
  }
  return s;
}

// The fields of one record as the dump shows them.
static std::string fields(const IeeeWalk& w, const Irec& r) {
  // Most cases rely on what the walk has put into w by the time the record arrives, so the text is
  // right only when built during the walk, at this record. An empty result tells record() to print
  // the mnemonic alone.
  switch (r.kind) {
    case Rk::MB: return format("processor %s, module %s", quoted(r.text).c_str(), quoted(r.text2).c_str());
    case Rk::ME: return "";
    case Rk::AD:
      return format("%u bits per MAU, %u MAUs per address", r.nums[0], r.nums[1]) +
             (r.letter ? format(", order %c", r.letter) : std::string());
    case Rk::ASW:
      // A zero offset means an absent part just for the parts whose table row says so. The index
      // is compared with kIeeePartCount first because it comes from the record and selects a row
      // of kIeeeParts.
      return r.value == 0 && r.index < kIeeePartCount && kIeeeParts[r.index].empty_is_zero
                 ? format("0 (no %s part)", ieee_part_text(static_cast<int>(r.index)))
                 : format("0x%X (%s part)", r.value, ieee_part_text(static_cast<int>(r.index)));
    case Rk::ASI:
    case Rk::ASN: return format("%s = 0x%X", name_ref(w, r.index).c_str(), r.value);
    case Rk::ASS: return format("%s size 0x%X", section_ref(w, r.index).c_str(), r.value);
    case Rk::ASL: return format("%s start 0x%X", section_ref(w, r.index).c_str(), r.value);
    case Rk::ASP: return format("%s load address 0x%X", section_ref(w, r.index).c_str(), r.value);
    case Rk::ASG: return format("start address 0x%X", r.value);
    case Rk::SB: return section_ref(w, r.index);
    case Rk::ST:
      return format("%u %s%s%s", r.index, r.letters.c_str(), r.has_text ? " " : "",
                    r.has_text ? quoted(r.text).c_str() : "");
    case Rk::SA: return format("%s alignment %s", section_ref(w, r.index).c_str(), numbers(r.nums).c_str());
    case Rk::NI: return format("%u %s", r.index, quoted(r.text).c_str());
    case Rk::NN: {
      // The note needs both the walk's repeat flag and a name known for the index; it quotes the
      // walk's name beside the text of this record, so that the two can be compared.
      std::string known = iwalk_name(w, r.index);
      bool again = w.nn_repeat && !known.empty();
      return format("%u %s", r.index, quoted(r.text).c_str()) + (again ? " (again for " + known + ")" : "");
    }
    case Rk::ATI:
    case Rk::ATN: {
      const char* m = attr_meaning(r);
      std::string s =
          format("%s type %s attribute %u", name_ref(w, r.index).c_str(), type_ref(w, r.type).c_str(), r.attr);
      if (m != nullptr) s += format(" (%s)", m);
      if (!r.nums.empty()) s += ": " + numbers(r.nums);
      return s;
    }
    case Rk::TY: {
      std::string s = format("%u %s kind '%c'", r.index, name_ref(w, r.ref).c_str(), r.letter);
      std::string b;
      for (const TyItem& it : r.body) {
        if (!b.empty()) b += ' ';
        b += it.is_text ? quoted(it.text) : num_text(it.num);
      }
      return b.empty() ? s : s + ": " + b;
    }
    case Rk::LD: {
      // w.load_address already stands behind this record's data, so the record's length in MAUs is
      // taken off to get its start. With one byte per MAU, 16 bytes and a load address of 0x1010,
      // the line shows 0x1000.
      uint64_t maus = r.data.size() / w.bytes_per_mau;
      std::string s = format("0x%llX, %zu bytes:", (ull)(w.load_address - maus), r.data.size());
      static constexpr char kDigits[] = "0123456789ABCDEF";
      for (uint8_t b : r.data) {
        // Three characters per byte, a space and two digits: 0x3F becomes " 3F".
        const char t[3] = {' ', kDigits[b >> 4], kDigits[b & 15]};
        s.append(t, 3);
      }
      return s;
    }
    case Rk::BB: {
      std::string s = format("size 0x%X %s", r.value, quoted(r.text).c_str());
      // What the numbers mean depends on the block type in r.index. The procedure and section
      // forms need exactly three numbers; with another count such a block falls through to the
      // plain list at the end, so n[0] to n[2] are not read when they are not there.
      const std::vector<uint32_t>& n = r.nums;
      if ((r.index == ieee_num(IeeeBlock::GlobalProc) || r.index == ieee_num(IeeeBlock::LocalProc)) && n.size() == 3)
        s += format(" frame %u, type %s, start 0x%X", n[0], type_ref(w, n[1]).c_str(), n[2]);
      else if (r.index == ieee_num(IeeeBlock::SectionRange) && n.size() == 3)
        s += format(" section type %u, section %s, start 0x%X", n[0], section_ref(w, n[1]).c_str(), n[2]);
      else if (r.index == ieee_num(IeeeBlock::AsmModule))
        s += format(" tool %s %s", quoted(r.text2).c_str(), numbers(n).c_str());
      else if (!n.empty())
        s += format(" %s", numbers(n).c_str());
      return s;
    }
    case Rk::BE:
      // The number at a block's end is a size or a last address depending on which block it
      // closes. The walk supplies that type in closed_type.
      if (r.nums.empty()) return "";
      if (w.closed_type == ieee_num(IeeeBlock::SectionRange)) return format("size 0x%X", r.nums[0]);
      if (w.closed_type == ieee_num(IeeeBlock::GlobalProc) || w.closed_type == ieee_num(IeeeBlock::LocalProc))
        return format("last address 0x%X", r.nums[0]);
      return numbers(r.nums);
  }
  return "";
}

// The kind's mnemonic; a part or block number belongs to it where it names one.
static std::string mnemonic(const IeeeWalk& w, const Irec& r) {
  // ASW and BB carry their number in the record itself; for BE it comes from the block the walk
  // has just closed, and a closed_type of 0 leaves a plain name.
  if (r.kind == Rk::ASW) return format("ASW%u", r.index);
  if (r.kind == Rk::BB) return format("BB%u", r.index);
  if (r.kind == Rk::BE && w.closed_type != 0) return format("BE%u", w.closed_type);
  return irec_name(r.kind);
}

void ListingPrinter::record(const IeeeWalk& w, const Irec& r, size_t depth) {
    // The heading goes out before the record that opens the new part. A negative part number
    // stands for no part and gets no heading.
    if (w.part_changed && w.part >= 0) os_ << "-- " << ieee_part_text(w.part) << " part\n";
    line_ = format("%08llX  ", (ull)r.at);
    line_.append(2 * depth, ' ');
    std::string m = mnemonic(w, r);
    line_ += m;
    std::string f = fields(w, r);
    if (!f.empty()) {
      // Fields start six columns after the mnemonic's first letter: "LD" is followed by four
      // spaces and "ASW0" by two. A mnemonic of six letters or more still gets one space.
      line_.append(m.size() < 6 ? 6 - m.size() : 1, ' ');
      line_ += f;
    }
    line_ += '\n';
    os_ << line_;
  }

void ilist_summary(const IeeeWalk& w, uint64_t file_size, std::ostream& os) {
  os << format("Module %s for %s: %u bits per MAU, %u MAUs per address", quoted(w.module).c_str(),
               quoted(w.processor).c_str(), w.bits_per_mau, w.maus_per_address);
  if (w.order) os << ", order " << w.order;
  os << format("\n%llu bytes, %llu records, %llu blocks, start address 0x%X\n", (ull)file_size, (ull)w.records,
               (ull)w.block_count, w.start_address);
  os << format("Sections: %zu\n", w.sections.size());
  for (size_t i = 0; i < w.sections.size(); ++i) {
    // The printed number is i + 1, the same index that section_ref() shows in the listing.
    const WalkSection& s = w.sections[i];
    os << format("  %3zu %-16s %-4s start 0x%08X size 0x%08X loaded 0x%08llX\n", i + 1, s.name.c_str(),
                 s.letters.c_str(), s.start, s.size, (ull)s.loaded);
  }
  os << format("Public symbols: %zu\n", w.publics.size());
  // A cap on the symbol lines; with 70 publics, 64 are listed and the last line says "... and 6
  // more".
  static constexpr size_t kShown = 64;
  for (size_t i = 0; i < w.publics.size() && i < kShown; ++i) {
    const WalkPublic& p = w.publics[i];
    // The search runs through all the sections, so the last one that holds the value gives the
    // name. Comparing value - start with the size, after value >= start, avoids a start + size
    // that could wrap at the top of 32 bits; a section of size 0 holds nothing.
    std::string where;
    for (const WalkSection& s : w.sections)
      if (p.value >= s.start && p.value - s.start < s.size) where = s.name;
    os << format("  0x%08X %-24s %s%s\n", p.value, p.name.c_str(), p.type == 15 ? "code" : "    ",
                 where.empty() ? "" : ("  in " + where).c_str());
  }
  if (w.publics.size() > kShown) os << format("  ... and %zu more\n", w.publics.size() - kShown);
  os << format("Debug units: %zu\n", w.units.size());
  for (const WalkUnit& u : w.units)
    os << format(
        "  %s: %u types, %u variables, %u procedures, %u local blocks, %u source files, %u lines,"
        " %u stack adjustments, %u lifetime ranges, %u local symbols, %u section blocks\n",
        quoted(u.name).c_str(), u.types, u.variables, u.procedures, u.local_blocks, u.sources, u.lines, u.stack_adjs,
        u.lifetimes, u.local_symbols, u.section_blocks);
}
