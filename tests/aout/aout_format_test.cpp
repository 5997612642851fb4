// The a.out header's block positions: counts of both layouts, with the count
// extension at the top of its range.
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

}  // namespace
