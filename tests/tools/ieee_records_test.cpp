// The record table and what derives from it: the writers' type and letter
// bytes, and the decoder's record kinds and names.
#include "ieee/ieee_records.h"

#include <gtest/gtest.h>

#include <set>

#include "ieee/ieee_codes.h"
#include "tests/support/hexstr.h"
#include "tools/ieee_reader/irec.h"

namespace {

struct Read {
  bool ok;
  Irec rec;
  std::string error;
};

Read read_one(const std::string& bytes) {
  SeekableInput src;
  src.open_memory(bytes);
  InStream c(src.file());
  Read r;
  r.ok = irec_read(c, r.rec, r.error);
  return r;
}

// The bytes every module written so far carries.
TEST(IeeeRecords, WriterBytesKeepTheirValues) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {kMB, 0xE0},      {kME, 0xE1},      {kAS, 0xE2},      {kSB, 0xE5},        {kST, 0xE6},         {kSA, 0xE7},
      {kNI, 0xE8},      {kAD, 0xEC},      {kLD, 0xED},      {kNN, 0xF0},        {kAT, 0xF1},         {kTY, 0xF2},
      {kBB, 0xF8},      {kBE, 0xF9},      {kLetterW, 0xD7}, {kLetterS, 0xD3},   {kLetterL, 0xCC},    {kLetterP, 0xD0},
      {kLetterG, 0xC7}, {kLetterI, 0xC9}, {kLetterN, 0xCE}, {kOpenParen, 0xBE}, {kCloseParen, 0xBF},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << "constant " << i;
}

// One record of every kind, decoded from its bytes to its kind and name, and
// read to its last byte. A row without a case here fails the test.
TEST(IeeeRecords, EveryKindDecodesFromItsBytes) {
  const struct {
    const char* bytes;
    Rk kind;
    const char* name;
  } cases[] = {
      {"E0 01 41 01 42", Rk::MB, "MB"},  // first row
      {"E1", Rk::ME, "ME"},
      {"E2 D7 01 05", Rk::ASW, "ASW"},
      {"E2 C9 01 05", Rk::ASI, "ASI"},
      {"E2 CE 01 05", Rk::ASN, "ASN"},
      {"E2 D3 01 05", Rk::ASS, "ASS"},
      {"E2 CC 01 05", Rk::ASL, "ASL"},
      {"E2 D0 01 05", Rk::ASP, "ASP"},
      {"E2 C7 BE 05 BF", Rk::ASG, "ASG"},
      {"E5 01", Rk::SB, "SB"},
      {"E6 01 C1 01 41", Rk::ST, "ST"},
      {"E7 01 02", Rk::SA, "SA"},
      {"E8 01 01 41", Rk::NI, "NI"},
      {"EC 08 04 CC", Rk::AD, "AD"},
      {"ED 01 AA", Rk::LD, "LD"},
      {"F0 01 01 41", Rk::NN, "NN"},
      {"F1 C9 01 00 13", Rk::ATI, "ATI"},
      {"F1 CE 01 00 13 07", Rk::ATN, "ATN"},
      {"F2 01 CE 01 4F 05", Rk::TY, "TY"},
      {"F8 01 05 01 41", Rk::BB, "BB"},
      {"F9", Rk::BE, "BE"},  // last row
  };
  std::set<Rk> seen;
  for (const auto& t : cases) {
    std::string bytes = unhex(t.bytes);
    Read r = read_one(bytes);
    ASSERT_TRUE(r.ok) << t.bytes << ": " << r.error;
    EXPECT_EQ(r.rec.kind, t.kind) << t.bytes;
    EXPECT_STREQ(irec_name(r.rec.kind), t.name) << t.bytes;
    EXPECT_EQ(r.rec.end, bytes.size()) << t.bytes;
    seen.insert(t.kind);
  }
  EXPECT_EQ(seen.size(), kIeeeRecordCount);
  EXPECT_EQ(static_cast<Rk>(0), Rk::MB);
  EXPECT_EQ(static_cast<Rk>(kIeeeRecordCount - 1), Rk::BE);
}

// Bytes that select no row: the fault names the type, and for AT its kinds.
TEST(IeeeRecords, BytesThatSelectNoKindAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"DF", "unknown record type byte 0xDF"},  // below the first row's type byte
      {"E3", "unknown record type byte 0xE3"},  // a gap between rows
      {"FA", "unknown record type byte 0xFA"},  // above the last row's
      {"E2 D8 01 05", "AS record with letter byte 0xD8"},
      {"E2 57 01 05", "AS record with letter byte 0x57"},  // 'W' without its top bit
      {"E2 00", "AS record with letter byte 0x00"},
      {"F1 D7 01 00 13", "AT record with letter byte 0xD7 (ATI or ATN expected)"},
      {"E2", "AS record runs past the end of the file (letter missing)"},
      {"F1", "AT record runs past the end of the file (letter missing)"},
      {"E2 C7 05", "ASG record: byte 0x05 at offset 0x2, expected 0xBE (opening parenthesis)"},
  };
  for (auto [bytes, want] : cases) {
    Read r = read_one(unhex(bytes));
    EXPECT_FALSE(r.ok) << bytes;
    EXPECT_EQ(r.error, want) << bytes;
  }
}

}  // namespace
