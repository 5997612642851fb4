// The IEEE-695 module writer: one unit that takes the load-file model and
// the target settings and owns everything it writes: the sink, the section
// table, where each part begins, the name counter and the conversion of byte
// quantities into MAUs (callers hand it bytes and addresses; the writer
// converts). Its byte writer writes bytes, numbers in IEEE-695 form, counted
// strings, patchable fixed-width fields, and, with out_record, one record
// from a string of format letters.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstring>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "absform_shared/msg.h"
#include "absform_shared/tgt.h"
#include "aout/load.h"
#include "ieee/ieee_tables.h"
#include "ieee/sec.h"
#include "support/fileio.h"

struct OutState {
  OutSink sink;
};

struct ModuleWriter {
  ModuleWriter(Messages& m, const TgtState& t, aout::LoadFile& f) : msg(m), tgt(t), hd(f) {}
  ModuleWriter(const ModuleWriter&) = delete;
  ModuleWriter& operator=(const ModuleWriter&) = delete;

  // Bytes (a size, an address, a frame offset) in MAUs: divided by the
  // processor's bytes per MAU, as a signed quantity.
  int32_t maus(int32_t bytes) const {
    if (tgt.bytes_per_mau <= 1) return bytes;
    return bytes / tgt.bytes_per_mau;
  }
  uint32_t maus(uint32_t bytes) const { return static_cast<uint32_t>(maus(static_cast<int32_t>(bytes))); }
  // Stores where part p begins, for its ASW record: the one place that
  // fills part. Each part writer calls it first; the rewrite stores the same.
  void begin_part(IeeePart p);

  Messages& msg;
  const TgtState& tgt;  // the processor's row, the tool and the host, read when a part is written
  aout::LoadFile& hd;   // the load file, decoded once; the parts read it by position
  OutState out;
  SecTable sec;
  std::string module_name;
  uint32_t part[kIeeePartCount] = {};  // where each part begins (IeeePart order), announced by ASW0..ASW7
  uint64_t data_size = 0;              // bytes of the data part, measured before the debug part
  uint32_t env_name = 0;               // name index of the environment part, fixed by its first write
  uint32_t name_count = 31;            // bumped before each use: the first index is 32
};

// One out_record argument; its format letter picks the member.
struct Field {
  Field(std::integral auto v) : num(static_cast<uint32_t>(v)) {}
  Field(const char* s) : text(s), length(s ? std::strlen(s) : 0) {}  // measured once, for room and copy
  Field(const std::string& s) : Field(s.c_str()) {}  // up to its first NUL, as for a C string
  Field(std::span<const uint8_t> b) : bytes(b) {}  // 'd': count byte and the bytes
  uint32_t num = 0;
  const char* text = nullptr;
  size_t length = 0;  // of text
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
[[noreturn]] void out_toolarge();  // fatal "module exceeds 4 GiB, ..."
inline uint32_t out_tell(const OutState& o) {
  const uint64_t at = o.sink.tell();
  if (at > kMaxModuleOffset) out_toolarge();
  return static_cast<uint32_t>(at);
}
inline void ModuleWriter::begin_part(IeeePart p) { part[ieee_part_number(p)] = out_tell(out); }
inline uint64_t out_pos(const OutState& o) { return o.sink.tell(); }
inline void out_seek(OutState& o, uint64_t pos) { o.sink.seek(pos); }
inline void out_byte(OutState& o, uint32_t v) { o.sink.put(static_cast<uint8_t>(v)); }
// The bytes out_number writes for v.
constexpr uint32_t out_numsize(uint32_t v) {
  return v < 0x80 ? 1 : v > 0xFFFFFF ? 5 : v > 0xFFFF ? 4 : v > 0xFF ? 3 : 2;
}
namespace out_detail {
// Big-endian stores of 2 and 4 bytes: one store each, whatever the host's order.
inline void store_be16(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    const uint16_t x = __builtin_bswap16(static_cast<uint16_t>(v));
    std::memcpy(p, &x, 2);
  } else {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
  }
}
inline void store_be32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    const uint32_t x = __builtin_bswap32(v);
    std::memcpy(p, &x, 4);
  } else {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
  }
}
}  // namespace out_detail
// Stores v in IEEE-695 form at p (room for 5 bytes) and returns the end:
// below 0x80 the value itself, else 0x80 + n and n bytes, high byte first.
// Only the bytes of the number are stored: after a seek back, the bytes
// behind them are the module's. The sizes are told apart by comparisons,
// smallest first, and each one stores its bytes in at most two stores.
inline uint8_t* out_put_number(uint8_t* p, uint32_t v) {
  using out_detail::store_be16;
  using out_detail::store_be32;
  if (v < 0x80) {
    *p = static_cast<uint8_t>(v);
    return p + 1;
  }
  if (v <= 0xFFFF) {
    if (v <= 0xFF) {
      store_be16(p, 0x8100 | v);
      return p + 2;
    }
    *p = 0x82;
    store_be16(p + 1, v);
    return p + 3;
  }
  if (v <= 0xFFFFFF) {
    store_be32(p, 0x83000000 | v);
    return p + 4;
  }
  *p = 0x84;
  store_be32(p + 1, v);
  return p + 5;
}
inline void out_number(OutState& o, uint32_t v) {
  uint8_t* p = o.sink.room(5);  // one buffer check for the whole number
  o.sink.commit(static_cast<size_t>(out_put_number(p, v) - p));
}
// Records written in place: room for their largest size (most) first, then
// their fields, each byte stored once; the bytes count from the end of the
// statement on. For the records that the debug part writes by the hundred
// thousand.
class OutRecords {
 public:
  OutRecords(OutState& o, size_t most) : sink_(o.sink), start_(o.sink.room(most)), p_(start_) {}
  OutRecords(const OutRecords&) = delete;
  OutRecords& operator=(const OutRecords&) = delete;
  ~OutRecords() { sink_.commit(static_cast<size_t>(p_ - start_)); }
  OutRecords& byte(uint8_t v) {
    *p_++ = v;
    return *this;
  }
  OutRecords& number(std::integral auto v) {
    p_ = out_put_number(p_, static_cast<uint32_t>(v));
    return *this;
  }
  OutRecords& fixed(uint32_t v) {  // 84 and four bytes, high byte first
    p_[0] = 0x84;
    p_[1] = static_cast<uint8_t>(v >> 24);
    p_[2] = static_cast<uint8_t>(v >> 16);
    p_[3] = static_cast<uint8_t>(v >> 8);
    p_[4] = static_cast<uint8_t>(v);
    p_ += 5;
    return *this;
  }
  OutRecords& counted(const char* s, size_t n) {  // count byte and n bytes (most counts them)
    *p_++ = static_cast<uint8_t>(n);
    if (n) std::memcpy(p_, s, n);
    p_ += n;
    return *this;
  }

 private:
  OutSink& sink_;
  uint8_t* const start_;
  uint8_t* p_;
};
inline void out_long(OutState& o, uint32_t v) {
  const uint8_t b[5] = {0x84, static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  o.sink.write(b, sizeof b);
}
inline void out_bytes(OutState& o, std::span<const uint8_t> b) {
  o.sink.put(static_cast<uint8_t>(b.size()));
  o.sink.write(b.data(), b.size());
}
inline void out_string(OutState& o, const char* s) {
  const size_t n = s ? std::strlen(s) : 0;
  o.sink.put(static_cast<uint8_t>(n));
  o.sink.write(s, n);
}
// Letters: b byte, c letter|0x80, d counted bytes, i/l number, L fixed-width
// number, s counted string; any other letter writes nothing and takes nothing.
// Inline: the letters are constants at every call, so the compiler turns a
// record into the plain sequence of its field writes. The record goes into
// the buffer in one piece, behind one check for room: first its largest
// size, then its bytes, each one stored once.
inline void out_record(OutState& o, std::string_view letters, std::initializer_list<Field> args) {
  size_t most = 0;
  const Field* a = args.begin();
  for (char c : letters) {
    if (a == args.end()) break;
    switch (c) {
      case 'b':
      case 'c': most += 1; break;
      case 'd': most += 1 + a->bytes.size(); break;
      case 'i':
      case 'l':
      case 'L': most += 5; break;
      case 's': most += 1 + a->length; break;
      default: continue;
    }
    ++a;
  }
  if (most > OutSink::kBufSize) {  // a record longer than the buffer: field by field
    a = args.begin();
    for (char c : letters) {
      if (a == args.end()) break;
      switch (c) {
        case 'b': out_byte(o, a++->num); break;
        case 'c': out_byte(o, a++->num | 0x80); break;
        case 'd': out_bytes(o, a++->bytes); break;
        case 'i':
        case 'l': out_number(o, a++->num); break;
        case 'L': out_long(o, a++->num); break;
        case 's':
          o.sink.put(static_cast<uint8_t>(a->length));
          o.sink.write(a->text, a->length);
          ++a;
          break;
        default: break;
      }
    }
    return;
  }
  uint8_t* const start = o.sink.room(most);
  uint8_t* p = start;
  a = args.begin();
  for (char c : letters) {
    if (a == args.end()) break;
    switch (c) {
      case 'b': *p++ = static_cast<uint8_t>(a++->num); break;
      case 'c': *p++ = static_cast<uint8_t>(a++->num | 0x80); break;
      case 'd': {
        const std::span<const uint8_t> b = a++->bytes;
        *p++ = static_cast<uint8_t>(b.size());
        if (!b.empty()) std::memcpy(p, b.data(), b.size());
        p += b.size();
        break;
      }
      case 'i':
      case 'l': p = out_put_number(p, a++->num); break;
      case 'L': {
        const uint32_t v = a++->num;
        p[0] = 0x84;
        p[1] = static_cast<uint8_t>(v >> 24);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 8);
        p[4] = static_cast<uint8_t>(v);
        p += 5;
        break;
      }
      case 's': {
        const size_t n = a->length;
        *p++ = static_cast<uint8_t>(n);
        if (n) std::memcpy(p, a->text, n);
        p += n;
        ++a;
        break;
      }
      default: break;
    }
  }
  o.sink.commit(static_cast<size_t>(p - start));
}
