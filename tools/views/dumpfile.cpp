// Memory dumps: the sparse memory and the readers of Intel hex and raw
// binary dumps. The hex reader takes one record (line) at a time through a
// cursor; every record is checked (the colon, hex digits, the count, the
// checksum, the type) and a dump that ends before its end record is cut.
#include "tools/views/dumpfile.h"

#include <algorithm>
#include <cstring>

#include "support/format.h"

using ull = unsigned long long;

// A sparse memory is kept as byte strings keyed by start address, and the readers below fill it
// record by record or block by block. put keeps the areas disjoint and apart: whatever overlaps or
// touches the new bytes is joined with them into one area, and the new bytes win. The lookups
// depend on this, since a stretch that is held completely then lies in a single area. The readers
// store as they go, so after a failure the memory still holds what came before it.
void DumpMemory::put(uint64_t address, const uint8_t* data, size_t n) {
  if (n == 0) return;
  uint64_t lo = address, hi = address + n;
  std::string bytes;
  auto it = areas_.upper_bound(address);
  if (it != areas_.begin()) {
    auto prev = std::prev(it);
    // The >= also takes in an area that ends exactly at address, so consecutive records grow one
    // area. With 0x100..0x110 held and 4 bytes put at 0x108, lo becomes 0x100 and hi stays 0x110,
    // which keeps the old tail.
    if (prev->first + prev->second.size() >= address) {
      lo = prev->first;
      hi = std::max<uint64_t>(hi, lo + prev->second.size());
      bytes = std::move(prev->second);
      areas_.erase(prev);
    }
  }
  // The areas that start inside or just after the new bytes join them.
  for (it = areas_.lower_bound(lo); it != areas_.end() && it->first <= address + n;) {
    hi = std::max<uint64_t>(hi, it->first + it->second.size());
    // Growing fills with zeros, but none survive: a space between the old areas lies inside the
    // new stretch. With 0x10..0x14 and 0x18..0x1C held, 8 bytes put at 0x12 give one area
    // 0x10..0x1C.
    if (bytes.size() < hi - lo) bytes.resize(hi - lo);
    std::memcpy(bytes.data() + (it->first - lo), it->second.data(), it->second.size());
    it = areas_.erase(it);
  }
  if (bytes.size() < hi - lo) bytes.resize(hi - lo);
  // This copy comes after the old contents are in place, so that the new bytes replace them where
  // both exist.
  std::memcpy(bytes.data() + (address - lo), data, n);
  areas_.emplace(lo, std::move(bytes));
}

// Bytes that no area holds read as zero with held false, so a caller can tell them from stored
// zeros; the result counts the held ones.
size_t DumpMemory::get(uint64_t address, uint8_t* dst, std::vector<bool>& held, size_t n) const {
  held.assign(n, false);
  std::memset(dst, 0, n);
  size_t count = 0;
  auto it = areas_.upper_bound(address);
  // The area before may reach into the stretch. If it ends earlier, to falls below from and the
  // inner loop does nothing.
  if (it != areas_.begin()) --it;
  for (; it != areas_.end() && it->first < address + n; ++it) {
    uint64_t from = std::max(address, it->first), to = std::min(address + n, it->first + it->second.size());
    for (uint64_t a = from; a < to; ++a) {
      dst[a - address] = static_cast<uint8_t>(it->second[a - it->first]);
      held[a - address] = true;
      ++count;
    }
  }
  return count;
}

// Looks only at the last area starting at or before address, and leaves dst untouched when that
// area does not cover all n bytes.
bool DumpMemory::get_all(uint64_t address, uint8_t* dst, size_t n) const {
  auto it = areas_.upper_bound(address);
  if (it == areas_.begin()) return false;
  --it;
  if (address + n > it->first + it->second.size()) return false;
  std::memcpy(dst, it->second.data() + (address - it->first), n);
  return true;
}

// Where both memories hold a byte, the one from other wins.
void DumpMemory::merge(const DumpMemory& other) {
  for (const auto& [start, bytes] : other.areas_) put(start, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Pairs of start and exclusive end, in ascending order.
std::vector<std::pair<uint64_t, uint64_t>> DumpMemory::areas() const {
  std::vector<std::pair<uint64_t, uint64_t>> v;
  for (const auto& [start, bytes] : areas_) v.emplace_back(start, start + bytes.size());
  return v;
}

namespace {

int hex_digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool read_hex(const SeekableInput& src, DumpMemory& memory, std::string& why) {
  InStream c(src.file());
  uint64_t base = 0;  // from the last 02 or 04 record
  uint64_t line = 1;
  // Count, two offset bytes, type and checksum make 5 bytes; the count byte allows up to 255 data
  // bytes more.
  uint8_t rec[5 + 255];
  for (;;) {
    int ch = c.get();
    while (ch == '\r' || ch == '\n' || ch == ' ' || ch == '\t') {
      if (ch == '\n') ++line;
      ch = c.get();
    }
    auto fail = [&](const std::string& text) {
      why = format("line %llu: %s", static_cast<ull>(line), text.c_str());
      return false;
    };
    if (ch < 0) {
      why = format("the dump ends after line %llu without an end record (type 01): it is cut", static_cast<ull>(line - 1));
      return false;
    }
    if (ch != ':') return fail("a record begins with ':', not with " + (ch >= 0x20 && ch < 0x7F ? format("'%c'", ch) : format("byte 0x%02X", ch)));
    // The length is known only after the first byte: a count of 0x10 raises want from 5 to 21.
    size_t have = 0, want = 5;
    while (have < want) {
      int h = c.get(), l = h < 0 ? -1 : c.get();
      // Line ends are tested before the digits, so that a short record is reported as short and
      // not as holding a bad digit.
      if (h < 0 || l < 0 || h == '\r' || h == '\n' || l == '\r' || l == '\n')
        return fail(format("the record ends after %zu of its %zu bytes", have, want));
      if (hex_digit(h) < 0 || hex_digit(l) < 0) return fail("a record holds hex digits only");
      rec[have++] = static_cast<uint8_t>(hex_digit(h) << 4 | hex_digit(l));
      if (have == 1) want = 5 + rec[0];
    }
    // Peeking leaves the line end for the loop above, which counts it.
    int next = c.peek();
    if (next >= 0 && next != '\r' && next != '\n') return fail(format("the record is longer than its count of %u data bytes says", rec[0]));
    uint8_t sum = 0;
    for (size_t i = 0; i < have; ++i) sum = static_cast<uint8_t>(sum + rec[i]);
    // The bytes, checksum included, must add up to 0 modulo 256. For 00 00 00 01 FE the sum is
    // 0xFF, so the wanted checksum is 0xFE - 0xFF = 0xFF.
    if (sum != 0) return fail(format("checksum 0x%02X where the record's bytes want 0x%02X", rec[have - 1], static_cast<uint8_t>(rec[have - 1] - sum)));
    uint32_t offset = uint32_t{rec[1]} << 8 | rec[2];
    uint8_t count = rec[0], type = rec[3];
    const uint8_t* data = rec + 4;
    auto value16 = [&] { return uint32_t{data[0]} << 8 | data[1]; };
    switch (type) {
      case 0: memory.put(base + offset, data, count); break;
      // Reading stops here; whatever follows the end record is not looked at.
      case 1: return true;
      case 2:
      case 4:
        if (count != 2) return fail(format("a type %02u record holds 2 data bytes, not %u", type, count));
        // Each such record replaces the base rather than adding to it: the value 0x1000 gives
        // 0x10000 in type 02 and 0x10000000 in type 04.
        base = type == 2 ? uint64_t{value16()} << 4 : uint64_t{value16()} << 16;
        break;
      case 3:
      case 5:
        if (count != 4) return fail(format("a type %02u record holds 4 data bytes, not %u", type, count));
        break;  // a start address: nothing of the memory
      default: return fail(format("record type %02X is none of 00 to 05", type));
    }
  }
}

}  // namespace

// base applies to raw dumps only, as hex records bring their own addresses.
bool dumpfile_read(const SeekableInput& src, bool raw, uint64_t base, DumpMemory& memory, std::string& why) {
  if (!raw) return read_hex(src, memory, why);
  uint8_t buf[64 * 1024];
  for (uint64_t at = 0; at < src.size();) {
    size_t got = src.read_at(at, buf, static_cast<size_t>(std::min<uint64_t>(sizeof buf, src.size() - at)));
    // A read may return less than asked and the loop goes on from there; only a read of nothing
    // before the known size is an error.
    if (got == 0) {
      why = format("the dump ends at byte %llu of its %llu", static_cast<ull>(at), static_cast<ull>(src.size()));
      return false;
    }
    memory.put(base + at, buf, got);
    at += got;
  }
  return true;
}
