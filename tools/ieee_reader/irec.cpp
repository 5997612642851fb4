// IEEE-695 record decoder. Bytes that cannot start or continue a record end
// the decoding with a reason; nothing is skipped or guessed.
#include "tools/ieee_reader/irec.h"

#include "ieee/ieee_codes.h"
#include "support/format.h"

namespace {

// Turns the bytes at a stream's cursor into one Irec. irec_read empties the caller's record and
// runs a Dec over it, which picks the kind from the leading bytes and then takes that kind's
// fields strictly in file order, peeking one byte ahead where a field is optional or repeated. A
// byte that is missing or does not fit throws Bad, which irec_read catches and hands on as the
// error text. Nothing is rewound, so after a failure the cursor stands beyond the bytes already
// taken and the record holds the fields read up to then.
struct Bad {
  std::string why;
};

class Dec {
 public:
  Dec(InStream& c, Irec& r) : c_(c), r_(r) {}

  uint8_t byte(const char* what) {
    int b = c_.get();
    if (b < 0) throw Bad{format("%s record runs past the end of the file (%s missing)", tag(), what)};
    return static_cast<uint8_t>(b);
  }

  // A lead byte below 0x80 is the value itself; 0x81 to 0x84 say how many bytes follow, highest
  // first. So 0x82 0x01 0x2C gives 300. At most four bytes follow, which just fill the 32-bit
  // result, and 0x80 (no bytes) is refused.
  uint32_t number(const char* what) {
    uint64_t at = c_.tell();
    uint8_t b = byte(what);
    if (b < 0x80) return b;
    if (b < 0x81 || b > 0x84)
      throw Bad{format("%s record: byte 0x%02X at offset 0x%llX is no number (%s)", tag(), b,
                       static_cast<unsigned long long>(at), what)};
    uint32_t v = 0;
    for (int i = 0; i < b - 0x80; ++i) v = v << 8 | byte(what);
    return v;
  }

  std::string text(const char* what) {
    uint64_t at = c_.tell();
    uint8_t n = byte(what);
    if (n >= 0x80)
      throw Bad{format("%s record: string length byte 0x%02X at offset 0x%llX (%s) is above 127", tag(), n,
                       static_cast<unsigned long long>(at), what)};
    std::string s(n, '\0');
    if (c_.read(reinterpret_cast<uint8_t*>(s.data()), n) != n)
      throw Bad{format("%s record runs past the end of the file (%s cut short)", tag(), what)};
    return s;
  }

  void expect(uint8_t want, const char* what) {
    // The offset is taken before the byte is read, so the message points at the offending byte and
    // not at the one after it.
    uint64_t at = c_.tell();
    uint8_t b = byte(what);
    if (b != want)
      throw Bad{format("%s record: byte 0x%02X at offset 0x%llX, expected 0x%02X (%s)", tag(), b,
                       static_cast<unsigned long long>(at), want, what)};
  }

  // Numbers up to the next byte that cannot lead one (the next record's type byte).
  void numbers(std::vector<uint32_t>& out, size_t at_most = SIZE_MAX) {
    while (out.size() < at_most && irec_is_number_lead(c_.peek())) out.push_back(number("number"));
  }
  // A string's length byte and a one-byte number look alike, so this test only works where the
  // record's layout allows a string but no number. At the end of the input peek is negative and
  // the answer is no.
  bool text_follows() { return c_.peek() >= 0 && c_.peek() < 0x80; }
  bool number_follows() { return irec_is_number_lead(c_.peek()); }

  // The record carries no member count: a list ends at the first byte that cannot start another
  // entry. Once a member's name has begun, its other fields are required, and a record that stops
  // between them throws.
  void ty_body() {
    auto num = [&](const char* what) { r_.body.push_back(TyItem{false, number(what), {}}); };
    auto str = [&](const char* what) { r_.body.push_back(TyItem{true, 0, text(what)}); };
    switch (r_.letter) {
      case 'S':
      case 'U':  // size, then name, type index and offset per member
        num("size");
        while (text_follows()) {
          str("member name");
          num("member type");
          num("member offset");
        }
        break;
      case 'N':  // name and value per enumeration constant
        while (text_follows()) {
          str("constant name");
          num("constant value");
        }
        break;
      case 'E':  // 1, then the constants' names
        num("E body");
        while (text_follows()) str("constant name");
        break;
      default:  // every other body is numbers only
        while (number_follows()) num("number");
        break;
    }
  }

  void record() {
    kind(record_kind());
    switch (r_.kind) {
      case Rk::MB:
        r_.text = text("processor");
        r_.text2 = text("module name");
        break;
      case Rk::ME: break;
      case Rk::AD: {
        r_.nums.push_back(number("bits per MAU"));
        r_.nums.push_back(number("MAUs per address"));
        // The order letter is optional and stored with its high bit set, so 'M' appears as 0xCD.
        // Any other byte is left for the next record, and letter stays 0.
        int b = c_.peek();
        if (b == ('M' | 0x80) || b == ('L' | 0x80)) r_.letter = static_cast<char>(byte("order") & 0x7F);
        break;
      }
      case Rk::ASG:
        expect(kOpenParen, "opening parenthesis");
        r_.value = number("start address");
        expect(kCloseParen, "closing parenthesis");
        break;
      case Rk::ASW:
      case Rk::ASI:
      case Rk::ASN:
      case Rk::ASS:
      case Rk::ASL:
      case Rk::ASP:
        r_.index = number("index");
        r_.value = number("value");
        break;
      case Rk::SB: r_.index = number("section index"); break;
      case Rk::ST: {
        r_.index = number("section index");
        // Type letters are 'A' to 'Z' with the high bit set, 0xC1 to 0xDA; masking turns 0xD0 into
        // 'P'. The first byte outside that range ends them.
        int b;
        while ((b = c_.peek()) >= 0xC1 && b <= 0xDA) r_.letters += static_cast<char>(byte("letter") & 0x7F);
        if (r_.letters.empty()) throw Bad{"ST record without type letters"};
        if (text_follows()) {
          r_.has_text = true;
          r_.text = text("section name");
        }
        break;
      }
      case Rk::SA:
        r_.index = number("section index");
        numbers(r_.nums);
        break;
      case Rk::NI:
        r_.index = number("name index");
        r_.text = text("name");
        break;
      case Rk::ATI:
      case Rk::ATN:
        r_.index = number("name index");
        r_.type = number("type index");
        r_.attr = number("attribute");
        numbers(r_.nums);
        break;
      case Rk::NN:
        r_.index = number("name index");
        r_.text = text("name");
        break;
      case Rk::TY:
        r_.index = number("type index");
        expect(kLetterN, "N of the TY record");
        r_.ref = number("name index");
        // This letter is kept as it stands, without the masking that the ST letters and the AD
        // order letter get.
        r_.letter = static_cast<char>(byte("kind letter"));
        ty_body();
        break;
      case Rk::LD: {
        // The count is a plain byte and not a number, so a lead byte such as 0x81 is refused here
        // instead of announcing a longer count.
        uint8_t n = byte("count");
        if (n == 0 || n >= 0x80) throw Bad{format("LD record with count %u (1 to 127 allowed)", n)};
        r_.data.resize(n);
        if (c_.read(r_.data.data(), n) != n)
          throw Bad{format("LD record runs past the end of the file (%u data bytes announced)", n)};
        break;
      }
      case Rk::BB:
        r_.index = byte("block type");
        r_.value = number("block size");
        r_.text = text("block name");
        if (r_.index == ieee_num(IeeeBlock::AsmModule)) {
          r_.text2 = text("tool name");
          r_.nums.push_back(number("tool type"));
        } else if (r_.index == ieee_num(IeeeBlock::GlobalProc) || r_.index == ieee_num(IeeeBlock::LocalProc) ||
                   r_.index == ieee_num(IeeeBlock::SectionRange)) {  // frame, type, start; section type, section, start
          // These blocks need exactly three numbers, so a missing one is an error, where the open
          // list of the other block types would just end early.
          for (int i = 0; i < 3; ++i) r_.nums.push_back(number("block field"));
        } else {
          numbers(r_.nums);
        }
        break;
      // The limit counts what the vector already holds, so it relies on irec_read having emptied
      // nums.
      case Rk::BE: numbers(r_.nums, 1); break;
    }
  }

 private:
  // The kind the type byte, and the letter byte after a lettered type, select.
  Rk record_kind() {
    uint8_t t = byte("type");
    const IeeeRecord* type = ieee_type_row(t);
    if (type == nullptr) throw Bad{format("unknown record type byte 0x%02X", t)};
    uint8_t l = 0;
    if (type->letter != 0) {
      // The type's name is set before the letter byte is read, so that a missing or unknown letter
      // is reported with it.
      tag_ = type->type_name();
      l = byte("letter");
    }
    // For a type without a letter, l is still 0, the value the table holds in such rows.
    int row = ieee_record_find(t, l);
    if (row < 0) throw Bad{format("%s record with letter byte 0x%02X%s", tag(), l, expected_kinds(t).c_str())};
    return static_cast<Rk>(row);
  }

  // The AT kinds are few enough to name when a letter selects none.
  static std::string expected_kinds(uint8_t t) {
    if (t != kAT) return "";
    std::string s;
    for (const IeeeRecord& r : kIeeeRecords)
      if (r.code == t) s += (s.empty() ? " (" : " or ") + std::string(r.name);
    return s + " expected)";
  }

  void kind(Rk k) {
    // Set before any field is read, so messages about the fields name the full record kind.
    r_.kind = k;
    tag_ = irec_name(k);
  }
  const char* tag() const { return tag_.c_str(); }

  InStream& c_;
  Irec& r_;
  std::string tag_ = "?";
};

}  // namespace

bool irec_read(InStream& c, Irec& rec, std::string& error) {
  error.clear();
  // Set before the end test, so the offset is valid for every outcome, including the plain end of
  // the input, where error stays empty.
  rec.at = c.tell();
  if (c.peek() < 0) return false;
  // Callers reuse one Irec for many records, so every field is reset; otherwise a value from the
  // last record would show in a kind that does not set it.
  rec.index = rec.value = rec.type = rec.attr = rec.ref = 0;
  rec.letter = 0;
  rec.has_text = false;
  rec.text.clear();
  rec.text2.clear();
  rec.letters.clear();
  rec.nums.clear();
  rec.body.clear();
  rec.data.clear();
  // A placeholder until the kind is known: after a failure it can still read ME, so the return
  // value must be tested before the kind.
  rec.kind = Rk::ME;
  try {
    Dec d{c, rec};
    d.record();
  } catch (const Bad& b) {
    error = b.why;
    return false;
  }
  rec.end = c.tell();
  return true;
}
