// Writing the loaded image as Intel hex or binary, piece by piece in address
// order, streaming the bytes from the module's LD records into the writers
// of writers/ (the Intel hex writer is hexform's).
#include "tools/views/iimg.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <ostream>

#include "ieee/ieee_codes.h"
#include "support/format.h"
#include "tools/dump_text/dtext.h"
#include "writers/binary.h"
#include "writers/intel_hex.h"

std::vector<ImagePiece> iimg_pieces(const std::vector<ImageRun>& runs) {
  std::map<uint64_t, ImagePiece> m;  // by address; pieces never overlap
  for (size_t i = 0; i < runs.size(); ++i) {
    uint64_t a = runs[i].address, b = a + runs[i].length;
    if (a == b) continue;
    auto it = m.lower_bound(a);
    if (it != m.begin()) {  // a piece that begins before a and reaches into [a, b)
      auto p = std::prev(it);
      uint64_t pend = p->first + p->second.length;
      if (pend > a) {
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

void iimg_read(const SeekableInput& src, const ImageRun& run, const ImagePiece& p,
               const std::function<void(const uint8_t*, size_t)>& put) {
  InStream c(src.file());
  c.seek(run.file_at);
  uint64_t skip = p.offset, left = p.length;
  uint8_t buf[127];
  while (left > 0) {
    int t = c.get(), n = c.get();
    if (t != kLD || n <= 0 || n >= 0x80) return;  // the walk has read these records before
    if (skip >= static_cast<uint64_t>(n)) {
      skip -= n;
      c.seek(c.tell() + static_cast<uint64_t>(n));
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

// The bytes of one piece, pulled from the LD records of its run in the
// writer's pieces.
class LdSource {
 public:
  struct Short {};  // the LD records end before the piece does (the walk has read them, so never)
  LdSource(const SeekableInput& src, const ImageRun& run, const ImagePiece& p) : c_(src.file()), skip_(p.offset) {
    c_.seek(run.file_at);
  }
  const uint8_t* take(size_t n, uint8_t* buf) {
    for (size_t done = 0; done < n;) {
      if (left_ == 0) {
        const int t = c_.get(), k = c_.get();
        if (t != kLD || k <= 0 || k >= 0x80) throw Short{};
        if (skip_ >= static_cast<uint64_t>(k)) {
          skip_ -= static_cast<uint64_t>(k);
          c_.seek(c_.tell() + static_cast<uint64_t>(k));
          continue;
        }
        c_.seek(c_.tell() + skip_);
        left_ = static_cast<size_t>(k - static_cast<int>(skip_));
        skip_ = 0;
      }
      const size_t k = std::min(n - done, left_);
      if (c_.read(buf + done, k) != k) throw Short{};
      left_ -= k;
      done += k;
    }
    return buf;
  }

 private:
  InStream c_;
  uint64_t skip_;
  size_t left_ = 0;  // bytes of the current LD record still to take
};

// The pieces through a writer in address order, then its end.
void write_pieces(ImageWriter<LdSource>& out, const SeekableInput& src, const std::vector<ImageRun>& runs,
                  const std::vector<ImagePiece>& pieces) {
  for (const ImagePiece& p : pieces) {
    LdSource bytes(src, runs[p.run], p);
    out.stretch(p.address, p.length, bytes);
  }
  out.end();
}

// The records never leave 32-bit addresses (checked before) and never get
// too long; a failed write is the one fault.
struct Faults : IntelHexFaults {
  struct Failed {};
  [[noreturn]] void unreachable(uint64_t) override { throw Failed{}; }
  [[noreturn]] void record_too_long() override { throw Failed{}; }
  [[noreturn]] void write_failed() override { throw Failed{}; }
};

}  // namespace

bool iimg_write_hex(const SeekableInput& src, const std::vector<ImageRun>& runs, std::ostream& os, std::string& why) {
  std::vector<ImagePiece> pieces = iimg_pieces(runs);
  if (!pieces.empty() && pieces.back().address + pieces.back().length > 0x100000000ull) {
    why = format("the image reaches address 0x%llX, beyond what Intel hex can address",
                 static_cast<unsigned long long>(pieces.back().address + pieces.back().length - 1));
    return false;
  }
  OutSink sink;
  sink.open_stream(&os);
  Faults faults;
  IntelHexWriter<LdSource> hex(sink, IntelHexOptions{}, faults);
  try {
    write_pieces(hex, src, runs, pieces);
  } catch (const Faults::Failed&) {
  } catch (const LdSource::Short&) {
  }
  (void)sink.close();  // the caller checks the stream and names a failed write
  return true;
}

bool iimg_write_bin(const SeekableInput& src, const std::vector<ImageRun>& runs, uint8_t fill, std::ostream& os,
                    std::string& why) {
  std::vector<ImagePiece> pieces = iimg_pieces(runs);
  if (!pieces.empty()) {
    uint64_t span = pieces.back().address + pieces.back().length - pieces.front().address;
    if (span > (uint64_t{1} << 30)) {
      why = format("the binary image would span 0x%llX bytes (%s); --image=hex writes no gaps",
                   static_cast<unsigned long long>(span),
                   dtext_range(pieces.front().address, pieces.back().address + pieces.back().length).c_str());
      return false;
    }
  }
  OutSink sink;
  sink.open_stream(&os);
  BinaryWriter<LdSource> bin(sink, fill);
  try {
    write_pieces(bin, src, runs, pieces);
  } catch (const LdSource::Short&) {
  }
  (void)sink.close();  // the caller checks the stream and names a failed write
  return true;
}
