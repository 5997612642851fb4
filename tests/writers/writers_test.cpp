// The output writers on their own: Intel hex records cut at the record
// length and at 64 K boundaries, extended and start address records of both
// kinds, word addressing, zero records left out, the host's line end; the
// binary writer's gaps.
#include <gtest/gtest.h>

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
    IntelHexWriter w(sink, c.o, f);
    Bytes src{c.bytes};
    w.stretch(c.address, c.bytes.size(), src);
    w.end();
    sink.flush();
    EXPECT_EQ(out, lines(c.want)) << c.what;
  }
}

TEST(IntelHexWriter, StartAddressesAndUnreachableAddresses) {
  for (bool segments : {false, true}) {
    std::string out;
    OutSink sink;
    sink.open_memory(&out);
    Fault f;
    IntelHexWriter w(sink, {.segments = segments}, f);
    w.start_address(0x1234, 0xABCD);
    sink.flush();
    EXPECT_EQ(out, lines({segments ? ":040000031234ABCD3B" : ":040000051234ABCD39"})) << segments;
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

TEST(BinaryWriter, GapsFilledFromTheLowestAddress) {
  std::string out;
  OutSink sink;
  sink.open_memory(&out);
  BinaryWriter w(sink, 0xEE);
  w.put(0x10, reinterpret_cast<const uint8_t*>("\x01\x02"), 2);
  w.put(0x12, reinterpret_cast<const uint8_t*>("\x03"), 1);
  w.put(0x15, reinterpret_cast<const uint8_t*>("\xFF"), 1);
  sink.flush();
  EXPECT_EQ(out, std::string("\x01\x02\x03\xEE\xEE\xFF"));
}

}  // namespace
