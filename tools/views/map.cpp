// The memory map: sections in address order with their holes, the gaps and
// overlaps between them, and the text form of the map.
#include "tools/views/map.h"

#include <algorithm>
#include <numeric>
#include <ostream>

#include "aout/aout_format.h"
#include "support/format.h"
#include "tools/dump_text/dtext.h"

using ull = unsigned long long;

// Sorting by start comes first because the merge looks just at the last stretch kept, and clipping
// to the section leaves that order intact.
void map_normalise(MapSection& s) {
  std::vector<MapSpan> in = std::move(s.loaded), out;
  std::sort(in.begin(), in.end(), [](const MapSpan& a, const MapSpan& b) { return a.start < b.start; });
  for (MapSpan p : in) {
    p.start = std::max(p.start, s.start);
    p.end = std::min(p.end, s.end());
    // Drops empty stretches and those wholly outside the section, since clipping leaves them with
    // an end at or before their start.
    if (p.end <= p.start) continue;
    if (!out.empty() && p.start <= out.back().end)
      out.back().end = std::max(out.back().end, p.end);
    else
      out.push_back(p);
  }
  s.loaded = std::move(out);
}

// Relies on map_normalise having run, so that the stretches are ascending and inside the section.
// With start 0x100, size 0x20 and 0x108..0x110 loaded, the holes are 0x100..0x108 and
// 0x110..0x120.
std::vector<MapSpan> map_holes(const MapSection& s) {
  std::vector<MapSpan> holes;
  if (!s.known) return holes;
  uint64_t at = s.start;
  for (const MapSpan& p : s.loaded) {
    if (p.start > at) holes.push_back({at, p.start});
    at = std::max(at, p.end);
  }
  if (at < s.end()) holes.push_back({at, s.end()});
  return holes;
}

int32_t map_type_number(const MapSectionType& t) {
  if (t.type >= 0) return t.type;  // a class-92 record wins, whatever the order
  if (t.kind >= 0) return t.kind == aout::kKindCode ? 1 : 2;
  return 1;
}

// Without any class-1 record absform never looks at the types: every
// section is code. Unknown types are code too (absform warns about them).
char map_type_letter(const MapSectionType& t) {
  if (!t.types_known) return 'P';
  switch (map_type_number(t)) {
    // Type 2 with nothing stored has no contents to show, so it takes the same letter as type 3.
    case 2: return t.stored != 0 ? 'R' : 'D';
    case 3: return 'D';
    default: return 'P';
  }
}

void map_set_kind(MapSection& s, char letter, const std::string& why) {
  const char* name = letter == 'P' ? "code" : letter == 'R' ? "data" : letter == 'D' ? "uninitialised" : "section";
  // A letter other than P, R or D, such as the '?' that map_from_ieee passes, is named "section"
  // but drawn as data.
  s.draw = letter == 'P' ? MapKind::code : letter == 'D' ? MapKind::zero : MapKind::data;
  s.kind = format("%s (%s)", name, why.c_str());
}

// A plain sum is exact because merged stretches share no address.
static uint64_t loaded_total(const MapSection& s) {
  uint64_t n = 0;
  for (const MapSpan& p : s.loaded) n += p.size();
  return n;
}

// The addresses that at least `depth` of the stretches cover.
static uint64_t covered(std::vector<MapSpan> spans, int depth) {
  std::vector<std::pair<uint64_t, int>> edges;
  for (const MapSpan& p : spans)
    if (p.end > p.start) edges.insert(edges.end(), {{p.start, 1}, {p.end, -1}});
  std::sort(edges.begin(), edges.end());  // at one address, ends (-1) before starts
  uint64_t n = 0, at = 0;
  int level = 0;
  for (auto [a, step] : edges) {
    // level still holds the cover of at..a here, so the length is added before this edge's step is
    // applied.
    if (level >= depth) n += a - at;
    at = a;
    level += step;
  }
  return n;
}

std::vector<MapRow> map_rows(const MemoryMap& m, MapTotals* totals) {
  // Indexes are sorted instead of sections, so that rows can refer to MemoryMap::sections, which
  // stays in file order.
  std::vector<size_t> order(m.sections.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const MapSection &x = m.sections[a], &y = m.sections[b];
    return x.start != y.start ? x.start < y.start : x.end() < y.end();
  });
  MapTotals t;
  std::vector<MapRow> rows;
  bool first = true;
  // The highest end is kept, not the previous section's, because a long section can outlast later
  // ones. After 0..100 and 10..20, a section at 50..60 overlaps the first one and follows no gap.
  uint64_t reach = 0;  // the highest end so far
  size_t reacher = 0;  // the section that reaches it
  for (size_t i : order) {
    const MapSection& s = m.sections[i];
    if (first) {
      t.span = {s.start, s.end()};
    } else if (s.start > reach) {
      rows.push_back({MapRow::gap, {reach, s.start}, i, reacher});
      t.gaps += s.start - reach;
    }
    rows.push_back({MapRow::section, {s.start, s.end()}, i, i});
    for (const MapSpan& h : map_holes(s)) {
      rows.push_back({MapRow::hole, h, i, i});
      t.holes += h.size();
    }
    // A section that starts exactly at reach makes neither a gap nor an overlap, and an empty one
    // inside another shares no address. The row names just the section that reaches furthest, even
    // if others overlap here as well.
    if (!first && s.start < reach && s.size > 0) {
      rows.push_back({MapRow::overlap, {s.start, std::min(reach, s.end())}, i, reacher});
      ++t.overlaps;
    }
    if (first || s.end() > reach) {
      reach = s.end();
      reacher = i;
    }
    t.span.end = std::max(t.span.end, s.end());
    t.known = t.known && s.known;
    first = false;
  }
  if (totals) {
    std::vector<MapSpan> extents, loads;
    for (const MapSection& s : m.sections) {
      extents.push_back({s.start, s.end()});
      loads.insert(loads.end(), s.loaded.begin(), s.loaded.end());
    }
    // The totals are recounted over all sections together, since adding up sections would count
    // shared addresses twice.
    t.in_sections = covered(extents, 1);
    t.shared = covered(extents, 2);
    t.loaded = covered(loads, 1);
    // Replaces the sum of the hole rows, because a hole in one section may be loaded by another.
    // If 0..16 loads 0..8 and a second section loads all of 8..16, the rows show a hole of 8 but
    // the total is 0.
    t.holes = t.known ? t.in_sections - t.loaded : 0;
    *totals = t;
  }
  return rows;
}

std::string map_bar(const MapSection& s, size_t cells) {
  std::string bar(cells, ' ');
  if (s.size == 0) return bar;
  if (!s.known) return std::string(cells, '?');
  size_t next = 0;  // first loaded stretch that may meet the cell
  for (size_t c = 0; c < cells; ++c) {
    // size < 2^33 and c <= cells: the products stay far inside 64 bits.
    uint64_t a = s.start + s.size * c / cells, b = s.start + s.size * (c + 1) / cells;
    // With 4 addresses and 32 cells, cell 5 would run from start to start; widened to one address,
    // eight cells in a row show the same address.
    if (b <= a) b = a + 1;  // sections smaller than the bar: a byte per cell
    while (next < s.loaded.size() && s.loaded[next].end <= a) ++next;
    uint64_t covered = 0;
    // Walks on with j and leaves next in place, as a stretch that runs past this cell must be met
    // again by the following one.
    for (size_t j = next; j < s.loaded.size() && s.loaded[j].start < b; ++j)
      covered += std::min(b, s.loaded[j].end) - std::max(a, s.loaded[j].start);
    bar[c] = covered == 0 ? '.' : covered == b - a ? '#' : '+';
  }
  return bar;
}

std::string map_addr(uint64_t a) { return format("0x%08llX", (ull)a); }
static std::string hex(uint64_t n) { return format("0x%llX", (ull)n); }
static std::string label(const MapSection& s) { return format("%u %s", s.number, dtext_quoted(s.name).c_str()); }

// "358 bytes", "64.0 KiB (65536 bytes)": sizes a reader takes in at a glance.
static std::string human(uint64_t n, const std::string& unit) {
  static const char* const kPrefix[] = {"Ki", "Mi", "Gi"};
  if (n < 1024) return format("%llu %s", (ull)n, unit.c_str());
  double v = static_cast<double>(n);
  // n is at least 1024 here, so the loop runs at least once and p is a valid index afterwards.
  // 1536 "MAUs of 16 bits" becomes "1.5 Ki MAUs".
  int p = -1;
  while (v >= 1024 && p < 2) v /= 1024, ++p;
  if (unit == "bytes") return format("%.1f %sB", v, kPrefix[p]);
  return format("%.1f %s %s", v, kPrefix[p], unit.substr(0, unit.find(' ')).c_str());  // "1.0 Mi MAUs"
}

static constexpr size_t kBarCells = 32;

void map_text(const MemoryMap& m, std::ostream& os) {
  MapTotals t;
  std::vector<MapRow> rows = map_rows(m, &t);
  os << format("Memory map of %s: %zu section%s, addresses and sizes in %s\n", m.file.c_str(), m.sections.size(),
               m.sections.size() == 1 ? "" : "s", m.unit.c_str());
  if (m.sections.empty()) return;
  os << format("%-10s  %-10s  %-10s  %-10s  %4s  %-*s  %s\n", "start", "end", "size", "loaded", "used",
               static_cast<int>(kBarCells + 2), "# loaded . hole + both", "section");
  for (const MapRow& r : rows) {
    const MapSection& s = m.sections[r.sec];
    // The table shows the last address inside the span, while spans hold an exclusive end. An
    // empty span has no last address and gets a dash.
    std::string last = r.span.size() ? map_addr(r.span.end - 1) : std::string("-");
    std::string head = format("%-10s  %-10s  %-10s  ", map_addr(r.span.start).c_str(), last.c_str(), hex(r.span.size()).c_str());
    switch (r.type) {
      case MapRow::section: {
        uint64_t loaded = loaded_total(s);
        // The percentage rounds down, so 199 of 200 loaded shows 99% and 100% means fully loaded.
        std::string used = !s.known ? std::string("?")
                           : s.size ? format("%llu%%", (ull)(loaded * 100 / s.size))
                                    : std::string("-");
        os << head
           << format("%-10s  %4s  [%s]  %s %s", s.known ? hex(loaded).c_str() : "?", used.c_str(),
                     map_bar(s, kBarCells).c_str(),
                     label(s).c_str(), s.kind.c_str());
        // The end is exclusive: a section whose last address is 0xFFFFFFFF ends at exactly
        // 0x100000000 and is not marked.
        if (s.end() > 0x100000000ull) os << "  !! beyond 0xFFFFFFFF";
        os << "\n";
        break;
      }
      case MapRow::hole: os << head << "  hole\n"; break;
      case MapRow::gap: os << head << "gap\n"; break;
      case MapRow::overlap:
        os << head
           << format("!! overlap: %s and %s\n", label(s).c_str(), label(m.sections[r.other]).c_str());
        break;
    }
  }
  os << "Span " << map_totals_text(t, m.unit) << "\n";
}

std::string map_totals_text(const MapTotals& t, const std::string& unit) {
  std::string o = format("%s, %s (%s): %s in sections, %s loaded, %s in holes, %s in gaps, ",
                         dtext_range(t.span.start, t.span.end, 8).c_str(), hex(t.span.size()).c_str(),
                         human(t.span.size(), unit).c_str(), hex(t.in_sections).c_str(),
                         t.known ? hex(t.loaded).c_str() : "?", t.known ? hex(t.holes).c_str() : "?",
                         hex(t.gaps).c_str());
  if (t.overlaps == 0) return o + "no overlap";
  // The two numbers count different things: three sections that all cover 0..16 give 2 overlaps
  // over 0x10.
  return o + format("%llu overlap%s over %s", (ull)t.overlaps, t.overlaps == 1 ? "" : "s", hex(t.shared).c_str());
}

// On an unknown option form keeps its former value, so the caller has to check for an empty result
// before using it.
std::string map_option(const std::string& arg, MapForm& form) {
  if (arg == "--map" || arg == "--map=text")
    form = MapForm::text;
  else if (arg == "--map=svg")
    form = MapForm::svg;
  else
    return "unknown option " + arg + " (--map, --map=text or --map=svg)";
  return "";
}
