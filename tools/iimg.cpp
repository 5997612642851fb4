// Writing the loaded image as Intel hex or binary, piece by piece in address
// order, streaming the bytes from the module's LD records.
#include "tools/iimg.h"

#include <iterator>
#include <map>
#include <ostream>

#include "ieee/ieee_codes.h"
#include "support/format.h"
#include "tools/dtext.h"

// Lays the runs over each other in their order, so a later run replaces the bytes an earlier one
// put at the same address. Runs [0, 10) and then [4, 6) give three pieces: [0, 4) from run 0, [4,
// 6) from run 1 and [6, 10) from run 0 at offset 6.
std::vector<ImagePiece> iimg_pieces(const std::vector<ImageRun>& runs) {
  std::map<uint64_t, ImagePiece> m;  // by address; pieces never overlap
  for (size_t i = 0; i < runs.size(); ++i) {
    uint64_t a = runs[i].address, b = a + runs[i].length;
    // An empty run must not reach m[a] below, where it would replace a piece that begins at a with
    // one of length 0.
    if (a == b) continue;
    auto it = m.lower_bound(a);
    if (it != m.begin()) {  // a piece that begins before a and reaches into [a, b)
      auto p = std::prev(it);
      uint64_t pend = p->first + p->second.length;
      if (pend > a) {
        // The run ends inside this piece, so the bytes from b on become a piece of their own; its
        // offset moves by the same distance as its address and still counts from the start of the
        // old run.
        if (pend > b) {
          ImagePiece tail = p->second;
          tail.offset += b - p->first;
          tail.address = b;
          tail.length = pend - b;
          m[b] = tail;
        }
        p->second.length = a - p->first;
      }
    }
    it = m.lower_bound(a);
    while (it != m.end() && it->first < b) {  // pieces that begin inside [a, b)
      uint64_t end = it->first + it->second.length;
      if (end > b) {
        ImagePiece tail = it->second;
        tail.offset += b - it->first;
        tail.address = b;
        tail.length = end - b;
        m.erase(it);
        m[b] = tail;
        break;
      }
      it = m.erase(it);
    }
    m[a] = ImagePiece{a, b - a, i, 0};
  }
  std::vector<ImagePiece> out;
  out.reserve(m.size());
  for (auto& [addr, p] : m) out.push_back(p);
  return out;
}

// Hands the bytes of p to put in slices of at most 127. It walks the run's LD records from the
// first one, because p.offset counts data bytes and not file bytes.
void iimg_read(const ByteSrc& src, const ImageRun& run, const ImagePiece& p,
               const std::function<void(const uint8_t*, size_t)>& put) {
  ByteCursor c(src);
  c.seek(run.file_at);
  uint64_t skip = p.offset, left = p.length;
  uint8_t buf[127];
  while (left > 0) {
    int t = c.get(), n = c.get();
    if (t != kLD || n <= 0 || n >= 0x80) return;  // the walk has read these records before
    // With offset 300 and records of 127 bytes, two records are passed over and skip is 46 at the
    // third, which gives its last 81 bytes.
    if (skip >= static_cast<uint64_t>(n)) {
      skip -= n;
      c.skip(n);
      continue;
    }
    if (c.read(buf, n) != static_cast<size_t>(n)) return;
    size_t from = static_cast<size_t>(skip);
    size_t k = static_cast<size_t>(std::min<uint64_t>(n - from, left));
    put(buf + from, k);
    skip = 0;
    left -= k;
  }
}

namespace {

// Text or bytes collected in a buffer and written in large blocks.
class Out {
 public:
  explicit Out(std::ostream& os) : os_(os) {}
  // Too late for a writer that must report a failed write, so the writers flush themselves before
  // they test the stream.
  ~Out() { flush(); }
  void add(const char* p, size_t n) {
    buf_.append(p, n);
    if (buf_.size() >= 64 * 1024) flush();
  }
  void fill(uint8_t b, uint64_t n) {
    while (n > 0) {
      size_t k = static_cast<size_t>(std::min<uint64_t>(n, 64 * 1024));
      buf_.append(k, static_cast<char>(b));
      n -= k;
      flush();
    }
  }
  void flush() {
    os_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    buf_.clear();
  }

 private:
  std::ostream& os_;
  std::string buf_;
};

class HexWriter {
 public:
  explicit HexWriter(Out& o) : o_(o) {}
  void record(uint8_t type, uint16_t addr, const uint8_t* data, size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char line[1 + 2 * (4 + 255 + 1) + 1];
    size_t k = 0;
    line[k++] = ':';
    uint8_t sum = 0;
    auto put = [&](uint8_t b) {
      sum = static_cast<uint8_t>(sum + b);
      line[k++] = kDigits[b >> 4];
      line[k++] = kDigits[b & 15];
    };
    put(static_cast<uint8_t>(n));
    put(static_cast<uint8_t>(addr >> 8));
    put(static_cast<uint8_t>(addr));
    put(type);
    for (size_t i = 0; i < n; ++i) put(data[i]);
    // The checksum brings the sum of all the record's bytes to 0 modulo 256: the end record 00 00
    // 00 01 gets FF.
    put(static_cast<uint8_t>(-sum));
    line[k++] = '\n';
    o_.add(line, k);
  }
  // Bytes at consecutive addresses from address on.
  void data(uint64_t address, const uint8_t* p, size_t n) {
    while (n > 0) {
      uint32_t upper = static_cast<uint32_t>(address >> 16);
      // A data record holds just the low 16 address bits; a type 4 record sets the upper 16 for
      // those after it. upper_ starts at 0, so an image below 0x10000 needs none.
      if (upper != upper_) {
        uint8_t ext[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
        record(4, 0, ext, 2);
        upper_ = upper;
      }
      size_t k = std::min<size_t>(n, kLine);
      // 32 bytes at 0x1FFF0 become 16 there and 16 at 0x20000, after a new type 4 record.
      k = static_cast<size_t>(std::min<uint64_t>(k, 0x10000 - (address & 0xFFFF)));
      record(0, static_cast<uint16_t>(address), p, k);
      address += k;
      p += k;
      n -= k;
    }
  }
  static constexpr size_t kLine = 32;

 private:
  Out& o_;
  uint32_t upper_ = 0;
};

}  // namespace

bool iimg_write_hex(const ByteSrc& src, const std::vector<ImageRun>& runs, std::ostream& os, std::string& why) {
  std::vector<ImagePiece> pieces = iimg_pieces(runs);
  if (!pieces.empty() && pieces.back().address + pieces.back().length > 0x100000000ull) {
    why = format("the image reaches address 0x%llX, beyond what Intel hex can address",
                 static_cast<unsigned long long>(pieces.back().address + pieces.back().length - 1));
    return false;
  }
  Out o(os);
  HexWriter hw(o);
  // Bytes of one piece come in LD slices; collect them into full data records.
  uint8_t line[HexWriter::kLine];
  for (const ImagePiece& p : pieces) {
    uint64_t at = p.address;
    size_t have = 0;
    uint64_t line_at = at;
    iimg_read(src, runs[p.run], p, [&](const uint8_t* d, size_t n) {
      while (n > 0) {
        if (have == 0) line_at = at;
        size_t room = HexWriter::kLine - have;
        uint64_t to_boundary = 0x10000 - (at & 0xFFFF);  // records never cross a 64 KiB boundary
        size_t k = static_cast<size_t>(std::min<uint64_t>(std::min(room, n), to_boundary));
        std::copy(d, d + k, line + have);
        have += k;
        at += k;
        d += k;
        n -= k;
        // Handing over at the boundary too makes the next line begin at low address 0. As a full
        // line is emptied here, room is at least 1 in the next round.
        if (have == HexWriter::kLine || (at & 0xFFFF) == 0) {
          hw.data(line_at, line, have);
          have = 0;
        }
      }
    });
    if (have > 0) hw.data(line_at, line, have);
  }
  hw.record(1, 0, nullptr, 0);
  o.flush();
  if (!os) {
    why = "write error";
    return false;
  }
  return true;
}

bool iimg_write_bin(const ByteSrc& src, const std::vector<ImageRun>& runs, uint8_t fill, std::ostream& os,
                    std::string& why) {
  std::vector<ImagePiece> pieces = iimg_pieces(runs);
  if (!pieces.empty()) {
    uint64_t span = pieces.back().address + pieces.back().length - pieces.front().address;
    // Gaps are written out, so two small runs far apart could make a huge file; the limit of 1 GiB
    // is tested before the first byte goes out.
    if (span > (uint64_t{1} << 30)) {
      why = format("the binary image would span 0x%llX bytes (%s); --image=hex writes no gaps",
                   static_cast<unsigned long long>(span),
                   dtext_range(pieces.front().address, pieces.back().address + pieces.back().length).c_str());
      return false;
    }
  }
  Out o(os);
  uint64_t at = pieces.empty() ? 0 : pieces.front().address;
  for (const ImagePiece& p : pieces) {
    // Pieces are sorted and never overlap, so the difference is 0 or the gap's width. The first
    // piece has no gap before it: file offset 0 is the lowest loaded address.
    o.fill(fill, p.address - at);
    iimg_read(src, runs[p.run], p, [&](const uint8_t* d, size_t n) { o.add(reinterpret_cast<const char*>(d), n); });
    at = p.address + p.length;
  }
  o.flush();
  if (!os) {
    why = "write error";
    return false;
  }
  return true;
}
