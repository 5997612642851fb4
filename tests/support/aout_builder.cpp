// Test-only builder of a.out load files: derived fields, serialisation and
// the one-record-per-line text form of symbol records.
#include "tests/support/aout_builder.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

#include "tests/support/hexstr.h"
#include "tests/support/temp_file.h"

namespace {

// Since it never returns, callers need no return after it; number_of in build() ends on such a
// call.
[[noreturn]] void fail(const std::string& text) { throw std::invalid_argument("aout builder: " + text); }

void put16(std::string& out, uint32_t v) {
  uint8_t b[2];
  aout::put_u16le(b, v);
  out.append(reinterpret_cast<const char*>(b), 2);
}

void put32(std::string& out, uint32_t v) {
  uint8_t b[4];
  aout::put_u32le(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

// Checks that v lies in [lo, hi] and returns it cut to the field's width
// (negative values in two's complement).
uint32_t field(int64_t v, int64_t lo, int64_t hi, const char* what) {
  if (v < lo || v > hi) fail(std::string(what) + " out of range: " + std::to_string(v));
  return static_cast<uint32_t>(v);
}

// The section number of the low 6 bits of a narrow record.
uint16_t with_section6(uint16_t word, uint32_t section, const char* what) {
  if (section > 0x3F) {
    fail(std::string(what) + ": section number " + std::to_string(section) + " needs more than 6 bits");
  }
  // The low 6 bits of the word are replaced, not added to: 0xC5 with section 2 gives 0xC2.
  return static_cast<uint16_t>((word & ~0x3Fu) | section);
}

// The casts to unsigned char are needed because std::isspace is undefined for negative char
// values.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Takes an optional '-' and then decimal or 0x digits, so "-0x10" gives -16. The limit of
// 0xFFFFFFFF applies to the magnitude, before the sign. On failure v keeps its old value.
bool parse_number(std::string_view s, int64_t& v) {
  bool neg = !s.empty() && s.front() == '-';
  if (neg) s.remove_prefix(1);
  int base = 10;
  // A bare "0x" is too short for this branch, so it is read as decimal and fails at the 'x'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  uint64_t u = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), u, base);
  // from_chars stops at the first character it cannot use, so the end must be compared to reject
  // text such as "12ab".
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || u > 0xFFFFFFFFull) return false;
  v = neg ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
  return true;
}

// One line of the text form; false for a blank or comment line.
bool parse_line(std::string_view line, int line_no, SymSpec& s) {
  // bad() always throws, so the code after each check may rely on what was checked.
  auto bad = [&](const std::string& why) { fail("debug_text line " + std::to_string(line_no) + ": " + why); };
  // A '#' that begins a word starts a comment.
  for (size_t i = 0; i < line.size(); ++i) {
    // A '#' inside a word stays, as in name=a#b. The cut comes before any key is read, so in
    // name=a #b the "#b" is lost.
    if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
      line = line.substr(0, i);
      break;
    }
  }
  line = trim(line);
  if (line.empty()) return false;
  // A lone "sym" passes here and then fails for want of class=.
  if (line.substr(0, 4) != "sym " && line != "sym") bad("expected \"sym\"");
  line.remove_prefix(3);
  s = SymSpec{};
  bool have_class = false;
  while (!(line = trim(line)).empty()) {
    size_t eq = line.find('=');
    size_t sp = line.find_first_of(" \t");
    // The '=' must lie in the first word. When no blank follows, sp is npos, the largest size_t,
    // and the second test is false.
    if (eq == std::string_view::npos || eq > sp) bad("expected key=value at \"" + std::string(line) + "\"");
    std::string_view key = line.substr(0, eq);
    // This must come before the value is cut at the first blank, since a name may hold spaces.
    if (key == "name") {
      s.name = std::string(trim(line.substr(eq + 1)));
      break;
    }
    std::string_view text = sp == std::string_view::npos ? line.substr(eq + 1) : line.substr(eq + 1, sp - eq - 1);
    line = sp == std::string_view::npos ? std::string_view{} : line.substr(sp);
    int64_t v = 0;
    bool is_number = parse_number(text, v);
    if (key == "section") {
      // A number is tried first, so a section whose name reads as a number cannot be named here.
      // Other text is looked up only in build(), so the section may be opened later.
      s.section = is_number ? SecRef(static_cast<int>(v)) : SecRef(std::string(text));
      continue;
    }
    if (!is_number) bad("not a number: \"" + std::string(text) + "\"");
    if (key == "class") {
      s.cls = static_cast<int>(v);
      have_class = true;
    } else if (key == "flags") {
      // The ranges of class, flags, desc and value are checked in build(). type and name_offset go
      // into narrower unsigned fields, so they are checked here.
      s.flags = static_cast<int>(v);
    } else if (key == "desc") {
      s.desc = static_cast<int>(v);
    } else if (key == "value") {
      s.value = v;
    } else if (key == "type") {
      s.type = static_cast<uint16_t>(field(v, 0, 0xFFFF, "type"));
    } else if (key == "name_offset") {
      s.name_offset = field(v, 0, 0xFFFFFFFF, "name_offset");
    } else {
      bad("unknown key \"" + std::string(key) + "\"");
    }
  }
  // type= does not stand in for class=, although build() then ignores the class.
  if (!have_class) bad("class= missing");
  return true;
}

}  // namespace

// ---- AoutFile ----

std::string AoutFile::bytes() const {
  std::string out;
  // The sizes of the wide records are used for both layouts. This only reserves room and does not
  // affect what is written.
  out.reserve(header_size() + sections.size() * aout::kSectionSize + image.size() + skipped_area.size() +
              symbols.size() * aout::kSymbolWide + names.size() + aout::kRangeHeader +
              ranges.size() * aout::kRangeWide);
  put16(out, header.magic);
  out += static_cast<char>(header.version);
  out += static_cast<char>(header.processor);
  put16(out, header.flags);
  out += static_cast<char>(header.sections_lo);
  out += static_cast<char>(header.sections_hi);
  put16(out, header.skipped);
  put16(out, header.symbols);
  put32(out, header.image_size);
  put32(out, header.names_size);
  // The flag decides, not the version, so a test can change header.version after build() without
  // moving the parts that follow.
  if (count_ext) put16(out, header.count_ext);
  for (const aout::SectionRec& s : sections) {
    for (uint32_t v : {s.start, s.size, s.unused, s.stored, s.align}) put32(out, v);
  }
  out += image;
  out += skipped_area;
  // The loop runs over the vector, not up to header.symbols, so a changed count leaves the records
  // themselves in place.
  for (const aout::SymRec& s : symbols) {
    put32(out, s.name);
    put16(out, s.type);
    put16(out, s.desc);
    put32(out, s.value);
    if (wide) put16(out, s.section);
  }
  out += names;
  // Without the range part, its four header words are left out along with the records.
  if (range_part) {
    for (uint16_t v : range_header) put16(out, v);
    for (const aout::RangeRec& r : ranges) {
      put16(out, r.f0);
      put16(out, r.f1);
      put32(out, r.start);
      put32(out, r.end);
      if (wide) put16(out, r.section);
    }
  }
  return out;
}

std::string AoutFile::write_temp(const std::string& file_name) const { return write_temp_file(file_name, bytes()); }

std::string AoutFile::name_at(uint32_t offset) const {
  // Name offsets count from the start of the file, so the area's own start is taken off: with
  // names at 0x40, offset 0x45 is index 5. The start comes from layout() and so depends on the
  // header as it is now.
  uint64_t at = layout().names_at;
  if (offset < at || offset >= at + names.size()) return "";
  size_t from = static_cast<size_t>(offset - at);
  size_t nul = names.find('\0', from);
  // A name with no NUL after it runs to the end of the area.
  return names.substr(from, nul == std::string::npos ? std::string::npos : nul - from);
}

int AoutFile::find_symbol(std::string_view name) const {
  for (size_t i = 0; i < symbols.size(); ++i) {
    // Records with name offset 0 are passed over, so a search for "" does not stop at an unnamed
    // record.
    if (symbols[i].name != 0 && name_at(symbols[i].name) == name) return static_cast<int>(i);
  }
  return -1;
}

// ---- AoutBuilder ----

AoutBuilder& AoutBuilder::magic(uint16_t v) {
  magic_ = v;
  return *this;
}
AoutBuilder& AoutBuilder::version(uint8_t v) {
  // Left unset, the version is chosen in build(), so narrow() may come before or after this call.
  version_ = v;
  return *this;
}
AoutBuilder& AoutBuilder::processor(uint8_t v) {
  processor_ = v;
  return *this;
}
AoutBuilder& AoutBuilder::flags(uint16_t v) {
  flags_ = v;
  return *this;
}
AoutBuilder& AoutBuilder::narrow() {
  narrow_ = true;
  return *this;
}
AoutBuilder& AoutBuilder::skipped(uint32_t count) {
  skipped_ = count;
  return *this;
}

AoutBuilder& AoutBuilder::section(std::string name, uint32_t start, uint32_t size) {
  Section s;
  s.name = std::move(name);
  s.rec.start = start;
  s.rec.size = size;
  sections_.push_back(std::move(s));
  return *this;
}

// The reference points into sections_, and a later section() may move the elements. Use it at once
// and do not keep it.
AoutBuilder::Section& AoutBuilder::current(const char* what) {
  if (sections_.empty()) fail(std::string(what) + "() before any section()");
  return sections_.back();
}

AoutBuilder& AoutBuilder::stored(std::string_view hex_text) { return stored_bytes(unhex(hex_text)); }
AoutBuilder& AoutBuilder::stored_bytes(std::string raw) {
  // Explicit contents win over fill(), and holes then no longer change the stored size.
  current("stored").contents = std::move(raw);
  return *this;
}
AoutBuilder& AoutBuilder::fill(uint8_t byte) {
  current("fill").fill = byte;
  return *this;
}
AoutBuilder& AoutBuilder::hole(uint32_t start, uint32_t end) {
  current("hole").holes.emplace_back(start, end);
  return *this;
}
AoutBuilder& AoutBuilder::align(uint32_t v) {
  current("align").rec.align = v;
  return *this;
}
AoutBuilder& AoutBuilder::kind(uint8_t v) {
  current("kind").kind = v;
  return *this;
}
AoutBuilder& AoutBuilder::unused(uint32_t v) {
  current("unused").rec.unused = v;
  return *this;
}
AoutBuilder& AoutBuilder::own_record(SymSpec s) {
  Section& sec = current("own_record");
  // Also undoes an earlier no_own_record(). The given record replaces the default whole: only an
  // unset section is filled in by build(), so a name must be part of s.
  sec.own = true;
  sec.own_spec = std::move(s);
  return *this;
}
AoutBuilder& AoutBuilder::no_own_record() {
  current("no_own_record").own = false;
  return *this;
}

AoutBuilder& AoutBuilder::symbol(std::string name, SymSpec s) {
  // The name argument replaces any name in s, but a name_offset in s still wins in build().
  s.name = std::move(name);
  symbols_.push_back(std::move(s));
  return *this;
}
AoutBuilder& AoutBuilder::symbol(SymSpec s) {
  symbols_.push_back(std::move(s));
  return *this;
}

AoutBuilder& AoutBuilder::debug_text(std::string_view text) {
  int line_no = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    SymSpec s;
    // Blank and comment lines are counted too, so errors name the line as the test wrote it.
    // Records from lines before a bad one have already been added when it throws.
    if (parse_line(line, ++line_no, s)) symbols_.push_back(std::move(s));
  }
  return *this;
}

AoutBuilder& AoutBuilder::range(RangeSpec r) {
  ranges_.push_back(std::move(r));
  return *this;
}

AoutFile AoutBuilder::build() const {
  AoutFile f;
  f.wide = !narrow_;
  aout::Header& h = f.header;
  h.magic = magic_;
  h.version = version_.value_or(narrow_ ? 1 : aout::kVersionWide);
  h.processor = processor_.value_or(narrow_ ? 1 : aout::kProc80166);
  h.flags = flags_;
  f.count_ext = h.version == aout::kVersionWide;

  // A name wins over a number, and the first section with that name is taken. A plain number is
  // checked only for its range, so a test can refer to a section that does not exist.
  auto number_of = [&](const SecRef& r) -> uint32_t {
    if (r.name.empty()) return field(r.number, 0, 0xFFFF, "section number");
    for (size_t i = 0; i < sections_.size(); ++i) {
      if (sections_[i].name == r.name) return static_cast<uint32_t>(i + 2);
    }
    fail("no section named \"" + r.name + "\"");
  };

  // Sections and the image.
  for (size_t k = 0; k < sections_.size(); ++k) {
    const Section& s = sections_[k];
    std::string contents;
    if (s.contents) {
      contents = *s.contents;
    } else {
      uint64_t holes = 0;
      for (auto [start, end] : s.holes) holes += end - start;
      // Without this check the subtraction below could wrap to a huge size. A section of 4 bytes
      // with a 2-byte hole stores 2.
      if (holes > s.rec.size) fail("holes of section \"" + s.name + "\" exceed its size");
      contents.resize(s.rec.size - holes);
      for (size_t i = 0; i < contents.size(); ++i) {
        contents[i] = static_cast<char>(s.fill ? *s.fill : 16 * k + i);
      }
    }
    aout::SectionRec rec = s.rec;
    // The stored size follows the contents even where explicit contents do not match the section's
    // size.
    rec.stored = static_cast<uint32_t>(contents.size());
    f.sections.push_back(rec);
    f.image += contents;
  }

  // Symbol records: the caller's, then the sections' own records.
  std::vector<SymSpec> specs = symbols_;
  for (size_t k = 0; k < sections_.size(); ++k) {
    const Section& s = sections_[k];
    if (!s.own) continue;
    SymSpec own = s.own_spec.value_or(SymSpec{.cls = aout::kClassSecType,
                                              .desc = s.kind << 8,
                                              .value = s.rec.start,
                                              .section = static_cast<int>(k + 2),
                                              .name = s.name});
    // Section 0 without a name counts as unset, so an own record cannot be given section 0 this
    // way.
    if (own.section.name.empty() && own.section.number == 0) own.section = static_cast<int>(k + 2);
    specs.push_back(std::move(own));
  }

  // Counts.
  const uint64_t n = f.sections.size(), syms = specs.size();
  // Counts reach 24 bits only in the wide layout with the extension. A narrow file with version 4
  // has the extension but stays at 16 bits.
  const uint64_t count_max = f.wide && f.count_ext ? 0xFFFFFF : 0xFFFF;
  if (n > (f.wide ? 0xFFFFu : 0xFFu)) fail("too many sections for the layout: " + std::to_string(n));
  if (syms > count_max) fail("too many symbol records for the layout: " + std::to_string(syms));
  if (skipped_ > count_max) fail("too many skipped records for the layout: " + std::to_string(skipped_));
  // The section count is split into two bytes: 300 is 0x12C, giving 0x2C here and 0x01 in
  // sections_hi.
  h.sections_lo = static_cast<uint8_t>(n);
  h.sections_hi = static_cast<uint8_t>(n >> 8);
  h.skipped = static_cast<uint16_t>(skipped_);
  h.symbols = static_cast<uint16_t>(syms);
  // Holds bits 16-23 of both counts, skipped in the high byte and symbols in the low. With 0x20001
  // skipped and 0x10005 symbols it is 0x0201, and the header's own fields hold 0x0001 and 0x0005.
  h.count_ext = static_cast<uint16_t>(((skipped_ >> 16) & 0xFF) << 8 | ((syms >> 16) & 0xFF));
  if (f.image.size() > 0xFFFFFFFFu) fail("image too large");
  h.image_size = static_cast<uint32_t>(f.image.size());
  f.skipped_area.assign(size_t{skipped_} * (f.wide ? aout::kSkippedWide : aout::kSkippedNarrow), '\x5A');

  // Name area, right after the symbol records; offsets are absolute.
  const uint64_t names_at = f.layout().names_at;
  for (const SymSpec& s : specs) {
    aout::SymRec r;
    // A raw offset is stored as given and adds nothing to the name area. Other names are appended
    // with a NUL, repeated ones again each time: with the area at 0x50, "int" gets 0x50 and the
    // next name 0x54.
    if (s.name_offset) {
      r.name = *s.name_offset;
    } else if (!s.name.empty()) {
      uint64_t at = names_at + f.names.size();
      if (at > 0xFFFFFFFFu) fail("name offset beyond 32 bits");
      r.name = static_cast<uint32_t>(at);
      f.names += s.name;
      f.names += '\0';
    }
    // The class goes above the flags: class 36 with flags 0xC0 gives 0x24C0. A raw type skips both
    // range checks.
    r.type = s.type ? *s.type
                    : static_cast<uint16_t>(field(s.cls, 0, 0xFF, "class") << 8 | field(s.flags, 0, 0xFF, "flags"));
    r.desc = static_cast<uint16_t>(field(s.desc, -0x8000, 0xFFFF, "desc"));
    // The bounds cover signed and unsigned readings, so -1 and 0xFFFFFFFF store the same bits.
    r.value = field(s.value, INT32_MIN, UINT32_MAX, "value");
    r.section = static_cast<uint16_t>(number_of(s.section));
    // This applies to a raw type word too, so in a narrow file its low 6 bits are lost to the
    // section number.
    if (!f.wide) r.type = with_section6(r.type, r.section, "symbol type word");
    f.symbols.push_back(r);
  }
  h.names_size = static_cast<uint32_t>(f.names.size());

  // Range part: the holes grouped by section in section order, then the
  // explicit records.
  auto add_range = [&](uint32_t section, uint32_t start, uint32_t end, uint16_t f0, uint16_t f1) {
    aout::RangeRec r{f0, f1, start, end, static_cast<uint16_t>(section)};
    if (!f.wide) r.f0 = with_section6(r.f0, section, "range record");
    f.ranges.push_back(r);
  };
  for (size_t k = 0; k < sections_.size(); ++k) {
    for (auto [start, end] : sections_[k].holes) add_range(static_cast<uint32_t>(k + 2), start, end, 0, 0);
  }
  // These keep the order of the range() calls and are not sorted by section, which lets a test put
  // records out of order.
  for (const RangeSpec& r : ranges_) add_range(number_of(r.section), r.start, r.end, r.f0, r.f1);
  if (f.ranges.size() > 0xFFFF) fail("too many range records: " + std::to_string(f.ranges.size()));
  // Set last, when holes and explicit records are both in. The other three words stay zero.
  f.range_header[2] = static_cast<uint16_t>(f.ranges.size());
  return f;
}
