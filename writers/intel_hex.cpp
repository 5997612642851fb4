// The Intel hex writer's records: formatted from a table of digit pairs
// straight into the output buffer, many records per write.
#include "writers/intel_hex.h"

#include <cstring>

#include "support/format.h"

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

IntelHexRecords::IntelHexRecords(OutSink& sink, const IntelHexOptions& o, IntelHexFaults& faults)
    : sink_(sink), o_(o), faults_(faults), every_(o.every_stretch) {
  if (o_.words && o_.record_length % 2 != 0) ++o_.record_length;  // records of whole words
}

// Ends a record: the checksum, the line end.
void IntelHexRecords::line(char* line, char* p, unsigned sum) {
  p = hex_detail::put_byte(p, (0x100 - (sum & 0xFF)) & 0xFF, sum);
  p = hex_detail::put_line_end(p);
  sink_.write(line, static_cast<size_t>(p - line));
  if (sink_.failed()) faults_.write_failed();
}

void IntelHexRecords::record(std::string_view text) {
  constexpr size_t kTail = 3 + kTextLineEnd.size();  // ':', checksum, line end
  char buf[2 * (kHexMaxRecord + 5) + kTail];
  unsigned sum = 0;
  char* p = buf;
  *p++ = ':';
  for (size_t i = 0; i + 1 < text.size() && p < buf + sizeof buf - kTail; i += 2)
    p = hex_detail::put_byte(p, static_cast<unsigned>(hex_value(text[i]) << 4 | hex_value(text[i + 1])), sum);
  line(buf, p, sum);
}

void IntelHexRecords::extended(uint32_t page) {
  if (o_.segments) {
    record(format("020000%02X%04X", kHexSegment, (page & 0xF) << 12));
    reader_page_ = page & 0xF;
  } else {
    record(format("020000%02X%04X", kHexLinear, page & 0xFFFF));
    reader_page_ = page & 0xFFFF;
  }
}

void IntelHexRecords::finish() {
  if (o_.start_given)
    record(format("040000%02X%04X%04X", o_.segments ? kHexStartSegment : kHexStartLinear, o_.start_hi, o_.start_lo));
  record(format("000000%02X", kHexEnd));
}
