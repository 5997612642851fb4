// The memory map of an IEEE-695 module, from the structural walk: sections
// from their ST, ASS and ASL records, loaded stretches from the LD records
// that the walk assigns to each section. Addresses and sizes stay in MAUs, as
// the module gives them.
#include "tools/views/map_ieee.h"

#include <string>

#include "support/format.h"
#include "tools/ieee_reader/iwalk.h"

using ull = unsigned long long;

namespace {

struct Loads : IwalkVisitor {
  struct Load {
    uint32_t section;
    MapSpan span;
  };
  std::vector<Load> loads;
  void record(const IeeeWalk& w, const Irec& r, size_t) override {
    // After an LD record that the walk took, the load address has moved past its data.
    if (r.kind != Rk::LD || !w.have_load_address || w.cur_section == 0 || w.cur_section > w.sections.size()) return;
    uint64_t maus = r.data.size() / w.bytes_per_mau;
    if (maus == 0) return;
    MapSpan span{w.load_address - maus, w.load_address};
    if (!loads.empty() && loads.back().section == w.cur_section && loads.back().span.end == span.start)
      loads.back().span.end = span.end;  // consecutive LD records: one stretch
    else
      loads.push_back({w.cur_section, span});
  }
};

}  // namespace

bool map_from_ieee(const SeekableInput& src, const std::string& name, MemoryMap& m, std::string& why, std::string& fault) {
  IeeeWalk w;
  Loads v;
  std::string error;
  uint64_t at = 0;
  if (!iwalk_run(w, src, &v, error, at)) {
    if (w.fault) at = w.fault->at, error = w.fault->text;  // the first fault, which may come before
    why = format("damaged module: offset 0x%llX: %s", (ull)at, error.c_str());
    return false;
  }
  fault = w.fault ? format("offset 0x%llX: %s", (ull)w.fault->at, w.fault->text.c_str()) : std::string();
  m.file = name;
  m.unit = w.bits_per_mau == 8 ? "MAUs of 8 bits" : format("MAUs of %u bits", w.bits_per_mau);
  m.sections.clear();
  std::vector<std::vector<MapSpan>> per(w.sections.size());
  for (const Loads::Load& l : v.loads) per[l.section - 1].push_back(l.span);
  for (size_t i = 0; i < w.sections.size(); ++i) {
    const WalkSection& ws = w.sections[i];
    MapSection s;
    s.number = static_cast<unsigned>(i + 1);
    s.name = ws.name;
    map_set_kind(s, ws.letters.size() == 3 ? ws.letters[2] : '?', ws.letters);
    s.start = ws.start;
    s.size = ws.size;
    s.loaded = std::move(per[i]);
    map_normalise(s);
    m.sections.push_back(std::move(s));
  }
  return true;
}
