// The one decoder of the a.out format: header fields, block positions of
// both layouts with the count extension at the top of its range, and the
// records of both layouts.
#include "aout/aout_format.h"

#include <gtest/gtest.h>

namespace {

aout::Header header_with_every_field() {
  aout::Header h;
  h.sections_lo = 0x02;
  h.sections_hi = 0x01;
  h.skipped = 0x3456;
  h.symbols = 0x789A;
  h.image_size = 0x11223344;
  h.names_size = 0x0A0B0C0D;
  h.count_ext = 0xBC80;  // skipped bits 16-23 = 0xBC, symbols bits 16-23 = 0x80
  return h;
}

TEST(AoutLayout, WideCountsUseEveryBitOfTheCountExtension) {
  const aout::Layout l = aout::layout_of(header_with_every_field(), true, aout::kHeaderWide);
  EXPECT_EQ(l.sections, 0x102u);
  EXPECT_EQ(l.skipped, 0xBC3456u);
  EXPECT_EQ(l.symbols, 0x80789Au);  // needs bit 7 of the extension's low byte
  const uint64_t image_at = 22 + 20ull * 0x102;
  EXPECT_EQ(l.image_at, image_at);
  const uint64_t symbols_at = image_at + 0x11223344ull + 10ull * 0xBC3456;
  EXPECT_EQ(l.symbols_at, symbols_at);
  EXPECT_EQ(l.symbol_at(0x80789A), symbols_at + 14ull * 0x80789A);
  EXPECT_EQ(l.names_at, symbols_at + 14ull * 0x80789A);
  EXPECT_EQ(l.ranges_at, l.names_at + 0x0A0B0C0Dull);
  EXPECT_EQ(l.range_size(), 14u);
}

TEST(AoutLayout, NarrowLayoutIgnoresTheHighCountBytes) {
  const aout::Layout l = aout::layout_of(header_with_every_field(), false, aout::kHeaderNarrow);
  EXPECT_EQ(l.sections, 0x02u);
  EXPECT_EQ(l.skipped, 0x3456u);
  EXPECT_EQ(l.symbols, 0x789Au);
  const uint64_t symbols_at = 20 + 40 + 0x11223344ull + 8ull * 0x3456;
  EXPECT_EQ(l.symbols_at, symbols_at);
  EXPECT_EQ(l.names_at, symbols_at + 12ull * 0x789A);
  EXPECT_EQ(l.range_size(), 12u);
}

// Every field with distinct bytes, read from where the file has it.
TEST(AoutDecode, HeaderFieldsByOffset) {
  const uint8_t b[] = {0x01, 0x04, 0x04, 0x06, 0x08, 0x80, 0x02, 0x01, 0x56, 0x34, 0x9A,
                       0x78, 0x44, 0x33, 0x22, 0x11, 0x0D, 0x0C, 0x0B, 0x0A, 0x80, 0xBC};
  aout::Header h = aout::decode_header(b);
  EXPECT_EQ(h.magic, 0x0401);
  EXPECT_EQ(h.version, 4);
  EXPECT_EQ(h.processor, 6);
  EXPECT_EQ(h.flags, 0x8008);
  EXPECT_EQ(h.sections_lo, 0x02);
  EXPECT_EQ(h.sections_hi, 0x01);
  EXPECT_EQ(h.skipped, 0x3456);
  EXPECT_EQ(h.symbols, 0x789A);
  EXPECT_EQ(h.image_size, 0x11223344u);
  EXPECT_EQ(h.names_size, 0x0A0B0C0Du);
  EXPECT_EQ(h.count_ext, 0);
  EXPECT_EQ(aout::header_size_of(h), aout::kHeaderWide);
  aout::decode_count_ext(h, b + aout::kOffCountExt);
  EXPECT_EQ(h.count_ext, 0xBC80);
  EXPECT_TRUE(aout::magic_ok(h));  // bit 10 is not part of the magic
  EXPECT_TRUE(aout::wide_records(h));
  h.processor = 1;
  EXPECT_FALSE(aout::wide_records(h));
  h.version = 2;
  EXPECT_TRUE(aout::wide_records(h));
  EXPECT_EQ(aout::header_size_of(h), aout::kHeaderNarrow);
}

TEST(AoutDecode, RecordsOfBothLayouts) {
  const uint8_t sym[] = {0x78, 0x56, 0x34, 0x12, 0xFF, 0xDB, 0x22, 0x11, 0xEF, 0xCD, 0xAB, 0x90, 0x07, 0x80};
  aout::SymRec w = aout::decode_symbol(sym, true), n = aout::decode_symbol(sym, false);
  EXPECT_EQ(w.name, 0x12345678u);
  EXPECT_EQ(w.type, 0xDBFF);
  EXPECT_EQ(w.cls(), 0x5B);  // bit 15 is not part of the class
  EXPECT_EQ(w.high_byte(), 0xDB);
  EXPECT_EQ(w.desc, 0x1122);
  EXPECT_EQ(w.value, 0x90ABCDEFu);
  EXPECT_EQ(w.section, 0x8007);
  EXPECT_EQ(n.section, 0x3F);  // narrow: type bits 0-5

  const uint8_t range[] = {0xC5, 0xA4, 0x02, 0x01, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0x03, 0x80};
  aout::RangeRec rw = aout::decode_range(range, true), rn = aout::decode_range(range, false);
  EXPECT_EQ(rw.f0, 0xA4C5);
  EXPECT_EQ(rw.f1, 0x0102);
  EXPECT_EQ(rw.start, 0x11223344u);
  EXPECT_EQ(rw.end, 0x55667788u);
  EXPECT_EQ(rw.section, 0x8003);
  EXPECT_EQ(rn.section, 0x05);  // narrow: bits 0-5 of the first field
  EXPECT_EQ(aout::range_count(range), 0x3344);

  const uint8_t sec[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xFF};
  aout::SectionRec s = aout::decode_section(sec);
  EXPECT_EQ(s.start, 0x04030201u);
  EXPECT_EQ(s.size, 0x08070605u);
  EXPECT_EQ(s.unused, 0x0C0B0A09u);
  EXPECT_EQ(s.stored, 0x100F0E0Du);
  EXPECT_EQ(s.align, 0xFF131211u);
}

// Bit 6 makes a plain symbol public; bit 7 too, unless the magic word has bit 10.
TEST(AoutDecode, Publicity) {
  aout::SymRec s;
  const struct {
    uint16_t type;
    uint32_t flag10;
    bool pub;
  } cases[] = {{0x00, 0, false}, {0x40, 0, true},      {0x40, 0x400, true},
               {0x80, 0, true},  {0x80, 0x400, false}, {0x3F, 0, false}};
  for (auto c : cases) {
    s.type = c.type;
    EXPECT_EQ(aout::is_public(s, c.flag10), c.pub) << c.type << " " << c.flag10;
  }
}

}  // namespace
