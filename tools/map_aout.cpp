// The memory map of an a.out load file, from the structural scan: each
// section's loaded stretches are what lies outside its holes (processor 6),
// its runs (other processors), or its stored bytes from the start on (kind
// 121, and files without a range part) -- as the image is laid out. The
// kind is the section type that absform gives the section in its module.
#include <algorithm>

#include "support/format.h"
#include "tools/ascan.h"
#include "tools/map.h"

using ull = unsigned long long;

bool map_from_aout(const ByteSrc& src, const std::string& name, MemoryMap& m, std::string& why) {
  AoutScan s;
  ascan_run(s, src, nullptr);
  if (s.damage) {
    why = format("damaged load file: offset 0x%llX: %s", (ull)s.damage->at, s.damage->text.c_str());
    return false;
  }
  m.file = name;
  m.unit = "bytes";
  m.sections.clear();
  for (size_t i = 0; i < s.sections.size(); ++i) {
    const aout::SectionRec& rec = s.sections[i];
    const uint8_t kind = i < s.kinds.size() ? s.kinds[i] : 0;
    MapSection sec;
    sec.number = static_cast<unsigned>(i + 2);
    sec.name = i < s.section_names.size() ? s.section_names[i] : std::string();
    sec.start = rec.start;
    sec.size = rec.size;
    std::vector<aout::RangeRec> ranges;
    for (const aout::RangeRec& r : s.ranges)
      if (r.section == i + 2 && r.end > r.start) ranges.push_back(r);
    if (s.has_ranges && !s.holes) {
      for (const aout::RangeRec& r : ranges) sec.loaded.push_back({r.start, r.end});  // runs
    } else if (s.has_ranges && kind != aout::kKindNoRanges) {
      std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
      aout::stretches_between(sec.start, sec.end(), ranges.data(), ranges.size(),
                              [&](uint64_t at, uint64_t n) { sec.loaded.push_back({at, at + n}); });
    } else {
      sec.loaded.push_back({sec.start, sec.start + std::min(rec.stored, rec.size)});
    }
    map_normalise(sec);
    MapSectionType t{s.any_section_type, s.type_desc[i], s.type_kind[i], rec.stored};
    std::string source = !t.types_known ? std::string("no class-1 records")
                                     : format("type %d", static_cast<int>(map_type_number(t)));
    map_set_kind(sec, map_type_letter(t), format("%s, kind 0x%02X", source.c_str(), kind));
    m.sections.push_back(std::move(sec));
  }
  return true;
}
