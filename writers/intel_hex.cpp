// The Intel hex writer's records: formatted from a table of digit pairs
// straight into the output buffer, many records per write.
#include "writers/intel_hex.h"

#include <array>
#include <cstring>

#include "support/format.h"

// The two upper-case hex digits of every byte value, so that a byte is one
// table load and one two-byte store.
static constexpr std::array<std::array<char, 2>, 256> kPairs = [] {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> t{};
  for (unsigned v = 0; v < 256; ++v) t[v] = {digits[v >> 4], digits[v & 15]};
  return t;
}();

static inline char* put_byte(char* p, unsigned v, unsigned& sum) {
  std::memcpy(p, kPairs[v].data(), 2);
  sum += v;
  return p + 2;
}

// The host's text line end ("\n", or "\r\n" on Windows).
static inline char* put_line_end(char* p) {
  std::memcpy(p, kTextLineEnd.data(), kTextLineEnd.size());
  return p + kTextLineEnd.size();
}

// Longest line: ':', count, address, type, the data, checksum, line end.
static constexpr size_t kMaxLine = 1 + 2 * (kHexMaxRecord + 5) + kTextLineEnd.size();

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

IntelHexWriter::IntelHexWriter(OutSink& sink, const IntelHexOptions& o, IntelHexFaults& faults)
    : sink_(sink), o_(o), faults_(faults), every_(o.every_stretch) {
  if (o_.words && o_.record_length % 2 != 0) ++o_.record_length;  // records of whole words
}

// Ends a record: the checksum, the line end.
void IntelHexWriter::line(char* line, char* p, unsigned sum) {
  p = put_byte(p, (0x100 - (sum & 0xFF)) & 0xFF, sum);
  p = put_line_end(p);
  sink_.write(line, static_cast<size_t>(p - line));
  if (sink_.failed()) faults_.write_failed();
}

void IntelHexWriter::record(std::string_view text) {
  constexpr size_t kTail = 3 + kTextLineEnd.size();  // ':', checksum, line end
  char buf[2 * (kHexMaxRecord + 5) + kTail];
  unsigned sum = 0;
  char* p = buf;
  *p++ = ':';
  for (size_t i = 0; i + 1 < text.size() && p < buf + sizeof buf - kTail; i += 2)
    p = put_byte(p, static_cast<unsigned>(hex_value(text[i]) << 4 | hex_value(text[i + 1])), sum);
  line(buf, p, sum);
}

void IntelHexWriter::data(uint32_t count, uint32_t address, const uint8_t* bytes) {
  if (o_.skip_zero_records && count > 0 && std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; }))
    return;
  if (count > kHexMaxRecord) faults_.record_too_long();
  // Formatted straight into the output buffer: data records are nearly all
  // of the output.
  char* const start = reinterpret_cast<char*>(sink_.room(kMaxLine));
  unsigned sum = 0;
  char* p = start;
  *p++ = ':';
  p = put_byte(p, count, sum);
  p = put_byte(p, address >> 8 & 0xFF, sum);
  p = put_byte(p, address & 0xFF, sum);
  p = put_byte(p, kHexData, sum);
  for (uint32_t i = 0; i < count; ++i) p = put_byte(p, bytes[i], sum);
  p = put_byte(p, (0x100 - (sum & 0xFF)) & 0xFF, sum);
  p = put_line_end(p);
  sink_.commit(static_cast<size_t>(p - start));
  if (sink_.failed()) faults_.write_failed();
}

void IntelHexWriter::extended(uint32_t page) {
  if (o_.segments) {
    record(format("020000%02X%04X", kHexSegment, (page & 0xF) << 12));
    reader_page_ = page & 0xF;
  } else {
    record(format("020000%02X%04X", kHexLinear, page & 0xFFFF));
    reader_page_ = page & 0xFFFF;
  }
}

void IntelHexWriter::start_address(uint32_t hi, uint32_t lo) {
  record(format("040000%02X%04X%04X", o_.segments ? kHexStartSegment : kHexStartLinear, hi, lo));
}

void IntelHexWriter::end() { record(format("000000%02X", kHexEnd)); }
