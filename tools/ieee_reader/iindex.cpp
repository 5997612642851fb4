// The index of a module's debug and symbol parts, built in one walk: the
// walk checks the structure and keeps the names; the builder below picks the
// line numbers (ATN 7 and ASN in BB5 blocks, the source file being the
// innermost BB5), the procedures (BB4, and BB6 with a procedure type; BE
// gives the last address), the static variables (ATN 3 and 8 with their ASN
// in the BB3 tree, sized from the unit's TY records), the local symbols of
// BB10 and the publics, sections and faults that the walk keeps.
#include "tools/ieee_reader/iindex.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "support/format.h"
#include "tools/ieee_reader/iwalk.h"

namespace {

// What a TY record tells about a type's size: its kind letter and the first
// numbers of its body.
struct TyLite {
  char letter = 0;
  uint8_t count = 0;
  uint32_t n[4] = {};
};

// Sizes in bits of the built-in type indices; 0 where the module does not
// tell ("int", "unsigned" and "unsigned int" take the size the compiler gave
// them, which the module does not record).
constexpr uint16_t kBuiltinBits[25] = {0, 0, 8, 8, 16, 16, 32, 32, 64, 64, 32, 64, 96,
                                       128, 0, 0, 0, 0, 0, 8, 32, 16, 16, 16, 16};

// An array's bits; 0 (unknown) where the product does not fit.
uint64_t times(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  return __builtin_mul_overflow(a, b, &r) || r > (uint64_t{1} << 48) ? 0 : r;
}

struct Open {
  uint32_t type = 0;
  int32_t proc = -1;  // the procedure this block opens
  int32_t file = -1;  // the source file this block opens
  int32_t range = -1; // the unit range this block opens
};

class Builder : public IwalkVisitor {
 public:
  explicit Builder(QueryIndex& q) : q_(q) {}
  void record(const IeeeWalk& w, const Irec& r, size_t) override;
  uint64_t type_bits(const IeeeWalk& w, uint32_t index, int depth = 0) const;

 private:
  enum class Want { none, line, stack, var };
  int32_t proc() const {
    for (size_t i = open_.size(); i-- > 0;)
      if (open_[i].proc >= 0) return open_[i].proc;
    return -1;
  }
  int32_t file() const {
    for (size_t i = open_.size(); i-- > 0;)
      if (open_[i].file >= 0) return open_[i].file;
    return -1;
  }
  uint32_t source(uint32_t unit, uint32_t file, uint32_t column) {
    auto key = std::make_tuple(unit, file, column);
    if (key == last_source_) return last_source_id_;  // the lines of one block share it
    auto [s, fresh] = source_ids_.try_emplace(key, q_.sources.size());
    if (fresh) q_.sources.push_back(QSource{file, unit, column});
    last_source_ = key;
    return last_source_id_ = s->second;
  }
  static uint32_t unit(const IeeeWalk& w) { return w.units.empty() ? 0 : static_cast<uint32_t>(w.units.size() - 1); }
  void block(const IeeeWalk& w, const Irec& r);
  void attribute(const IeeeWalk& w, const Irec& r);

  QueryIndex& q_;
  std::vector<Open> open_;
  std::vector<TyLite> types_;  // of the current unit, index - 256
  std::unordered_map<std::string, uint32_t> file_ids_;
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> source_ids_;  // unit, file, column
  std::tuple<uint32_t, uint32_t, uint32_t> last_source_{UINT32_MAX, 0, 0};
  uint32_t last_source_id_ = 0;
  Want want_ = Want::none;
  uint32_t want_index_ = 0, want_count_ = 0;
  QLine line_;
  QVar var_;
};

uint64_t Builder::type_bits(const IeeeWalk& w, uint32_t index, int depth) const {
  if (index < 25) return kBuiltinBits[index];
  if (index < 256 || index - 256 >= types_.size() || depth > 32) return 0;
  const TyLite& t = types_[index - 256];
  uint64_t mau = w.bits_per_mau;
  auto at = [&](int i) { return i < t.count ? t.n[i] : 0u; };
  auto signed_at = [&](int i) { return static_cast<int32_t>(at(i)); };
  switch (t.letter) {
    case 'T':
    case 'f': return t.count >= 1 ? type_bits(w, at(0), depth + 1) : 0;
    case 'n': return t.count >= 2 ? type_bits(w, at(1), depth + 1) : 0;
    case 'P': return uint64_t{w.maus_per_address} * mau;
    case 'O': return uint64_t{w.maus_per_address} * mau / 2;
    case 'S':
    case 'U':
    case 's': return t.count >= 1 ? at(0) * mau : 0;
    case 'g': return t.count >= 2 ? at(1) : 0;
    case 'R': return t.count >= 4 ? at(3) * mau : 0;
    case 'Z':
      if (t.count < 2 || signed_at(1) < 0) return 0;
      return times(type_bits(w, at(0), depth + 1), uint64_t{at(1)} + 1);
    case 'A':
      if (t.count < 3 || signed_at(2) < signed_at(1)) return 0;
      return times(type_bits(w, at(0), depth + 1), static_cast<uint64_t>(int64_t{signed_at(2)} - signed_at(1) + 1));
    default: return iindex_letter_bits(t.letter);
  }
}

void Builder::block(const IeeeWalk& w, const Irec& r) {
  Open o{r.index};
  bool procedure = r.index == 4 || (r.index == 6 && r.nums.size() == 3 && r.nums[1] != 0);
  if (procedure && r.nums.size() == 3) {
    QProc p;
    p.name = r.text;
    p.frame = uint64_t{r.nums[0]} * w.bytes_per_mau;
    p.start = p.end = r.nums[2];
    p.unit = unit(w);
    p.parent = proc();
    p.depth = p.parent >= 0 ? q_.procs[p.parent].depth + 1 : 0;
    p.global = r.index == 4;
    o.proc = static_cast<int32_t>(q_.procs.size());
    q_.procs.push_back(std::move(p));
  } else if (r.index == 5 && q_.with_lines) {  // the source file matters to the lines only
    auto [f, fresh] = file_ids_.try_emplace(r.text, static_cast<uint32_t>(q_.files.size()));
    if (fresh) q_.files.push_back(r.text);
    o.file = static_cast<int32_t>(f->second);
  } else if (r.index == 1) {
    types_.clear();
  } else if (r.index == 11 && r.nums.size() == 3) {
    o.range = static_cast<int32_t>(q_.unit_ranges.size());
    q_.unit_ranges.push_back(QUnitRange{r.nums[2], r.nums[2], unit(w)});
  }
  if (r.index == 1 || r.index == 3 || r.index == 5) q_.has_debug = true;
  open_.push_back(o);
}

void Builder::attribute(const IeeeWalk& w, const Irec& r) {
  want_ = Want::none;
  if (open_.empty()) return;
  uint32_t outer = open_.front().type;
  if (r.attr == 7 && outer == 5 && r.nums.size() >= 2 && file() >= 0 && q_.with_lines) {
    want_ = Want::line;
    line_ = QLine{};
    line_.line = r.nums[0];
    line_.source = source(unit(w), static_cast<uint32_t>(file()), r.nums[1]);
  } else if (r.attr == 64 && r.nums.size() == 2 && r.nums[0] == 51) {
    want_ = Want::stack;
    want_count_ = 2;
  } else if (q_.with_variables && (((r.attr == 3 || r.attr == 8) && outer == 3) || (r.attr == 19 && outer == 10))) {
    want_ = Want::var;
    var_ = QVar{};
    var_.name = iwalk_name(w, r.index);
    var_.unit = unit(w);
    var_.proc = proc();
    if (r.attr == 19) {
      var_.kind = QVarKind::local_symbol;
      var_.size = 0;
    } else if (r.type == 15) {
      var_.kind = QVarKind::label;
      var_.size = 0;
    } else {
      var_.kind = r.attr == 8 ? QVarKind::global : QVarKind::static_var;
      uint64_t bits = q_.with_sizes ? type_bits(w, r.type) : 0;
      if (bits != 0) var_.size = (bits + 7) / 8;
    }
  }
  want_index_ = r.index;
}

void Builder::record(const IeeeWalk& w, const Irec& r, size_t) {
  switch (r.kind) {
    case Rk::BB: block(w, r); break;
    case Rk::BE:
      if (open_.empty()) break;
      if (open_.back().proc >= 0 && !r.nums.empty()) {
        QProc& p = q_.procs[open_.back().proc];
        p.end = std::max<uint64_t>(p.start, uint64_t{r.nums[0]} + 1);
        p.closed = true;
      }
      if (open_.back().range >= 0 && !r.nums.empty()) {
        QUnitRange& u = q_.unit_ranges[open_.back().range];
        u.end = u.start + r.nums[0];
      }
      open_.pop_back();
      break;
    case Rk::TY:
      if (q_.with_variables && q_.with_sizes && r.index >= 256 && r.index - 256 <= types_.size()) {  // indices come in sequence
        if (types_.size() <= r.index - 256) types_.resize(r.index - 256 + 1);
        TyLite& t = types_[r.index - 256];
        t.letter = r.letter;
        t.count = static_cast<uint8_t>(std::min<size_t>(r.body.size(), 4));
        for (size_t i = 0; i < t.count; ++i) t.n[i] = r.body[i].is_text ? 0 : r.body[i].num;
      }
      break;
    case Rk::ATN: attribute(w, r); break;
    case Rk::ASN:
      if (want_ == Want::none || r.index != want_index_) break;
      if (want_ == Want::line) {
        line_.address = r.value;
        q_.lines.push_back(line_);
      } else if (want_ == Want::var) {
        var_.address = r.value;
        q_.vars.push_back(std::move(var_));
      } else if (--want_count_ > 0) {
        break;
      }
      want_ = Want::none;
      break;
    default: break;
  }
}

// Disjoint stretches, each with the innermost procedures holding it: those
// open there with no procedure of their own open inside them.
void make_segments(QueryIndex& q) {
  struct Ev {
    uint64_t at;
    bool open;
    int32_t p;
  };
  std::vector<Ev> ev;
  for (size_t i = 0; i < q.procs.size(); ++i) {
    const QProc& p = q.procs[i];
    if (p.end <= p.start) continue;
    ev.push_back({p.start, true, static_cast<int32_t>(i)});
    ev.push_back({p.end, false, static_cast<int32_t>(i)});
  }
  // At one address the closes come first, then the opens, outer ones first.
  std::sort(ev.begin(), ev.end(), [&](const Ev& a, const Ev& b) {
    if (a.at != b.at) return a.at < b.at;
    if (a.open != b.open) return !a.open;
    return q.procs[a.p].depth < q.procs[b.p].depth;
  });
  std::vector<uint32_t> inside(q.procs.size(), 0);  // open procedures directly inside each
  std::vector<bool> open(q.procs.size(), false);
  std::set<int32_t> leaves;
  std::vector<int32_t> now;
  for (size_t i = 0; i < ev.size();) {
    uint64_t at = ev[i].at;
    for (; i < ev.size() && ev[i].at == at; ++i) {
      int32_t p = ev[i].p, parent = q.procs[p].parent;
      bool in_parent = parent >= 0 && open[parent];
      if (ev[i].open) {
        open[p] = true;
        if (inside[p] == 0) leaves.insert(p);
        if (in_parent && inside[parent]++ == 0) leaves.erase(parent);
      } else {
        open[p] = false;
        leaves.erase(p);
        if (in_parent && inside[parent] > 0 && --inside[parent] == 0) leaves.insert(parent);
      }
    }
    now.clear();
    for (int32_t p : leaves) {
      if (now.size() == kMaxProcsAt) break;
      now.push_back(p);
    }
    if (!q.segments.empty()) {
      const QSegment& last = q.segments.back();
      if (std::equal(now.begin(), now.end(), q.segment_procs.begin() + last.first,
                     q.segment_procs.begin() + last.first + last.count))
        continue;
    } else if (now.empty()) {
      continue;
    }
    q.segments.push_back({at, static_cast<uint32_t>(q.segment_procs.size()), static_cast<uint32_t>(now.size())});
    q.segment_procs.insert(q.segment_procs.end(), now.begin(), now.end());
  }
}

// Disjoint stretches, each with the first unit (in module order) whose
// section blocks hold it.
void make_unit_segments(QueryIndex& q) {
  std::vector<std::tuple<uint64_t, bool, uint32_t>> ev;  // at, opens, range
  for (uint32_t i = 0; i < q.unit_ranges.size(); ++i) {
    if (q.unit_ranges[i].end <= q.unit_ranges[i].start) continue;
    ev.emplace_back(q.unit_ranges[i].start, true, i);
    ev.emplace_back(q.unit_ranges[i].end, false, i);
  }
  std::sort(ev.begin(), ev.end());
  std::set<uint32_t> open;
  for (size_t i = 0; i < ev.size();) {
    uint64_t at = std::get<0>(ev[i]);
    for (; i < ev.size() && std::get<0>(ev[i]) == at; ++i) {
      if (std::get<1>(ev[i]))
        open.insert(std::get<2>(ev[i]));
      else
        open.erase(std::get<2>(ev[i]));
    }
    int32_t unit = open.empty() ? -1 : static_cast<int32_t>(q.unit_ranges[*open.begin()].unit);
    if (q.unit_segments.empty() ? unit >= 0 : q.unit_segments.back().second != unit) q.unit_segments.emplace_back(at, unit);
  }
}

}  // namespace

uint64_t iindex_letter_bits(char c) {
  switch (c) {
    case 'B':
    case 'C': return 8;
    case 'I':
    case 'H': return 16;
    case 'L':
    case 'M':
    case 'F': return 32;
    case 'W':
    case 'Y':
    case 'D': return 64;
    case 'K': return 96;
    case 'Q': return 128;
    default: return 0;
  }
}

void iindex_build(QueryIndex& q, const SeekableInput& src) {
  IeeeWalk w;
  Builder builder(q);
  // A line entry takes at least 12 bytes of the module (its ATN and ASN
  // records), so this bound never moves the table while it fills; the
  // pages it does not fill are never touched, so they cost no memory.
  if (q.with_lines) q.lines.reserve(static_cast<size_t>(src.size() / 12));
  std::string why;
  uint64_t at = 0;
  bool decoded = iwalk_run(w, src, &builder, why, at);
  q.module = w.module;
  q.bytes_per_mau = w.bytes_per_mau;
  q.complete = decoded && !w.fault;
  if (w.fault) q.fault = format("offset 0x%llX: %s", static_cast<unsigned long long>(w.fault->at), w.fault->text.c_str());
  for (const WalkUnit& u : w.units) q.units.push_back(u.name);
  if (q.units.empty()) q.units.push_back("??");
  for (size_t i = 0; i < w.sections.size(); ++i) {
    const WalkSection& s = w.sections[i];
    char kind = s.letters.find('P') != std::string::npos ? 'c' : s.loaded == 0 ? 'b' : 'd';
    q.sections.push_back(QSection{s.name, static_cast<uint32_t>(i + 1), s.start, uint64_t{s.start} + s.size, kind});
  }
  for (const WalkPublic& p : w.publics)
    if (p.has_value) q.publics.push_back(QPublic{p.name, p.value});
  std::stable_sort(q.publics.begin(), q.publics.end(),
                   [](const QPublic& a, const QPublic& b) { return a.address < b.address; });
  for (uint32_t i = 0; i < q.sections.size(); ++i) q.by_start.push_back(i);
  std::stable_sort(q.by_start.begin(), q.by_start.end(),
                   [&](uint32_t a, uint32_t b) { return q.sections[a].start < q.sections[b].start; });
  for (uint32_t i : q.by_start) q.reach.push_back(std::max(q.reach.empty() ? 0 : q.reach.back(), q.sections[i].end));
  make_segments(q);
  make_unit_segments(q);
  // Compilers emit lines in address order within a unit and the units in
  // address order, so the sort is mostly skipped.
  auto by_address = [](const QLine& a, const QLine& b) { return a.address < b.address; };
  if (!std::is_sorted(q.lines.begin(), q.lines.end(), by_address))
    std::stable_sort(q.lines.begin(), q.lines.end(), by_address);
  if (q.by_unit_lines) {
    q.unit_lines.assign(q.units.size(), {});
    for (uint32_t i = 0; i < q.lines.size(); ++i) q.unit_lines[iindex_unit(q, q.lines[i])].push_back(i);
  }
}

// Visits the sections that hold the address (not in number order).
template <typename Visit>
static void each_section_at(const QueryIndex& q, uint64_t address, Visit&& visit) {
  auto it = std::upper_bound(q.by_start.begin(), q.by_start.end(), address,
                             [&](uint64_t a, uint32_t s) { return a < q.sections[s].start; });
  for (size_t i = static_cast<size_t>(it - q.by_start.begin()); i-- > 0 && q.reach[i] > address;)
    if (q.sections[q.by_start[i]].end > address) visit(q.by_start[i]);
}

std::vector<uint32_t> iindex_sections_at(const QueryIndex& q, uint64_t address) {
  std::vector<uint32_t> found;
  each_section_at(q, address, [&](uint32_t s) { found.push_back(s); });
  std::sort(found.begin(), found.end());
  return found;
}

std::span<const int32_t> iindex_procs_at(const QueryIndex& q, uint64_t address) {
  auto it = std::upper_bound(q.segments.begin(), q.segments.end(), address,
                             [](uint64_t a, const QSegment& s) { return a < s.start; });
  if (it == q.segments.begin()) return {};
  const QSegment& s = *std::prev(it);
  return std::span<const int32_t>(q.segment_procs.data() + s.first, s.count);
}

static bool holds(std::span<const int32_t> procs, int32_t p) {
  return std::find(procs.begin(), procs.end(), p) != procs.end();
}

// For a procedure, the entries of its unit at the highest line address at or
// below the address hold it when it lies before the unit's next entry, inside
// the procedure, and the procedure is innermost at the entry as it is at the
// address: a nested procedure's line ends with it. For the code of no
// procedure, the entries of every unit: the highest at or below the address
// holds it when no procedure holds that entry or the address, up to the next
// entry and the end of the entry's section. Of several entries at one address
// the last one counts.
int32_t iindex_line_at(const QueryIndex& q, uint64_t address, int32_t proc) {
  if (proc >= 0 && !q.unit_lines.empty()) {
    const QProc& p = q.procs[proc];
    const std::vector<uint32_t>& ul = q.unit_lines[p.unit];
    auto it = std::upper_bound(ul.begin(), ul.end(), address,
                               [&](uint64_t a, uint32_t l) { return a < q.lines[l].address; });
    if (it == ul.begin()) return -1;
    const QLine& l = q.lines[*std::prev(it)];
    if (l.address < p.start || address >= p.end) return -1;
    if (it != ul.end() && address >= q.lines[*it].address) return -1;
    return holds(iindex_procs_at(q, l.address), proc) ? static_cast<int32_t>(*std::prev(it)) : -1;
  }
  auto it = std::upper_bound(q.lines.begin(), q.lines.end(), address,
                             [](uint64_t a, const QLine& l) { return a < l.address; });
  if (it == q.lines.begin()) return -1;
  uint64_t at = std::prev(it)->address;
  std::span<const int32_t> there = iindex_procs_at(q, at), here = iindex_procs_at(q, address);
  int32_t p = there.empty() ? -1 : there.back();
  if (p != (here.empty() ? -1 : here.back())) return -1;
  if (proc >= 0 && !holds(there, proc)) return -1;
  uint64_t end = it == q.lines.end() ? UINT64_MAX : it->address;
  if (p >= 0) {
    end = std::min(end, q.procs[p].end);
  } else {
    uint32_t first = UINT32_MAX;
    each_section_at(q, at, [&](uint32_t s) { first = std::min(first, s); });
    if (first != UINT32_MAX) end = std::min(end, q.sections[first].end);
    if (end == UINT64_MAX) end = at + 1;
  }
  return address < end ? static_cast<int32_t>(std::prev(it) - q.lines.begin()) : -1;
}

int32_t iindex_unit_at(const QueryIndex& q, uint64_t address) {
  auto it = std::upper_bound(q.unit_segments.begin(), q.unit_segments.end(), address,
                             [](uint64_t a, const std::pair<uint64_t, int32_t>& s) { return a < s.first; });
  return it == q.unit_segments.begin() ? -1 : std::prev(it)->second;
}

int32_t iindex_public_at(const QueryIndex& q, uint64_t address) {
  uint64_t lowest = UINT64_MAX;
  each_section_at(q, address, [&](uint32_t s) { lowest = std::min(lowest, q.sections[s].start); });
  if (lowest == UINT64_MAX) return -1;
  auto it = std::upper_bound(q.publics.begin(), q.publics.end(), address,
                             [](uint64_t a, const QPublic& p) { return a < p.address; });
  if (it == q.publics.begin() || std::prev(it)->address < lowest) return -1;
  uint64_t at = std::prev(it)->address;
  auto first = std::lower_bound(q.publics.begin(), it, at, [](const QPublic& p, uint64_t a) { return p.address < a; });
  return static_cast<int32_t>(first - q.publics.begin());
}

std::string iindex_section_names(const QueryIndex& q, uint64_t address) {
  uint32_t one = UINT32_MAX, count = 0;
  each_section_at(q, address, [&](uint32_t s) { one = s, ++count; });
  if (count <= 1) return count == 0 ? "??" : q.sections[one].name;
  std::string s;
  for (uint32_t i : iindex_sections_at(q, address)) {
    if (!s.empty()) s += ',';
    s += q.sections[i].name;
  }
  return s;
}
