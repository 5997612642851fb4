// The output writers on their own: Intel hex records cut at the record
// length and at 64 K boundaries, extended and start address records of both
// kinds, word addressing, zero records left out, the host's line end; the
// binary writer's gaps; both through the one interface, ImageWriter.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "writers/binary.h"
#include "writers/intel_hex.h"

namespace {

struct Bytes {  // a source over a byte string, in order
  std::string b;
  size_t at = 0;
  const uint8_t* take(size_t n, uint8_t*) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(b.data()) + at;
    at += n;
    return p;
  }
};

struct Fault : IntelHexFaults {
  struct Thrown {
    std::string what;
    uint64_t last;
  };
  [[noreturn]] void unreachable(uint64_t last) override { throw Thrown{"unreachable", last}; }
  [[noreturn]] void record_too_long() override { throw Thrown{"too long", 0}; }
  [[noreturn]] void write_failed() override { throw Thrown{"write", 0}; }
};

// The lines written, each with the host's line end.
std::string lines(const std::vector<std::string>& l) {
  std::string s;
  for (const std::string& x : l) s += x + std::string(kTextLineEnd);
  return s;
}

TEST(IntelHexWriter, RecordsAcross64KAndTheRecordsAroundThem) {
  struct Case {
    const char* what;
    IntelHexOptions o;
    uint64_t address;
    std::string bytes;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"bytes, linear, split at the boundary", {.record_length = 4}, 0xFFFE, "\x01\x02\x03\x04\x05\x06",
       {":02FFFE000102FE", ":020000040001F9", ":020000000304F7", ":020002000506F1", ":00000001FF"}},
      {"words, segments: two bytes per address", {.record_length = 3, .words = true, .segments = true}, 0xFFFF,
       "\xAA\xBB\xCC\xDD", {":02FFFF00AABB9B", ":020000021000EC", ":02000000CCDD55", ":00000001FF"}},
      {"an address record before every stretch", {.record_length = 32, .every_stretch = true}, 0xFFFFFF00, "\xFF",
       {":02000004FFFFFC", ":01FF0000FF01", ":00000001FF"}},
      {"zero records left out", {.record_length = 2, .skip_zero_records = true}, 0x10, std::string("\0\0\x7F\0", 4),
       {":020012007F006D", ":00000001FF"}},
  };
  for (const Case& c : cases) {
    std::string out;
    OutSink sink;
    sink.open_memory(&out);
    Fault f;
    IntelHexWriter<Bytes> w(sink, c.o, f);
    Bytes src{c.bytes};
    w.stretch(c.address, c.bytes.size(), src);
    w.end();
    sink.flush();
    EXPECT_EQ(out, lines(c.want)) << c.what;
  }
}

// Data bytes are encoded sixteen at a time with their sum in lanes, the
// rest one by one: every record length up to the longest, with bytes of all
// ones (the largest sums), zeros, and every value in turn, against a plain
// encoding of the record.
TEST(IntelHexWriter, DataRecordsOfEveryLengthMatchAPlainEncoding) {
  auto plain = [](uint32_t address, const std::string& b) {
    std::string r = ":";
    unsigned sum = static_cast<unsigned>(b.size()) + (address >> 8 & 0xFF) + (address & 0xFF);
    char x[16];
    std::snprintf(x, sizeof x, "%02X%04X00", static_cast<unsigned>(b.size()), address);
    r += x;
    for (char c : b) {
      std::snprintf(x, sizeof x, "%02X", static_cast<uint8_t>(c));
      r += x;
      sum += static_cast<uint8_t>(c);
    }
    std::snprintf(x, sizeof x, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return r + x;
  };
  for (int fill = 0; fill < 3; ++fill) {
    for (uint32_t n = 1; n <= kHexMaxRecord; ++n) {
      std::string b(n, '\0');
      for (uint32_t i = 0; i < n; ++i) b[i] = static_cast<char>(fill == 0 ? 0xFF : fill == 1 ? 0 : (i * 151 + n) & 0xFF);
      std::string out;
      OutSink sink;
      sink.open_memory(&out);
      Fault f;
      IntelHexWriter<Bytes> w(sink, {.record_length = n}, f);
      Bytes src{b};
      w.stretch(0xA5C3, n, src);
      sink.flush();
      ASSERT_EQ(out, lines({plain(0xA5C3, b)})) << "length " << n << ", fill " << fill;
    }
  }
}

TEST(IntelHexWriter, StartAddressesAndUnreachableAddresses) {
  for (bool segments : {false, true}) {
    std::string out;
    OutSink sink;
    sink.open_memory(&out);
    Fault f;
    IntelHexWriter<Bytes> w(sink, {.segments = segments, .start_given = true, .start_hi = 0x1234, .start_lo = 0xABCD},
                            f);
    w.end();
    sink.flush();
    EXPECT_EQ(out, lines({segments ? ":040000031234ABCD3B" : ":040000051234ABCD39", ":00000001FF"})) << segments;
    Bytes src{"\x01\x02"};
    const uint64_t top = segments ? 0xFFFFF : 0xFFFFFFFF;  // the last byte each kind reaches
    try {
      w.stretch(top, 2, src);
      ADD_FAILURE() << "reached " << top + 1;
    } catch (const Fault::Thrown& t) {
      EXPECT_EQ(t.what, "unreachable");
      EXPECT_EQ(t.last, top + 1);
    }
  }
}

// Stretches of no bytes mark addresses: nothing is written for them, except
// the one address record of first_address_record, for the first stretch
// whatever its page and bytes. Through the interface, as hexform calls it.
TEST(IntelHexWriter, EmptyStretchesAndTheFirstAddressRecord) {
  struct Case {
    const char* what;
    IntelHexOptions o;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"no first record", {.record_length = 4}, {":020000040002F8", ":01FFFF00AB56", ":00000001FF"}},
      {"the first record, segments, page 0xF (the last a segment reaches)",
       {.record_length = 4, .segments = true, .first_address_record = true},
       {":02000002F0000C", ":020000022000DC", ":01FFFF00AB56", ":00000001FF"}},
      {"the first record, linear, page 0xFFFF", {.record_length = 4, .first_address_record = true},
       {":02000004FFFFFC", ":020000040002F8", ":01FFFF00AB56", ":00000001FF"}},
  };
  for (const Case& c : cases) {
    std::string out;
    OutSink sink;
    sink.open_memory(&out);
    Fault f;
    IntelHexWriter<Bytes> hex(sink, c.o, f);
    ImageWriter<Bytes>& w = hex;
    Bytes src{"\xAB"};
    w.stretch(c.o.segments ? 0xFFFFF : 0xFFFFFFFF, 0, src);  // beyond the bytes' reach: not checked
    w.stretch(0x2FFFF, 0, src);
    w.stretch(0x2FFFF, 1, src);
    w.stretch(0x30000, 0, src);
    w.end();
    sink.flush();
    EXPECT_EQ(out, lines(c.want)) << c.what;
  }
}

TEST(BinaryWriter, GapsFilledFromTheLowestAddress) {
  std::string out;
  OutSink sink;
  sink.open_memory(&out);
  BinaryWriter<Bytes> bin(sink, 0xEE);
  ImageWriter<Bytes>& w = bin;
  Bytes src{"\x01\x02\x03\xFF"};
  w.stretch(0x08, 0, src);  // no bytes: the image does not start here
  w.stretch(0x10, 2, src);
  w.stretch(0x12, 1, src);
  w.stretch(0x15, 1, src);
  w.end();
  sink.flush();
  EXPECT_EQ(out, std::string("\x01\x02\x03\xEE\xEE\xFF"));
}

// A stretch longer than the writer's pieces, and a gap longer than the
// sink's buffer.
TEST(BinaryWriter, LongStretchesAndGaps) {
  std::string out;
  OutSink sink;
  sink.open_memory(&out);
  BinaryWriter<Bytes> w(sink, 0x5A);
  std::string bytes(10000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  Bytes src{bytes + "\xC3"};
  w.stretch(0xFFFFFFFF00000000, bytes.size(), src);
  const uint64_t gap = OutSink::kBufSize + 3;
  w.stretch(0xFFFFFFFF00000000 + bytes.size() + gap, 1, src);
  w.end();
  sink.flush();
  EXPECT_EQ(out, bytes + std::string(gap, '\x5A') + "\xC3");
}

}  // namespace
