// The IEEE-695 records this tool chain writes and reads back, one row per
// record kind: X(mnemonic, type byte, letter). The letter is the one whose
// byte (letter | 0x80) follows the type byte and selects the kind, as 'W'
// after AS (0xE2) makes ASW; 0 where the type byte alone names the kind. The
// mnemonic of a lettered kind is that of its type byte followed by the letter.
//
// The writers' constants (ieee_codes.h) and the dump tools' record kinds,
// names and decoding (tools/ieee_reader/irec.*) derive from this list, so a new record
// is one row here plus its writer and its decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#define IEEE_RECORDS(X) \
  X(MB, 0xE0, 0)        \
  X(ME, 0xE1, 0)        \
  X(ASW, 0xE2, 'W')     \
  X(ASI, 0xE2, 'I')     \
  X(ASN, 0xE2, 'N')     \
  X(ASS, 0xE2, 'S')     \
  X(ASL, 0xE2, 'L')     \
  X(ASP, 0xE2, 'P')     \
  X(ASG, 0xE2, 'G')     \
  X(SB, 0xE5, 0)        \
  X(ST, 0xE6, 0)        \
  X(SA, 0xE7, 0)        \
  X(NI, 0xE8, 0)        \
  X(AD, 0xEC, 0)        \
  X(LD, 0xED, 0)        \
  X(NN, 0xF0, 0)        \
  X(ATI, 0xF1, 'I')     \
  X(ATN, 0xF1, 'N')     \
  X(TY, 0xF2, 0)        \
  X(BB, 0xF8, 0)        \
  X(BE, 0xF9, 0)

struct IeeeRecord {
  const char* name;  // mnemonic of the kind
  uint8_t code;      // type byte
  char letter;       // letter that selects the kind after the type byte, or 0
  // The mnemonic of the type byte: the kind's without its letter.
  constexpr std::string_view type_name() const {
    std::string_view n = name;
    return letter != 0 ? n.substr(0, n.size() - 1) : n;
  }
  constexpr uint8_t letter_byte() const { return letter != 0 ? static_cast<uint8_t>(letter | 0x80) : 0; }
};

#define IEEE_RECORD_ROW(name, code, letter) IeeeRecord{#name, code, letter},
inline constexpr IeeeRecord kIeeeRecords[] = {IEEE_RECORDS(IEEE_RECORD_ROW)};
#undef IEEE_RECORD_ROW
inline constexpr size_t kIeeeRecordCount = std::size(kIeeeRecords);

// The row of the kind that a type byte and, for a lettered type, the letter
// byte after it select; -1 when none does. Pass letter_byte 0 for a type
// without letters.
constexpr int ieee_record_find(uint8_t code, uint8_t letter_byte) {
  for (size_t i = 0; i < kIeeeRecordCount; ++i)
    if (kIeeeRecords[i].code == code && kIeeeRecords[i].letter_byte() == letter_byte) return static_cast<int>(i);
  return -1;
}

// The first row with this type byte, or nullptr for a byte that starts no record.
constexpr const IeeeRecord* ieee_type_row(uint8_t code) {
  for (const IeeeRecord& r : kIeeeRecords)
    if (r.code == code) return &r;
  return nullptr;
}

// The type byte whose mnemonic is type ("AS" for ASW and the other AS kinds).
// Not a constant expression for a mnemonic the table lacks, so a constant
// initialised with it fails to compile.
consteval uint8_t ieee_type_byte(std::string_view type) {
  for (const IeeeRecord& r : kIeeeRecords)
    if (r.type_name() == type) return r.code;
  throw "no IEEE-695 record type of this mnemonic";
}

// The byte of a letter that selects a kind (letter | 0x80); fails to compile
// for a letter no row has.
consteval uint8_t ieee_letter_byte(char letter) {
  for (const IeeeRecord& r : kIeeeRecords)
    if (r.letter == letter) return r.letter_byte();
  throw "no IEEE-695 record kind with this letter";
}

// The rows hold together: kinds and mnemonics are unique; a type byte is
// lettered in all its rows or in none, and its rows share its mnemonic;
// letters are capitals, so their bytes never read as numbers or type bytes.
consteval bool ieee_records_consistent() {
  for (size_t i = 0; i < kIeeeRecordCount; ++i) {
    const IeeeRecord& a = kIeeeRecords[i];
    if (a.code < 0xE0 || (a.letter != 0 && (a.letter < 'A' || a.letter > 'Z'))) return false;
    if (a.letter != 0 && std::string_view(a.name).back() != a.letter) return false;
    for (size_t j = 0; j < i; ++j) {
      const IeeeRecord& b = kIeeeRecords[j];
      if (std::string_view(a.name) == b.name) return false;
      if (a.code == b.code && (a.letter == b.letter || a.letter == 0 || b.letter == 0)) return false;
      if ((a.code == b.code) != (a.type_name() == b.type_name())) return false;
    }
  }
  return true;
}
static_assert(ieee_records_consistent(), "IEEE_RECORDS: duplicate kind, or a type byte whose rows disagree");
