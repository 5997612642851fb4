// The IEEE-695 byte writer: bytes, numbers in IEEE-695 form, counted strings,
// patchable fixed-width fields, and out_record, which writes one record from
// a string of format letters.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "support/fileio.h"

struct OutState {
  OutSink sink;
};

// One out_record argument; its format letter picks the member.
struct Field {
  Field(std::integral auto v) : num(static_cast<uint32_t>(v)) {}
  Field(const char* s) : text(s) {}
  Field(const std::string& s) : text(s.c_str()) {}
  Field(std::span<const uint8_t> b) : bytes(b) {}  // 'd': count byte and the bytes
  uint32_t num = 0;
  const char* text = nullptr;
  std::span<const uint8_t> bytes;
};

// The module records file positions (part offsets, block starts and sizes)
// in 32-bit fields, so no byte of it may lie past this offset: the module
// end record sits at 0xFFFFFFFF at the latest.
inline constexpr uint64_t kMaxModuleOffset = 0xFFFFFFFF;

void out_open(OutState& o, const std::string& path);  // fatal "cannot open output file"
void out_close(OutState& o);                          // fatal when any write failed
// The write position, for a field of the module: fatal when it does not fit
// in 32 bits. out_pos is the position as it is, for moving back to it.
uint32_t out_tell(const OutState& o);
inline uint64_t out_pos(const OutState& o) { return o.sink.tell(); }
[[noreturn]] void out_toolarge();  // fatal "module exceeds 4 GiB, ..."
void out_seek(OutState& o, uint64_t pos);
inline void out_byte(OutState& o, uint32_t v) { o.sink.put(static_cast<uint8_t>(v)); }
void out_number(OutState& o, uint32_t v);
// The bytes out_number writes for v.
constexpr uint32_t out_numsize(uint32_t v) {
  return v < 0x80 ? 1 : v > 0xFFFFFF ? 5 : v > 0xFFFF ? 4 : v > 0xFF ? 3 : 2;
}
void out_long(OutState& o, uint32_t v);
void out_bytes(OutState& o, std::span<const uint8_t> b);
void out_string(OutState& o, const char* s);
// Letters: b byte, c letter|0x80, d counted bytes, i/l number, L fixed-width
// number, s counted string; any other letter writes nothing and takes nothing.
// Inline: the letters are constants at every call, so the compiler turns a
// record into the plain sequence of its field writes.
inline void out_record(OutState& o, std::string_view letters, std::initializer_list<Field> args) {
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
