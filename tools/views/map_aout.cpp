// The memory map of an a.out load file, from the structural scan: each
// section's loaded stretches are the model's stored stretches -- what lies
// outside its holes, its runs, or its stored bytes from the start on -- as
// absform places them, where the section's range records are sound; where
// they are not, its loads are unknown. The kind is the section type that absform gives the
// section in its module.
#include "tools/views/map_aout.h"

#include "support/format.h"

using ull = unsigned long long;

bool map_from_aout(const AoutScan& s, const std::string& name, MemoryMap& m, std::string& why) {
  if (s.damage) {
    // The first fault, which may come before the block that the file cannot hold.
    why = format("damaged load file: offset 0x%llX: %s", (ull)s.fault->at, s.fault->text.c_str());
    return false;
  }
  m.file = name;
  m.unit = "bytes";
  m.sections.clear();
  for (size_t i = 0; i < s.f.sections.size(); ++i) {
    const aout::LoadSection& ls = s.f.sections[i];
    MapSection sec;
    sec.number = static_cast<unsigned>(i + 2);
    sec.name = s.section_names[i];
    sec.start = ls.rec.start;
    sec.size = ls.rec.size;
    // Only what the file's own range records say: faulty ones leave the loads unknown.
    sec.known = i < s.loads_known.size() && s.loads_known[i];
    if (sec.known)
      for (const aout::Stretch& st : aout::load_stretches(s.f, i))
        sec.loaded.push_back({st.address, st.address + st.length});
    map_normalise(sec);
    MapSectionType t{s.any_section_type, s.type_desc[i], s.type_kind[i], ls.rec.stored};
    std::string source = !t.types_known ? std::string("no class-1 records")
                                     : format("type %d", static_cast<int>(map_type_number(t)));
    map_set_kind(sec, map_type_letter(t), format("%s, kind 0x%02X", source.c_str(), ls.kind));
    m.sections.push_back(std::move(sec));
  }
  return true;
}
