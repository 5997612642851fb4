// absform's reader: the model's buffered cursors (header and sections,
// symbols, image and names) over one open file, read in any interleaving,
// across buffer edges, with counts beyond 16 bits.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "tests/aout/hd_fixture.h"

namespace {

// 257 sections need the section count's high byte; 0x10100 symbol records
// and 0x10003 skipped records need the count extension. The symbol records
// span several input buffers, so some of them straddle a buffer's end.
TEST(HdSymbols, CountsBeyond16BitsAndRecordsAcrossBufferEdges) {
  AoutBuilder b;
  b.skipped(0x10003);
  for (uint32_t i = 0; i < 0xFFFF; ++i) {
    b.symbol({.desc = static_cast<int>(~i & 0xFFFF),
              .value = 0x80000000 | i << 12 | (i & 0xFFF),
              .section = static_cast<int>(i ^ 0x5555),
              .type = static_cast<uint16_t>(i * 7)});
  }
  for (int k = 0; k < 257; ++k) b.section(std::to_string(k) + "s", static_cast<uint32_t>(k) << 8, 0).kind(k & 0xFF);
  AoutFile f = b.build();
  Reader in(f);
  ASSERT_EQ(in.hd.lay.sections, 257u);
  ASSERT_EQ(in.hd.lay.symbols, 0x10100u);
  hd_load(in.hd);
  ASSERT_EQ(in.hd.sections.size(), 257u);
  for (uint32_t k = 0; k < 257; ++k) {
    const aout::LoadSection& s = in.hd.sections[k];
    EXPECT_EQ(s.rec.start, k << 8);
    EXPECT_EQ(s.name, std::to_string(k) + "s");
    EXPECT_EQ(s.kind, static_cast<int>(k & 0xFF));
  }
  aout::SymRec r;
  for (int64_t i = 0; i < 0x10100; ++i) {  // in order: no seeks, buffer after buffer
    ASSERT_TRUE(hd_symbol(in.hd, i, r));
    expect_symbol(r, f.symbols[static_cast<size_t>(i)], i);
  }
  for (int64_t i = 0x10100 - 1; i >= 0; i -= 3) {  // backwards: a seek for each one
    ASSERT_TRUE(hd_symbol(in.hd, i, r));
    expect_symbol(r, f.symbols[static_cast<size_t>(i)], i);
  }
  for (int64_t i : {int64_t{-1}, int64_t{0x10100}, int64_t{0x7FFFFFFF}}) EXPECT_FALSE(hd_symbol(in.hd, i, r)) << i;
}

// The cursors share one open file. Whatever order the calls come in, each
// reads on from where its own last read ended, or seeks where the call
// asks: checked against a model of every stream over many random
// interleavings, with an image of more than one input buffer, the decoded
// sections and range records looked at in between, and image reads that
// jump to a section's block as the data part does.
TEST(HdStreams, AnyInterleavingReadsEachStreamRight) {
  AoutBuilder b;
  b.section("big", 0x10000, 0x12000 + 0x30).hole(0x10100, 0x10110).hole(0x18000, 0x18020).kind(0x78);
  b.stored_bytes(noise(0x12000, 1));
  b.section("small", 0x200, 0x40).hole(0x210, 0x218).stored_bytes(noise(0x38, 2)).kind(0x20);
  b.section("vec", 0, 0x20).stored_bytes(noise(0x20, 3)).kind(121);
  for (int i = 0; i < 40; ++i) {
    b.symbol("sym_" + std::to_string(i) + std::string(static_cast<size_t>(i), 'z'),
             {.flags = 0x40, .desc = i, .value = 0x01020304 * (i + 1), .section = 2 + i % 3});
  }
  b.range({.section = 9, .start = 0x900, .end = 0x910});
  const AoutFile f = b.build();
  const std::tuple<const char*, int> own[] = {{"big", 0x78}, {"small", 0x20}, {"vec", 121}};
  const uint16_t range_sections[] = {2, 3, 4, 9};
  const int64_t nsym = static_cast<int64_t>(f.symbols.size());

  for (uint32_t seed = 1; seed <= 4; ++seed) {
    Reader in(f);
    hd_load(in.hd);
    const uint64_t image_at = in.hd.lay.image_at;
    std::mt19937 rng(seed);
    auto pick = [&rng](uint64_t n) { return rng() % n; };
    size_t section = 0, range = 0;
    int64_t next_symbol = 0;
    uint64_t image = 0;  // model of the image cursor, from the image's start
    for (int step = 0; step < 4000; ++step) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
      switch (pick(6)) {
        case 0: {
          ASSERT_EQ(in.hd.sections.size(), f.sections.size());
          if (section == f.sections.size()) {
            section = 0;
            break;
          }
          const aout::LoadSection& s = in.hd.sections[section];
          EXPECT_EQ(s.rec.start, f.sections[section].start);
          EXPECT_EQ(s.rec.stored, f.sections[section].stored);
          EXPECT_EQ(s.name, std::get<0>(own[section]));
          EXPECT_EQ(s.kind, std::get<1>(own[section]));
          ++section;
          break;
        }
        case 1: {
          const int64_t i = pick(3) == 0 ? static_cast<int64_t>(pick(nsym + 2)) - 1 : next_symbol;
          aout::SymRec r;
          const bool found = hd_symbol(in.hd, i, r);
          ASSERT_EQ(found, i >= 0 && i < nsym) << i;
          if (found) {
            expect_symbol(r, f.symbols[static_cast<size_t>(i)], i);
            next_symbol = i + 1 < nsym ? i + 1 : 0;
          }
          break;
        }
        case 2: {
          const uint32_t offset = f.symbols[pick(f.symbols.size())].name;
          ASSERT_EQ(hd_name(in.hd, offset), f.name_at(offset));
          break;
        }
        case 3: {
          const uint64_t n = 1 + pick(300);
          if (image + n > f.image.size()) {
            image = pick(f.image.size());  // as the data part moves to a section's block
            break;
          }
          std::string got(n, '\0');
          aout::load_read(in.hd, image_at + image, reinterpret_cast<uint8_t*>(got.data()), n);
          ASSERT_EQ(got, f.image.substr(image, n)) << "image at " << image;
          image += n;
          break;
        }
        case 4: {
          const uint16_t sn = range_sections[pick(4)];
          ASSERT_EQ(in.hd.ranges.size(), f.ranges.size());
          const bool want = range < f.ranges.size() && f.ranges[range].section == sn;
          if (want) {
            EXPECT_EQ(in.hd.ranges[range].start, f.ranges[range].start);
            EXPECT_EQ(in.hd.ranges[range].end, f.ranges[range].end);
            ++range;
          }
          break;
        }
        default:
          if (pick(8) == 0) range = 0;
          break;
      }
    }
  }
}

}  // namespace
