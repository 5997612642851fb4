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

uint32_t out_tell(const OutState& o) { return static_cast<uint32_t>(o.sink.tell()); }

void out_seek(OutState& o, uint32_t pos) { o.sink.seek(pos); }

void out_number(OutState& o, uint32_t v) {
  if (v < 0x80) {
    o.sink.put(static_cast<uint8_t>(v));
    return;
  }
  int n = v > 0xFFFFFF ? 4 : v > 0xFFFF ? 3 : v > 0xFF ? 2 : 1;
  o.sink.put(static_cast<uint8_t>(0x80 + n));
  for (int i = n - 1; i >= 0; --i) o.sink.put(static_cast<uint8_t>(v >> (8 * i)));
}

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

void out_record(OutState& o, std::string_view letters, std::initializer_list<Field> args) {
  const Field* a = args.begin();
  for (char c : letters) {
    if (a == args.end()) break;
    switch (c) {
      case 'b': out_byte(o, a++->num); break;
      case 'c': out_byte(o, a++->num | 0x80); break;
      case 'd': out_bytes(o, a++->bytes); break;
      case 'i':
      case 'l': out_number(o, a++->num); break;
      case 'L': out_long(o, a++->num); break;
      case 's': out_string(o, a++->text); break;
      default: break;
    }
  }
}
