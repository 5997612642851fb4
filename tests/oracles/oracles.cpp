// The oracles over the dump tools' walk of a module and scan of a load file.
#include "tests/oracles/oracles.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/fileio.h"
#include "support/format.h"
#include "tools/aout_scan/ascan.h"
#include "tools/ieee_reader/iwalk.h"
#include "tools/views/iimg.h"

using ull = unsigned long long;

// A fault worded as the programs word it.
static std::string fault_text(const AoutFault& f) { return format("offset 0x%llX: %s", (ull)f.at, f.text.c_str()); }
static std::string fault_text(const WalkFault& f) { return format("offset 0x%llX: %s", (ull)f.at, f.text.c_str()); }

// Only the fault the walk records decides the result. The decode error and its offset are needed
// for the call, not for the answer.
std::string ieee_check(std::string_view module) {
  SeekableInput src;
  src.open_memory(module);
  IeeeWalk w;
  std::string decode_error;
  uint64_t decode_at = 0;
  iwalk_run(w, src, nullptr, decode_error, decode_at);
  return w.fault ? fault_text(*w.fault) : std::string();
}

std::vector<ImageChunk> ieee_image(std::string_view module, std::string& error) {
  SeekableInput src;
  src.open_memory(module);
  IeeeWalk w;
  uint64_t decode_at = 0;
  // iwalk_run puts its message in error. The offset is then set in front of it, so both checks and
  // images word a failure the same way.
  if (!iwalk_run(w, src, nullptr, error, decode_at)) {
    error = format("offset 0x%llX: %s", (ull)decode_at, error.c_str());
    return {};
  }
  std::vector<ImageChunk> chunks;
  for (const ImagePiece& p : iimg_pieces(w.runs)) {
    // A piece that does not start where the last chunk ends opens a new chunk: after 4 bytes at
    // 0x100, a piece at 0x104 continues it, one at 0x108 does not. The chunk must exist before the
    // read, whose callback appends to chunks.back().
    if (chunks.empty() || chunks.back().address + chunks.back().bytes.size() != p.address)
      chunks.push_back(ImageChunk{p.address, {}});
    iimg_read(src, w.runs[p.run], p,
              [&](const uint8_t* d, size_t n) { chunks.back().bytes.append(reinterpret_cast<const char*>(d), n); });
  }
  return chunks;
}

std::string aout_check(std::string_view load_file) {
  SeekableInput src;
  src.open_memory(load_file);
  AoutScan s;
  ascan_run(s, src, nullptr);
  return s.fault ? fault_text(*s.fault) : std::string();
}

std::vector<ImageChunk> aout_image(std::string_view load_file, std::string& error) {
  SeekableInput src;
  src.open_memory(load_file);
  AoutScan s;
  ascan_run(s, src, nullptr);
  // Only damage empties the image. A fault, which aout_check reports, is not looked at here.
  if (s.damage) {
    error = fault_text(*s.damage);
    return {};
  }
  uint64_t stored = 0;
  for (const aout::LoadSection& sec : s.f.sections) stored += sec.rec.stored;
  // The sum is 64 bits wide so that many 32-bit sizes cannot wrap and pass this test.
  if (stored > s.f.h.image_size) {
    error = format("the sections store 0x%llX bytes, the image holds 0x%X", (ull)stored, s.f.h.image_size);
    return {};
  }
  std::vector<ImageChunk> chunks;
  auto place = [&](uint64_t address, uint64_t from, uint64_t n) {
    // Without this return an empty run would leave an empty chunk behind and split its neighbours.
    if (n == 0) return;
    if (chunks.empty() || chunks.back().address + chunks.back().bytes.size() != address)
      chunks.push_back(ImageChunk{address, {}});
    chunks.back().bytes.append(load_file.substr(from, n));
  };
  uint64_t block = s.f.lay.image_at;  // each section's stored bytes, section after section
  for (size_t i = 0; i < s.f.sections.size(); ++i) {
    const aout::SectionRec& sec = s.f.sections[i].rec;
    uint64_t at = sec.start, left = sec.stored, from = block;
    // The next section's bytes begin after all of this one's, however many of them the ranges
    // place.
    block += sec.stored;
    if (s.f.has_ranges && !(s.f.holes && s.f.sections[i].kind == aout::kKindNoRanges)) {
      for (const aout::RangeRec& r : s.f.ranges) {
        if (r.section != i + 2 || r.end < r.start) continue;
        // With holes, the bytes from the cursor up to the hole are placed, or none if the hole
        // starts before the cursor. For start 0x1000, 4 stored bytes and a hole 0x1002-0x1004, two
        // bytes go to 0x1000 and the last two to 0x1004.
        uint64_t n =
            s.f.holes ? r.start - std::min<uint64_t>(at, r.start) : r.end - r.start;  // bytes before the hole, or the run
        uint64_t to = s.f.holes ? at : r.start;
        n = std::min(n, left);
        place(to, from, n);
        from += n;
        left -= n;
        at = s.f.holes ? r.end : at;
      }
      // Runs name each stretch they load, so bytes left over are not placed. With holes, the rest
      // follows the last hole.
      if (!s.f.holes) continue;
    }
    place(at, from, left);
  }
  // Sections need not come in address order, and may overlap: then the
  // memory holds what the later section loads, as when a module's data part
  // loads them one after the other.
  bool overlap = false;
  {
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const ImageChunk& c : chunks) spans.emplace_back(c.address, c.address + c.bytes.size());
    std::sort(spans.begin(), spans.end());
    // Once sorted by start, comparing neighbours is enough: if two spans overlap, some adjacent
    // pair does too.
    for (size_t i = 1; i < spans.size() && !overlap; ++i) overlap = spans[i].first < spans[i - 1].second;
  }
  if (overlap) {
    std::map<uint64_t, char> memory;
    // The chunks are still in load order here, so a later byte overwrites an earlier one. Sorting
    // them first would lose that rule.
    for (const ImageChunk& c : chunks)
      for (size_t i = 0; i < c.bytes.size(); ++i) memory[c.address + i] = c.bytes[i];
    chunks.clear();
    for (const auto& [address, byte] : memory) chunks.push_back(ImageChunk{address, std::string(1, byte)});
  }
  std::stable_sort(chunks.begin(), chunks.end(),
                   [](const ImageChunk& a, const ImageChunk& b) { return a.address < b.address; });
  std::vector<ImageChunk> merged;
  for (ImageChunk& c : chunks) {
    if (!merged.empty() && merged.back().address + merged.back().bytes.size() == c.address)
      merged.back().bytes += c.bytes;
    else
      merged.push_back(std::move(c));
  }
  return merged;
}
