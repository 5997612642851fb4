// The Intel hex writer: stretches of bytes at consecutive addresses in,
// records out. It cuts each stretch into data records of the record length
// from the stretch's first byte, splits a record that crosses a 64 K
// boundary there, writes an extended address record where the upper address
// bits change for a reader of the output, counts addresses in bytes or in
// 16-bit words, and ends every line with the host's text line end; end()
// writes the start address record (when the options give one) and the
// end-of-file record. What to write (sections, offsets, counts) is the
// caller's choice, through the ImageWriter interface; this is only the
// encoding.
//
//   :LLAAAATT<data>CC   LL bytes, AAAA address, TT type, CC two's complement of the byte sum
//   00 data   01 end of file   02 extended segment   03 start segment   04 extended linear   05 start linear
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/fileio.h"
#include "writers/image_writer.h"

inline constexpr uint8_t kHexData = 0x00;
inline constexpr uint8_t kHexEnd = 0x01;
inline constexpr uint8_t kHexSegment = 0x02;
inline constexpr uint8_t kHexStartSegment = 0x03;
inline constexpr uint8_t kHexLinear = 0x04;
inline constexpr uint8_t kHexStartLinear = 0x05;
inline constexpr uint32_t kHexMaxRecord = 252;  // data bytes a record may hold

struct IntelHexOptions {
  int64_t record_length = 32;  // data bytes of a full record (whole words under word addressing)
  bool words = false;          // addresses count 16-bit words, two bytes each, low byte first
  bool segments = false;       // extended segment records (02) instead of linear ones (04)
  bool every_stretch = false;  // an extended address record before every stretch
  bool skip_zero_records = false;  // records whose bytes are all zero are left out
  // An extended address record for the first stretch, whatever its page,
  // even for one of no bytes (hexform's one segment record of hex16 output,
  // at the first section it converts).
  bool first_address_record = false;
  bool start_given = false;  // a start address record before the end-of-file record
  uint32_t start_hi = 0, start_lo = 0;
};

// What the writer cannot do; the program words the message.
class IntelHexFaults {
 public:
  virtual ~IntelHexFaults() = default;
  [[noreturn]] virtual void unreachable(uint64_t last_address) = 0;  // beyond what the address records reach
  [[noreturn]] virtual void record_too_long() = 0;                   // more than kHexMaxRecord data bytes
  [[noreturn]] virtual void write_failed() = 0;
};

namespace hex_detail {
// The two upper-case hex digits of every byte value, so that a byte is one
// table load and one two-byte store.
inline constexpr std::array<std::array<char, 2>, 256> kPairs = [] {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> t{};
  for (unsigned v = 0; v < 256; ++v) t[v] = {digits[v >> 4], digits[v & 15]};
  return t;
}();
inline char* put_byte(char* p, unsigned v, unsigned& sum) {
  std::memcpy(p, kPairs[v].data(), 2);
  sum += v;
  return p + 2;
}
// Sixteen bytes as 32 digits, in vectors of the compiler (plain SSE2 on
// x86-64): the nibbles of each byte interleaved high first, then '0' + v,
// or 'A' + v - 10 where v > 9.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
inline char* put_sixteen(char* p, const uint8_t* b) {
  Bytes16 v;
  std::memcpy(&v, b, 16);
  const Bytes16 hi = v >> 4, lo = v & 0x0F;
  Bytes16 first = __builtin_shufflevector(hi, lo, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  Bytes16 second = __builtin_shufflevector(hi, lo, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  first += '0' + (reinterpret_cast<Bytes16>(first > 9) & 7);
  second += '0' + (reinterpret_cast<Bytes16>(second > 9) & 7);
  std::memcpy(p, &first, 16);
  std::memcpy(p + 16, &second, 16);
  return p + 32;
}
// put_byte for n bytes: sixteen at a time, their sum in four 16-bit lanes
// of a word (a record's at most 252 bytes add at most 63 * 255 to a lane).
inline char* put_bytes(char* p, const uint8_t* b, uint32_t n, unsigned& sum) {
  static_assert(kHexMaxRecord / 4 * 255 < 0x10000);
  uint64_t lanes = 0;
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    uint64_t x, y;
    std::memcpy(&x, b + i, 8);
    std::memcpy(&y, b + i + 8, 8);
    lanes += (x & 0x00FF00FF00FF00FFull) + (x >> 8 & 0x00FF00FF00FF00FFull) + (y & 0x00FF00FF00FF00FFull) +
             (y >> 8 & 0x00FF00FF00FF00FFull);
    p = put_sixteen(p, b + i);
  }
  sum += static_cast<unsigned>((lanes & 0xFFFF) + (lanes >> 16 & 0xFFFF) + (lanes >> 32 & 0xFFFF) + (lanes >> 48));
  for (; i < n; ++i) p = put_byte(p, b[i], sum);
  return p;
}
// The host's text line end ("\n", or "\r\n" on Windows).
inline char* put_line_end(char* p) {
  std::memcpy(p, kTextLineEnd.data(), kTextLineEnd.size());
  return p + kTextLineEnd.size();
}
// Longest line: ':', count, address, type, the data, checksum, line end.
inline constexpr size_t kMaxLine = 1 + 2 * (kHexMaxRecord + 5) + kTextLineEnd.size();
}  // namespace hex_detail

// The records, whatever the source of the bytes: the part of the writer
// that is no template.
class IntelHexRecords {
 public:
  IntelHexRecords(OutSink& sink, const IntelHexOptions& o, IntelHexFaults& faults);

  // One extended address record for page (the upper address bits).
  void extended(uint32_t page);
  // The start address record (03 with segments, else 05) when the options
  // give one, then the end-of-file record.
  void finish();
  // A record from its text without ':' and checksum ("00000001").
  void record(std::string_view text);
  // One data record of count bytes at the 16-bit address.
  void data(uint32_t count, uint32_t address, const uint8_t* bytes);

 protected:
  uint64_t units(uint64_t bytes) const { return o_.words ? bytes / 2 : bytes; }
  uint64_t occupied(uint64_t bytes) const { return o_.words ? (bytes + 1) / 2 : bytes; }
  void line(char* line, char* p, unsigned sum);

  OutSink& sink_;
  IntelHexOptions o_;
  IntelHexFaults& faults_;
  bool every_ = false;        // every stretch gets its address record (from the first page other than 0 on)
  bool first_ = true;         // no stretch yet
  uint32_t page_ = 0;         // upper address bits of the next data record
  uint32_t reader_page_ = 0;  // what a reader of the output applies now
};

template <class Source>
class IntelHexWriter final : public ImageWriter<Source>, private IntelHexRecords {
 public:
  IntelHexWriter(OutSink& sink, const IntelHexOptions& o, IntelHexFaults& faults) : IntelHexRecords(sink, o, faults) {}

  // n bytes from address unit address on, taken from src in pieces of at
  // most kHexMaxRecord bytes.
  void stretch(uint64_t address, uint64_t n, Source& src) override;
  void end() override { finish(); }

 private:
  void data_part(uint64_t count, uint32_t address, Source& src);
};

// Formatted straight into the output buffer: data records are nearly all of
// the output, so this is inline in the callers' loops.
inline void IntelHexRecords::data(uint32_t count, uint32_t address, const uint8_t* bytes) {
  using namespace hex_detail;
  if (o_.skip_zero_records && count > 0 && std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; }))
    return;
  if (count > kHexMaxRecord) faults_.record_too_long();
  char* const start = reinterpret_cast<char*>(sink_.room(kMaxLine));
  unsigned sum = 0;
  char* p = start;
  *p++ = ':';
  p = put_byte(p, count, sum);
  p = put_byte(p, address >> 8 & 0xFF, sum);
  p = put_byte(p, address & 0xFF, sum);
  p = put_byte(p, kHexData, sum);
  p = put_bytes(p, bytes, count, sum);
  p = put_byte(p, (0x100 - (sum & 0xFF)) & 0xFF, sum);
  p = put_line_end(p);
  sink_.commit(static_cast<size_t>(p - start));
  if (sink_.failed()) faults_.write_failed();
}

// One record of count bytes read from src. Records longer than any record
// may be are still read through in pieces: the input must hold them, and
// zero suppression may leave them out.
template <class Source>
void IntelHexWriter<Source>::data_part(uint64_t count, uint32_t address, Source& src) {
  uint8_t buf[kHexMaxRecord];
  const uint32_t first = static_cast<uint32_t>(std::min<uint64_t>(count, kHexMaxRecord));
  if (count <= kHexMaxRecord) {
    data(first, address, src.take(first, buf));
    return;
  }
  const uint8_t* p = src.take(first, buf);
  bool zero = std::all_of(p, p + first, [](uint8_t b) { return b == 0; });
  for (uint64_t left = count - first; left > 0;) {
    const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(left, kHexMaxRecord));
    p = src.take(k, buf);
    zero = zero && std::all_of(p, p + k, [](uint8_t b) { return b == 0; });
    left -= k;
  }
  if (!(o_.skip_zero_records && zero)) faults_.record_too_long();
}

// Records are cut every record length from the stretch's first byte; one
// that crosses a 64 K boundary is split there, with an extended address
// record between its parts. A full record that ends exactly at the boundary
// is also followed by one; a short record (the stretch's last) is not.
template <class Source>
void IntelHexWriter<Source>::stretch(uint64_t t, uint64_t n, Source& src) {
  if (first_ && o_.first_address_record) extended(static_cast<uint32_t>(t >> 16));
  first_ = false;
  if (n == 0) return;
  const uint64_t last = t + occupied(n) - 1;
  if (last >> 16 > (o_.segments ? 0xFu : 0xFFFFu)) faults_.unreachable(last);
  page_ = static_cast<uint32_t>(t >> 16);
  uint32_t addr = static_cast<uint32_t>(t & 0xFFFF);
  if (page_ != 0) every_ = true;
  if (every_ || page_ != reader_page_) extended(page_);
  const uint64_t len = static_cast<uint64_t>(o_.record_length);
  for (uint64_t k = 0; k < n;) {
    const bool full = n - k >= len;
    const uint64_t m = full ? len : n - k;
    if (addr + occupied(m) >= 0x10000) {
      const uint64_t first = std::min<uint64_t>(m, o_.words ? 2 * (0x10000 - addr) : 0x10000 - addr);
      const uint64_t rest = m - first;
      data_part(first, addr, src);
      ++page_;
      addr = 0;
      every_ = true;
      if (full || rest > 0) extended(page_);
      if (rest > 0) {
        data_part(rest, 0, src);
        addr = static_cast<uint32_t>(units(rest));
      }
    } else {
      data_part(m, addr, src);
      addr += static_cast<uint32_t>(units(m));
    }
    k += m;
  }
}
