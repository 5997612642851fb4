// The numbered facts of an IEEE-695 module besides its record kinds (those
// are ieee_records.h): the attribute numbers of ATN and ATI records, the
// codes of the miscellaneous-information attributes, the block types of BB
// records and the module parts that ASW0..ASW7 announce. One row per number;
// the writers' constants, the dump tools' checks and their display names
// derive from these lists, so a new attribute or block type is one row here
// plus its writer and its decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// Attributes: X(name, number, part, least numbers, most numbers, ASN records,
// meaning). part is the module part in which an ATN record carries it; the
// numbers are those that follow the attribute in the ATN record; ASN records
// is how many ASN records with the same name index follow it (for the
// miscellaneous attributes the count of their code, see IEEE_MISC_CODES);
// meaning is what the dump shows beside it, or nullptr. Attribute 19 is also
// the attribute of every ATI record (public symbols, external part).
#define IEEE_ATTRIBUTES(X)                                                   \
  X(Auto, 1, Debug, 1, 1, 0, "frame variable")    /* + offset in MAUs */     \
  X(Static, 3, Debug, 0, 0, 1, "static")          /* ASN address */          \
  X(ExtFunc, 4, Debug, 0, 0, 0, "external function")                         \
  X(ExtVar, 5, Debug, 0, 0, 0, "external variable")                          \
  X(Line, 7, Debug, 2, 2, 1, "line number")       /* + line, column 1 */     \
  X(Global, 8, Debug, 0, 0, 1, "global variable") /* ASN address */          \
  X(Register, 10, Debug, 1, 2, 0, "register variable") /* + reg [, 1|2] */   \
  X(Based, 12, Debug, 4, 5, 1, "based variable")  /* + 0 c l g [b]; ASN m */ \
  X(Constant, 16, Debug, 1, 1, 1, "constant")     /* + 3; ASN value */       \
  X(Assembler, 19, Debug, 0, 1, 1, "assembler symbol") /* + 1 when typed */  \
  X(FormatType, 38, AdExtension, 1, 1, 0, nullptr)     /* 1: absolute */     \
  X(CaseSensitivity, 39, AdExtension, 1, 1, 0, nullptr)                      \
  X(Host, 53, Environment, 1, 1, 0, "host")                                  \
  X(Tool, 54, Environment, 3, 3, 0, "tool, version, revision")               \
  X(MiscVariable, 63, Debug, 2, 2, 0, "variable information")                \
  X(MiscModule, 64, Debug, 2, 2, 0, "miscellaneous information")

// Codes of the miscellaneous attributes: X(name, attribute, code, count,
// meaning). The ATN record carries the code and the count, and the count is
// the number of ASN records that follow it.
#define IEEE_MISC_CODES(X)                                     \
  X(Lifetime, MiscVariable, 70, 3, "lifetime range")           \
  X(ModuleInfo, MiscModule, 50, 3, "module information")       \
  X(StackAdjust, MiscModule, 51, 2, "stack adjustment")

// Block types: X(name, type, parents, BE number, meaning). parents has bit n
// set when the block may stand directly inside a BBn block, and bit 0 when
// it may stand outside every block; BE number says whether its BE record
// carries a number (the last address of a procedure, the size of a section
// range).
#define IEEE_BLOCKS(X)                                                                        \
  X(Types, 1, kAtTop, false, "type definitions of a unit")                                   \
  X(HllModule, 3, kAtTop, false, "high-level module: variables and procedures")              \
  X(GlobalProc, 4, kInProc, true, "global procedure")                                        \
  X(Source, 5, kAtTop | 1u << 5, false, "source file: line numbers and stack adjustments")   \
  X(LocalProc, 6, kInProc, true, "local procedure or nested block")                         \
  X(AsmModule, 10, kAtTop, false, "the unit as assembled: local symbols and section blocks") \
  X(SectionRange, 11, 1u << 10, true, "one address range of a section")

// Module parts in ASW order: X(name, number, empty is 0, text). An ASW record
// of a part that may be empty gives 0 when the part has no record; text is
// how messages and the dump name the part.
#define IEEE_PARTS(X)                              \
  X(AdExtension, 0, false, "AD extension")         \
  X(Environment, 1, false, "environment")          \
  X(Sections, 2, true, "section")                  \
  X(Externals, 3, true, "external")                \
  X(Debug, 4, true, "debug information")           \
  X(Data, 5, true, "data")                         \
  X(Trailer, 6, false, "trailer")                  \
  X(ModuleEnd, 7, false, "module end")

#define IEEE_PART_ENUM(name, number, empty_zero, text) name = number,
enum class IeeePart : uint8_t { IEEE_PARTS(IEEE_PART_ENUM) };
#undef IEEE_PART_ENUM

struct IeeePartRow {
  IeeePart part;
  bool empty_is_zero;  // an empty part is announced as 0
  const char* text;
};
#define IEEE_PART_ROW(name, number, empty_zero, text) IeeePartRow{IeeePart::name, empty_zero, text},
inline constexpr IeeePartRow kIeeeParts[] = {IEEE_PARTS(IEEE_PART_ROW)};
#undef IEEE_PART_ROW
inline constexpr int kIeeePartCount = static_cast<int>(std::size(kIeeeParts));

constexpr int ieee_part_number(IeeePart p) { return static_cast<int>(p); }

#define IEEE_ATTR_ENUM(name, number, part, lo, hi, asn, meaning) name = number,
enum class IeeeAttr : uint32_t { IEEE_ATTRIBUTES(IEEE_ATTR_ENUM) };
#undef IEEE_ATTR_ENUM

struct IeeeAttrRow {
  IeeeAttr attr;
  IeeePart part;         // where an ATN record carries it
  uint8_t least, most;   // numbers after the attribute
  uint8_t asn;           // ASN records that follow (misc attributes: by code)
  const char* meaning;   // nullptr: none shown
  constexpr uint32_t number() const { return static_cast<uint32_t>(attr); }
};
#define IEEE_ATTR_ROW(name, number, part, lo, hi, asn, meaning) \
  IeeeAttrRow{IeeeAttr::name, IeeePart::part, lo, hi, asn, meaning},
inline constexpr IeeeAttrRow kIeeeAttributes[] = {IEEE_ATTRIBUTES(IEEE_ATTR_ROW)};
#undef IEEE_ATTR_ROW

#define IEEE_MISC_ENUM(name, attribute, code, count, meaning) name = code,
enum class IeeeMisc : uint32_t { IEEE_MISC_CODES(IEEE_MISC_ENUM) };
#undef IEEE_MISC_ENUM

struct IeeeMiscRow {
  IeeeMisc misc;
  IeeeAttr attr;  // the miscellaneous attribute that carries the code
  uint32_t count;
  const char* meaning;
  constexpr uint32_t code() const { return static_cast<uint32_t>(misc); }
};
#define IEEE_MISC_ROW(name, attribute, code, count, meaning) \
  IeeeMiscRow{IeeeMisc::name, IeeeAttr::attribute, count, meaning},
inline constexpr IeeeMiscRow kIeeeMiscCodes[] = {IEEE_MISC_CODES(IEEE_MISC_ROW)};
#undef IEEE_MISC_ROW

inline constexpr uint32_t kAtTop = 1;  // outside every block
inline constexpr uint32_t kInProc = 1u << 3 | 1u << 4 | 1u << 6;  // in a module or procedure block

#define IEEE_BLOCK_ENUM(name, type, parents, be_number, meaning) name = type,
enum class IeeeBlock : uint8_t { IEEE_BLOCKS(IEEE_BLOCK_ENUM) };
#undef IEEE_BLOCK_ENUM

struct IeeeBlockRow {
  IeeeBlock block;
  uint32_t parents;  // bit n: directly inside a BBn block; bit 0: outside every block
  bool be_number;    // its BE record carries a number
  const char* meaning;
  constexpr uint32_t type() const { return static_cast<uint32_t>(block); }
};
#define IEEE_BLOCK_ROW(name, type, parents, be_number, meaning) \
  IeeeBlockRow{IeeeBlock::name, parents, be_number, meaning},
inline constexpr IeeeBlockRow kIeeeBlocks[] = {IEEE_BLOCKS(IEEE_BLOCK_ROW)};
#undef IEEE_BLOCK_ROW

// The numbers as the writers put them into records.
constexpr uint32_t ieee_num(IeeeAttr a) { return static_cast<uint32_t>(a); }
constexpr uint32_t ieee_num(IeeeMisc m) { return static_cast<uint32_t>(m); }
constexpr uint32_t ieee_num(IeeeBlock b) { return static_cast<uint32_t>(b); }

// The row of a number read from a module; nullptr for a number no row has.
constexpr const IeeeAttrRow* ieee_attr_row(uint32_t number) {
  for (const IeeeAttrRow& r : kIeeeAttributes)
    if (r.number() == number) return &r;
  return nullptr;
}
constexpr const IeeeMiscRow* ieee_misc_row(uint32_t attribute, uint32_t code) {
  for (const IeeeMiscRow& r : kIeeeMiscCodes)
    if (ieee_num(r.attr) == attribute && r.code() == code) return &r;
  return nullptr;
}
constexpr const IeeeBlockRow* ieee_block_row(uint32_t type) {
  for (const IeeeBlockRow& r : kIeeeBlocks)
    if (r.type() == type) return &r;
  return nullptr;
}
constexpr const char* ieee_part_text(int part) {
  return part >= 0 && part < kIeeePartCount ? kIeeeParts[part].text : "header";
}

// The lists hold together: numbers are unique and fit where they are
// written, a part's number is its row, a code belongs to a miscellaneous
// attribute whose counts it fits, a block's parents are block types.
consteval bool ieee_tables_consistent() {
  for (int i = 0; i < kIeeePartCount; ++i)
    if (ieee_part_number(kIeeeParts[i].part) != i) return false;
  for (size_t i = 0; i < std::size(kIeeeAttributes); ++i) {
    const IeeeAttrRow& a = kIeeeAttributes[i];
    if (a.least > a.most) return false;
    for (size_t j = 0; j < i; ++j)
      if (kIeeeAttributes[j].attr == a.attr) return false;
  }
  for (size_t i = 0; i < std::size(kIeeeMiscCodes); ++i) {
    const IeeeMiscRow& m = kIeeeMiscCodes[i];
    bool fits = false;  // (no pointer comparisons here: the sanitizers' builds refuse them in constant expressions)
    for (const IeeeAttrRow& a : kIeeeAttributes)
      if (a.attr == m.attr) fits = a.least == 2 && a.asn == 0;
    if (!fits) return false;
    for (size_t j = 0; j < i; ++j)
      if (kIeeeMiscCodes[j].attr == m.attr && kIeeeMiscCodes[j].misc == m.misc) return false;
  }
  for (size_t i = 0; i < std::size(kIeeeBlocks); ++i) {
    const IeeeBlockRow& b = kIeeeBlocks[i];
    if (b.type() == 0 || b.type() >= 32) return false;  // a parent bit per type
    for (uint32_t p = 1; p < 32; ++p)
      if (b.parents >> p & 1) {
        bool known = false;
        for (const IeeeBlockRow& q : kIeeeBlocks) known = known || q.type() == p;
        if (!known) return false;
      }
    for (size_t j = 0; j < i; ++j)
      if (kIeeeBlocks[j].block == b.block) return false;
  }
  return true;
}
static_assert(ieee_tables_consistent(), "IEEE tables: duplicate number, or a row that does not fit its list");
