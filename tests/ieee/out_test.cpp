// The IEEE-695 byte writer: number form, fixed-width fields, records.
#include "ieee/out.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "tests/support/hexstr.h"

namespace {

struct Writer {
  std::string bytes;
  OutState o;
  Writer() { o.sink.open_memory(&bytes); }
  std::string done() {
    o.sink.flush();
    return hex(bytes);
  }
};

TEST(OutNumber, TakesTheSmallestForm) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "00"},
      {127, "7F"},
      {128, "81 80"},
      {255, "81 FF"},
      {256, "82 01 00"},
      {0xFFFF, "82 FF FF"},
      {0x1234, "82 12 34"},
      {65536, "83 01 00 00"},
      {0x123456, "83 12 34 56"},
      {0xFFFFFF, "83 FF FF FF"},
      {16777216, "84 01 00 00 00"},
      {0x12345678, "84 12 34 56 78"},
      {0xFFFFFFFF, "84 FF FF FF FF"},
  };
  for (auto [v, want] : cases) {
    Writer w;
    out_number(w.o, v);
    EXPECT_EQ(w.done(), want) << v;
  }
}

// A number written over earlier bytes after a seek back stores its own bytes
// only: the module's bytes behind it stay as they were.
TEST(OutNumber, AfterASeekBackStoresOnlyItsOwnBytes) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0x7F, "7F EE EE EE EE EE"},          {0x80, "81 80 EE EE EE EE"},
      {0xFEDC, "82 FE DC EE EE EE"},        {0xFEDCBA, "83 FE DC BA EE EE"},
      {0xFEDCBA98, "84 FE DC BA 98 EE"},
  };
  for (auto [v, want] : cases) {
    for (int how = 0; how < 2; ++how) {
      Writer w;
      for (int i = 0; i < 6; ++i) out_byte(w.o, 0xEE);
      const uint32_t end = out_tell(w.o);
      out_seek(w.o, 0);
      if (how == 0)
        out_number(w.o, v);
      else
        OutRecords(w.o, 5).number(v);
      out_seek(w.o, end);
      EXPECT_EQ(w.done(), want) << v << " " << how;
    }
  }
}

TEST(OutLong, AlwaysFiveBytes) {
  Writer w;
  out_long(w.o, 5);
  out_long(w.o, 0x12345678);
  EXPECT_EQ(w.done(), "84 00 00 00 05 84 12 34 56 78");
}

TEST(OutRecord, WritesEachLetter) {
  Writer w;
  out_record(w.o, "bbbL", {0xE2, 0xD7, 3, 0x1234});
  out_record(w.o, "bicccs", {0xE6, 1, 'A', 'S', 'P', "code"});
  out_record(w.o, "s", {""});
  out_record(w.o, "s", {std::string("ab\0c", 4)});  // a string counts up to its first NUL
  const uint8_t data[] = {1, 2, 3};
  out_record(w.o, "bdx", {0xED, std::span<const uint8_t>(data)});  // x writes nothing, takes nothing
  EXPECT_EQ(w.done(), "E2 D7 03 84 00 00 12 34 E6 01 C1 D3 D0 04 63 6F 64 65 00 02 61 62 ED 03 01 02 03");
}

TEST(OutSeek, PatchesInPlaceWithoutChangingTheLength) {
  Writer w;
  out_byte(w.o, 0xAA);
  uint32_t at = out_tell(w.o);
  out_long(w.o, 0);
  out_byte(w.o, 0xBB);
  uint32_t end = out_tell(w.o);
  out_seek(w.o, at);
  out_long(w.o, end);
  out_seek(w.o, end);
  EXPECT_EQ(w.done(), "AA 84 00 00 00 07 BB");
}

TEST(OutClose, WriteErrorIsFatal) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device whose every write fails (/dev/full)";
#endif
  OutState o;
  ASSERT_TRUE(o.sink.open("/dev/full"));
  out_byte(o, 1);
  EXPECT_THROW(out_close(o), std::exception);
}

}  // namespace

// The module writer converts bytes into MAUs with the processor's bytes per
// MAU: a signed division that truncates toward zero, so an address of the
// top half of the space, taken as negative, stays near zero. Up to one byte
// per MAU nothing changes.
TEST(ModuleWriterMaus, DividesSignedByTheBytesPerMau) {
  struct Case {
    int bytes_per_mau;
    int32_t in, want;
  };
  const Case cases[] = {
      {0, INT32_MIN, INT32_MIN}, {0, INT32_MAX, INT32_MAX}, {1, -8, -8},        {1, INT32_MAX, INT32_MAX},
      {2, 0, 0},                 {2, 1, 0},                 {2, 0x1234, 0x91A}, {2, -1, 0},
      {2, -6, -3},               {2, INT32_MAX, 0x3FFFFFFF}, {2, INT32_MIN, -0x40000000},
  };
  std::ostringstream text;
  Messages m{text};
  aout::LoadFile hd;
  for (const Case& c : cases) {
    TgtState t;
    t.bytes_per_mau = c.bytes_per_mau;
    const ModuleWriter w{m, t, hd};
    EXPECT_EQ(w.maus(c.in), c.want) << c.bytes_per_mau << " " << c.in;
    EXPECT_EQ(w.maus(static_cast<uint32_t>(c.in)), static_cast<uint32_t>(c.want)) << c.bytes_per_mau << " " << c.in;
  }
}
