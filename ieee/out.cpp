// The IEEE-695 byte writer.
#include "ieee/out.h"

#include <cstring>

#include "support/fatal.h"
#include "support/format.h"

void out_open(OutState& o, const std::string& path) {
  if (!o.sink.open(path))
    throw FatalError(1, FatalError::To::out, format("Fatal error: cannot open output file \"%s\"\n", path.c_str()));
}

void out_close(OutState& o) {
  if (!o.sink.close()) throw FatalError(1, FatalError::To::out, "Fatal error: cannot write output file\n");
}

uint32_t out_tell(const OutState& o) {
  const uint64_t at = o.sink.tell();
  if (at > kMaxModuleOffset) out_toolarge();
  return static_cast<uint32_t>(at);
}

void out_toolarge() {
  throw FatalError(1, FatalError::To::out, "Fatal error: module exceeds 4 GiB, the limit of its 32-bit file offsets\n");
}

void out_seek(OutState& o, uint64_t pos) { o.sink.seek(pos); }

void out_long(OutState& o, uint32_t v) {
  uint8_t b[5] = {0x84, static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v)};
  o.sink.write(b, sizeof b);
}

void out_bytes(OutState& o, std::span<const uint8_t> b) {
  o.sink.put(static_cast<uint8_t>(b.size()));
  o.sink.write(b.data(), b.size());
}

void out_string(OutState& o, const char* s) {
  size_t n = s ? std::strlen(s) : 0;
  o.sink.put(static_cast<uint8_t>(n));
  o.sink.write(s, n);
}
