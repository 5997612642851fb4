// ieeedump --sizes: where the bytes go, as a tree of section, unit and
// symbol (the outermost procedures and the static variables of known size),
// largest first, each with its share of its parent. A byte belongs to one
// symbol at most: symbols are cut where an earlier one in the section
// already holds their bytes, and what no symbol holds is counted as
// "(no symbol)", so every level adds up to its parent. With two modules the
// same tree shows the growth and shrinkage from the first to the second.
#include "tools/views/iquery_sizes.h"

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/format.h"
#include "tools/views/iquery_text.h"

using ull = unsigned long long;

namespace {

// Name of the row for bytes that no symbol holds, and part of the closing note in the text output.
// It is not empty, so it can serve as a key part in a difference.
constexpr const char* kNoSymbol = "(no symbol)";

// One row of the tree. The levels are total, section, unit (or the uncovered bytes) and symbol, so
// depth 3 is the deepest. bytes is set from the module and stays whole even when select_rows drops
// some of the kids.
struct Node {
  std::string name, kind;  // kind: "section", "unit", "uncovered" or the symbol's kind
  uint64_t bytes = 0;
  std::vector<Node> kids;
};

// No tree row may have an empty name: in a difference an empty key part means "no such level", so
// an unnamed unit would otherwise share the key of its section.
std::string named(const std::string& s) { return s.empty() ? std::string("(unnamed)") : s; }

// The units' names as the tree shows them: a name that an earlier unit
// already has gets "#2", "#3"... in module order, so that each unit keeps
// its own row and its own key in the difference of two modules.
std::vector<std::string> unit_keys(const QueryIndex& q) {
  // Runs parallel to q.units, so a symbol's unit number finds its name. Units "a.c", "b.c", "a.c"
  // give "a.c", "b.c", "a.c#2".
  std::vector<std::string> keys;
  std::map<std::string, int> seen;
  for (const std::string& u : q.units) {
    int n = ++seen[named(u)];
    keys.push_back(n == 1 ? named(u) : named(u) + "#" + std::to_string(n));
  }
  return keys;
}

// A symbol's range before it is cut to fit its section; unit is an index into q.units.
struct Item {
  uint64_t start, end;  // MAUs, end exclusive
  uint32_t unit;
  std::string name;
  const char* kind;
};

// Later steps rely on this order: select_rows cuts after the first N kids and squarify expects its
// values largest first. Rows of equal size keep the order in which they were added, which for
// symbols is by address.
void sort_tree(std::vector<Node>& v) {
  std::stable_sort(v.begin(), v.end(), [](const Node& a, const Node& b) { return a.bytes > b.bytes; });
  for (Node& n : v) sort_tree(n.kids);
}

// Sorts the symbols into their sections, then sweeps each section once by address, giving every
// byte to the first symbol that reaches it. The tree comes back whole; --section, --unit and --top
// are applied later by select_rows.
Node size_tree(const QueryIndex& q) {
  std::vector<std::string> keys = unit_keys(q);
  std::vector<std::vector<Item>> in(q.sections.size());
  auto place = [&](Item it) {
    // The start address alone picks the section, the first one returned for it. A symbol that
    // starts in no section is left out of the tree.
    std::vector<uint32_t> s = iindex_sections_at(q, it.start);
    if (!s.empty()) in[s.front()].push_back(std::move(it));
  };
  // A nested procedure would only compete with the one around it for the same bytes, and one that
  // is not closed gets no row.
  for (const QProc& p : q.procs)
    if (p.parent < 0 && p.closed) place(Item{p.start, p.end, p.unit, p.name, iquery_proc_kind(p)});
  for (const QVar& v : q.vars)
    if ((v.kind == QVarKind::global || v.kind == QVarKind::static_var) && v.size != kSizeUnknown && v.size > 0)
      place(Item{v.address, v.address + (v.size + q.bytes_per_mau - 1) / q.bytes_per_mau, v.unit,
                 iquery_var_name(q, v), iquery_var_kind(v.kind)});
  Node total{"(total)", "total", 0, {}};
  for (size_t i = 0; i < q.sections.size(); ++i) {
    const QSection& s = q.sections[i];
    Node sec{named(s.name), "section", (s.end - s.start) * q.bytes_per_mau, {}};
    std::vector<Item>& items = in[i];
    // The sweep below needs ascending starts. The stable sort settles ties: of two symbols at one
    // address the one placed first gets the bytes, so a procedure wins over a variable.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.start < b.start; });
    std::map<std::string, size_t> units;  // unit name -> index in sec.kids
    // held is the end of what is already given away, and covered counts the bytes given. Gaps
    // between symbols move held on but do not add to covered.
    uint64_t held = s.start, covered = 0;
    for (const Item& it : items) {
      // With 1 byte per MAU, symbols 10..30, 12..18 and 20..40 get 20, 0 and 10 bytes: the second
      // lies wholly in the first, and the third begins at 30 for the count. The section's end cuts
      // a symbol that runs past it.
      uint64_t from = std::max(it.start, held), to = std::min(it.end, s.end);
      uint64_t bytes = to > from ? (to - from) * q.bytes_per_mau : 0;
      // The maximum matters for a symbol inside an earlier one: its smaller end must not move held
      // back, or bytes would be counted twice.
      held = std::max(held, to);
      covered += bytes;
      // The map holds indices and not pointers, because push_back on sec.kids may move the units
      // already there. The reference to the unit is taken after the push for the same reason.
      auto [u, fresh] = units.try_emplace(keys[it.unit], sec.kids.size());
      if (fresh) sec.kids.push_back(Node{u->first, "unit", 0, {}});
      Node& unit = sec.kids[u->second];
      unit.bytes += bytes;
      // A symbol cut down to nothing still gets its row, with 0 bytes.
      unit.kids.push_back(Node{named(it.name), it.kind, bytes, {}});
    }
    // The remainder hangs directly under the section, beside the units, and has no kids. covered
    // cannot exceed the section, as both ends of each cut range lie within it.
    if (sec.bytes > covered) sec.kids.push_back(Node{kNoSymbol, "uncovered", sec.bytes - covered, {}});
    total.bytes += sec.bytes;
    total.kids.push_back(std::move(sec));
  }
  sort_tree(total.kids);
  return total;
}

// The rows that --section, --unit and --top leave: other sections and units
// are dropped (their parents keep their bytes); beyond the top N children of
// a row, the rest become one row "(k more)" with their bytes.
bool wanted(const std::vector<std::string>& only, const std::string& name) {
  return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
}

// depth is that of n, while the filter acts on its kids: sections at depth 0, units at depth 1.
// Names must match as the tree shows them, so a second unit "a.c" is asked for as "a.c#2".
void select_rows(Node& n, int depth, const SizeOptions& o) {
  if (depth == 0 || depth == 1) {
    const std::vector<std::string>& only = depth == 0 ? o.sections : o.units;
    std::erase_if(n.kids, [&](const Node& k) {
      // The uncovered row is filtered like a unit, so --unit drops it unless "(no symbol)" itself
      // is in the list.
      return !wanted(only, k.name) && (depth == 0 || k.kind == "unit" || k.kind == "uncovered");
    });
  }
  for (Node& k : n.kids) select_rows(k, depth + 1, o);
  // Filtering comes first, so dropped rows take no place among the top N. With N = 2, kids of 50,
  // 30, 15 and 5 bytes become 50, 30 and "(2 more)" with 20.
  if (o.top > 0 && n.kids.size() > o.top) {
    Node more{format("(%zu more)", n.kids.size() - o.top), "more", 0, {}};
    for (size_t i = o.top; i < n.kids.size(); ++i) more.bytes += n.kids[i].bytes;
    n.kids.resize(o.top);
    n.kids.push_back(std::move(more));
  }
}

// Each budget against the tree of the module; the rows over it on err.
int check_budgets(const Node& total, const SizeOptions& o, std::string& err) {
  int rc = 0;
  for (const auto& [name, limit] : o.budgets) {
    // Only the first slash separates: ".text/src/a.c" means unit "src/a.c" in section ".text".
    // Without a slash the budget is for the whole section.
    size_t slash = name.find('/');
    std::string sec = name.substr(0, slash), unit = slash == std::string::npos ? "" : name.substr(slash + 1);
    const Node* found = nullptr;
    for (const Node& s : total.kids)
      if (s.name == sec) {
        found = &s;
        if (!unit.empty()) {
          // Forget the section while looking for the unit, or a misspelt unit would be measured by
          // the size of its whole section.
          found = nullptr;
          for (const Node& u : s.kids)
            if (u.kind == "unit" && u.name == unit) found = &u;
        }
      }
    // A row that is not found counts as 0 bytes, so it gives a warning but cannot go over the
    // limit or change the exit code.
    uint64_t bytes = found != nullptr ? found->bytes : 0;
    if (found == nullptr)
      err += "ieeedump: warning: --budget " + name + ": the module has no such " + (unit.empty() ? "section" : "unit") +
             "\n";
    // Exactly the budget still passes.
    if (bytes > limit) {
      err += format("ieeedump: over budget: %s: %llu bytes, budget %llu, %llu over\n", name.c_str(), (ull)bytes,
                    (ull)limit, (ull)(bytes - limit));
      rc = kOverBudget;
    }
  }
  return rc;
}

// Percentage with one decimal, without the sign: 1 of 3 gives "33.3". An empty parent gives "0.0"
// instead of a division by zero.
std::string share(uint64_t part, uint64_t whole) {
  return whole == 0 ? std::string("0.0") : format("%.1f", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
}

// Fields are quoted only where a comma, quote or line break calls for it, and inner quotes are
// doubled: f("a",1) becomes "f(""a"",1)".
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string r = "\"";
  for (char c : s) r += c == '"' ? std::string("\"\"") : std::string(1, c);
  return r + "\"";
}

// Prints a row before its kids. path is one array shared by the whole recursion, each level
// writing its own slot; slots at depth and beyond may still hold names from an earlier branch,
// which is why the CSV columns there are left blank.
void print_node(const Node& n, const Node* parent, int depth, std::string path[3], bool csv, std::ostream& out) {
  if (depth > 0) path[depth - 1] = n.name;
  std::string sh = parent == nullptr ? std::string("100.0") : share(n.bytes, parent->bytes);
  if (csv) {
    for (int i = 0; i < 3; ++i) out << (i < depth ? csv_field(path[i]) : std::string()) << ',';
    out << n.kind << ',' << n.bytes << ',' << sh << '\n';
  } else {
    out << format("%10llu  %6s%%  ", (ull)n.bytes, sh.c_str()) << std::string(2 * depth, ' ') << n.name;
    // In the text form the indentation already tells sections from units, so the kind is printed
    // for the symbol level alone.
    if (depth == 3) out << "  " << n.kind;
    out << '\n';
  }
  for (const Node& k : n.kids) print_node(k, &n, depth + 1, path, csv, out);
}

void json_node(const Node& n, const Node* parent, std::string& buf) {
  buf += "{\"name\":";
  iquery_json_string(buf, n.name);
  buf += ",\"kind\":";
  iquery_json_string(buf, n.kind);
  buf += format(",\"bytes\":%llu,\"share\":%s", (ull)n.bytes,
                parent == nullptr ? "100.0" : share(n.bytes, parent->bytes).c_str());
  // A row without kids has no "children" member at all, not an empty list.
  if (!n.kids.empty()) {
    buf += ",\"children\":[";
    for (const Node& k : n.kids) {
      // Comparing addresses finds the first child, which takes no comma before it.
      if (&k != n.kids.data()) buf += ',';
      json_node(k, &n, buf);
    }
    buf += ']';
  }
  buf += '}';
}

// The difference of two trees, keyed by section, unit and symbol name.
struct Pair {
  uint64_t old = 0, now = 0;
  // Presence is kept apart from the sizes because a symbol may be in a tree with 0 bytes; a size
  // of 0 therefore does not mean added or removed.
  bool in_old = false, in_now = false;
  std::string kind;
};
using Key = std::tuple<std::string, std::string, std::string>;

// key holds the names above n on the way in and is left as it came.
void collect(const Node& n, int depth, Key& key, bool now, std::map<Key, Pair>& m) {
  // The total, at depth 0, fills no part, so its key is three empty strings.
  std::string* part = depth == 1 ? &std::get<0>(key) : depth == 2 ? &std::get<1>(key) : depth == 3 ? &std::get<2>(key) : nullptr;
  if (part != nullptr) *part = n.name;
  // Sizes are added up and not assigned: two symbols "buf" of 8 and 16 bytes in the same unit have
  // one key and become one row of 24.
  Pair& p = m[key];
  (now ? p.now : p.old) += n.bytes;
  (now ? p.in_now : p.in_old) = true;
  // The last tree collected decides the kind, so a row in both modules shows its kind in the newer
  // one.
  if (p.kind != n.kind) p.kind = n.kind;
  for (const Node& k : n.kids) collect(k, depth + 1, key, now, m);
  // Without this, the unit after ("text", "a.c", "main") would get the key ("text", "b.c", "main")
  // instead of its own with an empty symbol.
  if (part != nullptr) part->clear();
}
void collect(const Node& root, bool now, std::map<Key, Pair>& m) {
  Key key;
  collect(root, 0, key, now, m);
}

// Both sides are made signed before subtracting; unsigned, a shrinkage would wrap to a huge
// growth.
int64_t delta(const Pair& p) { return static_cast<int64_t>(p.now) - static_cast<int64_t>(p.old); }
// Negates in unsigned arithmetic, since the most negative int64_t has no positive counterpart.
uint64_t magnitude(int64_t d) { return d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d); }

const char* status(const Pair& p) {
  if (!p.in_old) return "added";
  if (!p.in_now) return "removed";
  return p.now > p.old ? "grown" : p.now < p.old ? "shrunk" : "same";
}

}  // namespace

// Returns 0, or kOverBudget when a budget is exceeded; the sizes are printed in either case.
int iquery_sizes(const QueryIndex& q, const SizeOptions& o, std::ostream& out, std::ostream& err) {
  Node t = size_tree(q);
  std::string over;  // said after the sizes, where a build log ends
  // Budgets must be checked before select_rows, which may drop or fold together the very rows they
  // name.
  int rc = check_budgets(t, o, over);
  select_rows(t, 0, o);
  std::string path[3];
  char form = o.form;
  bool csv = form == 'c';
  // Counts the variables that size_tree passed over for want of a size, so the two conditions must
  // stay in step. The count is for the whole module, whatever rows were selected.
  size_t unknown = 0;
  for (const QVar& v : q.vars)
    unknown += (v.kind == QVarKind::global || v.kind == QVarKind::static_var) && v.size == kSizeUnknown;
  if (form == 'j') {
    std::string buf = "{\"module\":";
    iquery_json_string(buf, q.path);
    buf += format(",\"unsized_variables\":%zu,\"tree\":", unknown);
    json_node(t, nullptr, buf);
    out << buf << "}\n" << std::flush;
    err << over;
    return rc;
  }
  if (csv)
    out << "section,unit,symbol,kind,bytes,share\n";
  else
    out << format("Sizes of %s: %zu sections, %llu bytes\n", q.path.c_str(), q.sections.size(), (ull)t.bytes)
        << format("%10s  %7s  %s\n", "bytes", "share", "section / unit / symbol  kind");
  print_node(t, nullptr, 0, path, csv, out);
  if (!csv && unknown > 0)
    out << format("%zu %s of a size the module does not give (int, unsigned, enumerations) count as %s\n",
                  unknown, unknown == 1 ? "variable" : "variables", kNoSymbol);
  out.flush();
  err << over;
  return rc;
}

// Merges both trees into one map by name, rebuilds a tree from the map and prints its changed
// rows. Budgets apply to the newer module alone, the growth limit to the totals.
int iquery_sizes_diff(const QueryIndex& old, const QueryIndex& now, const SizeOptions& o, std::ostream& out,
                      std::ostream& err) {
  char form = o.form;
  bool csv = form != 't', json = form == 'j';  // JSON has every row, as CSV
  std::map<Key, Pair> m;
  Node now_tree = size_tree(now);
  std::string over;  // said after the sizes, where a build log ends
  int rc = check_budgets(now_tree, o, over);
  // The old tree goes first, so that kinds from the newer one prevail.
  collect(size_tree(old), false, m);
  collect(now_tree, true, m);
  {
    const Pair& t = m[Key()];
    int64_t d = delta(t);
    // A percentage limit is in tenths of a percent and compared without division: with old 2000
    // and limit 15 (1.5%), growth by 30 gives 30000 against 30000 and passes, 31 goes over. Growth
    // from nothing is over any percentage.
    bool grew = o.growth_percent ? d > 0 && (t.old == 0 || static_cast<uint64_t>(d) * 1000 > o.max_growth * t.old)
                                 : d > 0 && static_cast<uint64_t>(d) > o.max_growth;
    if (grew) {
      over += format("ieeedump: over the growth limit: (total) grew by %lld bytes", (long long)d);
      if (t.old != 0) over += format(" (%.1f%%)", 100.0 * static_cast<double>(d) / static_cast<double>(t.old));
      if (o.growth_percent)
        over += format(", limit %llu.%llu%%\n", (ull)(o.max_growth / 10), (ull)(o.max_growth % 10));
      else
        over += format(", limit %llu bytes\n", (ull)o.max_growth);
      rc = kOverBudget;
    }
  }
  // The keys in map order are a walk of the tree: a section's own key
  // (its unit and symbol empty) comes before its units, a unit's before its
  // symbols. Children are shown largest change first.
  struct DNode {
    // key and pair point into m. A std::map does not move its entries, so they stay valid while
    // the DNodes are sorted and moved.
    const Key* key;
    const Pair* pair;
    std::vector<DNode> kids;
  };
  DNode root{nullptr, nullptr, {}};
  for (const auto& [k, p] : m) {
    // The depth is the number of filled key parts, which works because named() leaves no empty
    // names.
    int depth = !std::get<0>(k).empty() + !std::get<1>(k).empty() + !std::get<2>(k).empty();
    std::vector<DNode>* at = &root.kids;
    // Going to the last kid at each step finds the parent, since map order has just put it there.
    // For (".text", "a.c", "main") that is the last section, then its last unit.
    for (int d = 1; d < depth && !at->empty(); ++d) at = &at->back().kids;
    if (depth == 0)
      root = DNode{&k, &p, std::move(root.kids)};
    else
      at->push_back(DNode{&k, &p, {}});
  }
  // A row is shown when it or a row below it changed (every row in CSV).
  // --min-delta leaves out the smaller changes; --section and --unit the
  // other sections and units, in CSV and JSON too.
  auto changed_here = [&](const Pair& p) {
    // The floor of 1 keeps rows without a net change out when --min-delta is 0, even a symbol of 0
    // bytes that is new.
    return (p.now != p.old || !p.in_old || !p.in_now) && magnitude(delta(p)) >= std::max<uint64_t>(o.min_delta, 1);
  };
  auto filtered = [&](const DNode& n) {
    const Key& k = *n.key;
    // Symbol keys carry a unit name too, but they are reached only through a unit that has passed,
    // so the unit's own row is the one to test.
    bool unit_row = !std::get<1>(k).empty() && n.pair->kind == "unit";
    return !wanted(o.sections, std::get<0>(k)) || (unit_row && !wanted(o.units, std::get<1>(k)));
  };
  // The filter comes first, so a change inside a dropped section does not bring it back. Looking
  // below matters when changes cancel out: a unit where one symbol grew by 8 and another shrank by
  // 8 is still shown. A std::function lets the lambda call itself.
  std::function<bool(const DNode&)> shown = [&](const DNode& n) {
    if (filtered(n)) return false;
    if ((csv && o.min_delta == 0) || changed_here(*n.pair)) return true;
    return std::any_of(n.kids.begin(), n.kids.end(), shown);
  };
  // Growth and shrinkage rank alike by their size; ties stay in key order.
  auto order = [](std::vector<DNode>& v) {
    std::stable_sort(v.begin(), v.end(), [](const DNode& a, const DNode& b) {
      return std::llabs(delta(*a.pair)) > std::llabs(delta(*b.pair));
    });
  };
  bool first_row = true;
  if (json) {
    std::string head = "{\"old\":";
    iquery_json_string(head, old.path);
    head += ",\"new\":";
    iquery_json_string(head, now.path);
    out << head << ",\"rows\":[";
  } else if (csv)
    out << "section,unit,symbol,kind,old,new,delta,status\n";
  else
    out << format("Size difference from %s to %s, in bytes\n", old.path.c_str(), now.path.c_str())
        << format("%10s  %10s  %10s  %s\n", "old", "new", "delta", "section / unit / symbol  kind  status");
  // Writes one row in the chosen form. depth serves the text form; in CSV and JSON the empty or
  // null name columns tell the level.
  auto row = [&](const Key& k, const Pair& p, int depth) {
    if (json) {
      std::string b = first_row ? "\n{" : ",\n{";
      first_row = false;
      const char* names[] = {"section", "unit", "symbol"};
      const std::string* parts[] = {&std::get<0>(k), &std::get<1>(k), &std::get<2>(k)};
      for (int i = 0; i < 3; ++i) {
        b += format("\"%s\":", names[i]);
        if (parts[i]->empty()) b += "null"; else iquery_json_string(b, *parts[i]);
        b += ',';
      }
      b += "\"kind\":";
      iquery_json_string(b, p.kind);
      b += format(",\"old\":%llu,\"new\":%llu,\"delta\":%lld,\"status\":\"%s\"}", (ull)p.old, (ull)p.now,
                  (long long)delta(p), status(p));
      out << b;
      return;
    }
    if (csv) {
      out << csv_field(std::get<0>(k)) << ',' << csv_field(std::get<1>(k)) << ',' << csv_field(std::get<2>(k)) << ','
          << p.kind << ',' << p.old << ',' << p.now << ',' << format("%+lld", (long long)delta(p)) << ','
          << status(p) << '\n';
      return;
    }
    const std::string& name = depth == 0 ? std::string("(total)") : depth == 1 ? std::get<0>(k) : depth == 2 ? std::get<1>(k) : std::get<2>(k);
    out << format("%10llu  %10llu  %+10lld  ", (ull)p.old, (ull)p.now, (long long)delta(p))
        << std::string(2 * depth, ' ') << name;
    if (depth == 3) out << "  " << p.kind;
    // The sign of the delta already tells grown from shrunk, so the text form names the status
    // just for added and removed rows.
    if (!p.in_old || !p.in_now) out << "  " << status(p);
    out << '\n';
  };
  // --top: beyond the N largest changes of a row, one row "(k more)" with theirs.
  std::vector<Pair> mores;
  std::vector<Key> more_keys;
  // Prints the shown rows of one level, and each(k) prints what is below a row before its next
  // sibling follows. Rows folded by --top are not descended into. Returns the number of rows shown
  // or folded.
  auto level = [&](std::vector<DNode>& kids, const Key& parent, int depth, auto&& each) {
    order(kids);
    size_t n = 0, rest = 0;
    Pair more;
    // Marked as present on both sides, so status() judges the folded row by its sums and does not
    // call it added.
    more.in_old = more.in_now = true;
    more.kind = "more";
    for (DNode& k : kids) {
      // Rows that are not shown take no place among the top N and are not summed in the "more"
      // row.
      if (!shown(k)) continue;
      if (o.top == 0 || n < o.top) {
        ++n;
        row(*k.key, *k.pair, depth);
        each(k);
      } else {
        ++rest;
        more.old += k.pair->old;
        more.now += k.pair->now;
      }
    }
    if (rest > 0) {
      // Starting from the parent's key puts "(k more)" in the column of its level, with the names
      // above it intact.
      Key key = parent;
      std::string name = format("(%zu more)", rest);
      (depth == 1 ? std::get<0>(key) : depth == 2 ? std::get<1>(key) : std::get<2>(key)) = name;
      row(key, more, depth);
    }
    return n + rest;
  };
  // The total is printed whatever the filters say, so the result of level counts sections alone.
  row(Key(), m[Key()], 0);
  size_t changed = level(root.kids, Key(), 1, [&](DNode& sec) {
    level(sec.kids, *sec.key, 2, [&](DNode& unit) { level(unit.kids, *unit.key, 3, [](DNode&) {}); });
  });
  if (json) out << "\n]}\n";
  if (!csv && changed == 0) out << "no change\n";
  out.flush();
  err << over;
  return rc;
}

// Adds up whole sections by kind, symbols playing no part: 'c' is code, 'b' is bss, and any other
// kind counts as data.
void iquery_sizes_summary(const std::vector<const QueryIndex*>& modules, char form, std::ostream& out) {
  struct Sums {
    uint64_t code = 0, data = 0, bss = 0;
    uint64_t total() const { return code + data + bss; }
  };
  Sums all;
  std::string buf;
  // last matters in JSON, where it leaves out the comma after the final module and after the
  // total.
  auto line = [&](const Sums& s, const std::string& name, bool last) {
    if (form == 'c') {
      buf += csv_field(name) + format(",%llu,%llu,%llu,%llu\n", (ull)s.code, (ull)s.data, (ull)s.bss, (ull)s.total());
    } else if (form == 'j') {
      buf += "{\"module\":";
      iquery_json_string(buf, name);
      buf += format(",\"code\":%llu,\"data\":%llu,\"bss\":%llu,\"total\":%llu}", (ull)s.code, (ull)s.data,
                    (ull)s.bss, (ull)s.total());
      buf += last ? "" : ",\n";
    } else {
      buf += format("%10llu  %10llu  %10llu  %10llu  ", (ull)s.code, (ull)s.data, (ull)s.bss, (ull)s.total()) + name + "\n";
    }
  };
  if (form == 'c')
    buf += "module,code,data,bss,total\n";
  else if (form == 'j')
    buf += "{\"modules\":[\n";
  else
    buf += format("%10s  %10s  %10s  %10s  %s\n", "code", "data", "bss", "total", "module");
  for (size_t i = 0; i < modules.size(); ++i) {
    const QueryIndex& q = *modules[i];
    Sums s;
    for (const QSection& sec : q.sections) {
      uint64_t bytes = (sec.end - sec.start) * q.bytes_per_mau;
      (sec.kind == 'c' ? s.code : sec.kind == 'b' ? s.bss : s.data) += bytes;
    }
    all.code += s.code, all.data += s.data, all.bss += s.bss;
    line(s, q.path, i + 1 == modules.size());
  }
  // JSON has a total in every case; the other forms add one from two modules on, as for a single
  // module it would repeat the line above.
  if (form == 'j') {
    buf += "\n],\"total\":";
    line(all, "(total)", true);
    buf += "}\n";
  } else if (modules.size() > 1) {
    line(all, "(total)", true);
  }
  out << buf;
}

// --sizes=svg: the tree as a treemap, areas to scale: sections, in each its
// units, in each its symbols and what no symbol holds, each box laid out
// squarified (rows along the shorter side, kept as square as they go). A
// leaf is labelled with its name where it fits, else with its number in the
// key below. With two modules the newer one is drawn and each leaf is
// coloured by its change: grown, shrunk, added or the same.
namespace {

struct Box {
  double x, y, w, h;
};

// Returns one box per value, in the same order, filling r row by row. Values of 0, or an r without
// area, leave boxes of zero size, which the drawing code skips.
std::vector<Box> squarify(const std::vector<uint64_t>& values, Box r) {  // values largest first
  std::vector<Box> out(values.size(), Box{r.x, r.y, 0, 0});
  double total = 0;
  for (uint64_t v : values) total += static_cast<double>(v);
  if (total <= 0 || r.w <= 0 || r.h <= 0) return out;
  double scale = r.w * r.h / total;
  // Zeros stand at the end of the sorted values. They are trimmed because the ratio below divides
  // by a value's area.
  size_t n = values.size();
  while (n > 0 && values[n - 1] == 0) --n;
  for (size_t i = 0; i < n;) {
    double side = std::min(r.w, r.h), sum = 0, worst = 1e300;
    size_t j = i;
    for (; j < n; ++j) {
      double a = static_cast<double>(values[j]) * scale, s = sum + a;
      double largest = static_cast<double>(values[i]) * scale;
      // The worse of the aspect ratios of the row's largest and smallest box. In a 6 by 6 box with
      // three areas of 12 it is 3 for one box, 1.33 for two and 3 for three, so the row closes
      // with two: 24 / 6 = 4 thick, each 12 / 4 = 3 long.
      double ratio = std::max(side * side * largest / (s * s), (s * s) / (side * side * a));
      // The first value of a row is accepted at any ratio, so each pass places at least one box
      // and the loop ends.
      if (j > i && ratio > worst) break;
      worst = ratio;
      sum = s;
    }
    double thick = side > 0 ? sum / side : 0, along = 0;
    bool wide = r.w >= r.h;  // the row stands along the left edge, else along the top
    for (size_t k = i; k < j; ++k) {
      double len = thick > 0 ? static_cast<double>(values[k]) * scale / thick : 0;
      out[k] = wide ? Box{r.x, r.y + along, thick, len} : Box{r.x + along, r.y, len, thick};
      along += len;
    }
    // Cut the finished row off; the next one is laid out in what remains, along whichever side is
    // then shorter.
    if (wide) {
      r.x += thick;
      r.w -= thick;
    } else {
      r.y += thick;
      r.h -= thick;
    }
    i = j;
  }
  return out;
}

// Makes a name fit for SVG text. The bytes are read as unsigned, or those of UTF-8 above 0x7F
// could be negative and be taken for control characters.
std::string svg_text(const std::string& s) {
  std::string o;
  for (unsigned char c : s) {
    if (c == '&') o += "&amp;";
    else if (c == '<') o += "&lt;";
    else if (c == '>') o += "&gt;";
    else if (c == '"') o += "&quot;";
    else if (c < 0x20 || c == 0x7F) o += '?';
    else o += static_cast<char>(c);  // UTF-8 passes through
  }
  return o;
}

// kChar is the width reckoned for one character of the 11-pixel monospace font, kLine the line
// spacing. kHeight is the treemap alone; title, legend and key come on top of it.
constexpr double kChar = 6.6, kLine = 14, kWidth = 1000, kHeight = 600, kMargin = 16;

// Collects the drawing and the key apart, because the key goes below the boxes and its length sets
// the height of the image, which the first line of output needs.
struct Drawer {
  std::string svg, key;
  int number = 0, keyed = 0, unkeyed = 0;
  const std::map<Key, Pair>* diff = nullptr;

  const char* fill(const Node& leaf, const Key& k, char section_kind) const {
    // Tested before the difference, so uncovered bytes stay pale with two modules as well.
    if (leaf.kind == "uncovered") return "#e8e8e8";
    if (diff != nullptr) {
      auto it = diff->find(k);
      if (it == diff->end() || !it->second.in_old) return "#f28e2b";  // added
      if (it->second.now > it->second.old) return "#e15759";          // grown
      if (it->second.now < it->second.old) return "#76b7b2";          // shrunk
      return "#d4d4d4";
    }
    return section_kind == 'c' ? "#4c78a8" : section_kind == 'b' ? "#bab0ac" : "#59a14f";
  }
  void box(const Box& b, const char* fill, const char* stroke) {
    svg += format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"%s\" stroke=\"%s\"/>\n", b.x, b.y,
                  std::max(0.0, b.w), std::max(0.0, b.h), fill, stroke);
  }
  void label(double x, double y, const std::string& s, const char* extra = "") {
    svg += format("<text x=\"%.2f\" y=\"%.2f\"%s>", x, y, extra) + svg_text(s) + "</text>\n";
  }
  // A box with a name strip on top where it has room; the children inside.
  Box inner(const Box& b, const std::string& name) {
    if (b.h > 2 * kLine && b.w > 4 * kChar) {
      // A box 50 wide has room for 46 / 6.6, so 6 characters; "functions" is then cut to 5 and a
      // mark, "funct~".
      size_t fit = static_cast<size_t>((b.w - 4) / kChar);
      label(b.x + 2, b.y + 11, name.size() <= fit ? name : name.substr(0, fit > 1 ? fit - 1 : 0) + "~",
            " font-weight=\"bold\"");
      return Box{b.x + 2, b.y + kLine, b.w - 4, b.h - kLine - 2};
    }
    // In a tiny box this can come out with no or negative size; squarify then returns empty boxes
    // and nothing is drawn inside.
    return Box{b.x + 1, b.y + 1, b.w - 2, b.h - 2};
  }
  void leaf(const Box& b, const Node& n, const Key& k, char section_kind, const std::string& path) {
    if (b.w <= 0 || b.h <= 0) return;
    box(b, fill(n, k, section_kind), "#ffffff");
    std::string change;
    if (diff != nullptr)
      if (auto it = diff->find(k); it != diff->end()) change = format("  %+6lld", (long long)delta(it->second));
    if (b.h >= 12 && b.w >= n.name.size() * kChar + 4) {
      label(b.x + 2, b.y + 10, n.name);
      return;
    }
    std::string no = std::to_string(++number);
    if (b.h >= 12 && b.w >= no.size() * kChar + 4) {
      label(b.x + 2, b.y + 10, no);
      if (keyed < 200) {
        key += format("%5s  %10llu%s  ", no.c_str(), (ull)n.bytes, change.c_str()) + path + "\n";
        ++keyed;
        return;
      }
    }
    ++unkeyed;
  }
};

}  // namespace

void iquery_sizes_svg(const QueryIndex* old, const QueryIndex& now, std::ostream& out) {
  Node t = size_tree(now);
  std::map<Key, Pair> m;
  Drawer d;
  if (old != nullptr) {
    collect(size_tree(*old), false, m);
    collect(t, true, m);
    d.diff = &m;
  }
  std::map<std::string, char> kinds;
  // The tree is sorted by size and no longer in module order, so a section's kind is looked up by
  // its shown name.
  for (const QSection& s : now.sections) kinds.emplace(named(s.name), s.kind);
  std::vector<uint64_t> v;
  for (const Node& s : t.kids) v.push_back(s.bytes);
  Box area{kMargin, kMargin + 2 * kLine, kWidth - 2 * kMargin, kHeight};
  std::vector<Box> sb = squarify(v, area);
  for (size_t i = 0; i < t.kids.size(); ++i) {
    const Node& s = t.kids[i];
    if (sb[i].w <= 0 || sb[i].h <= 0) continue;
    d.box(sb[i], "#ffffff", "#333333");
    Box in = d.inner(sb[i], s.name + format("  %llu", (ull)s.bytes));
    v.clear();
    for (const Node& u : s.kids) v.push_back(u.bytes);
    std::vector<Box> ub = squarify(v, in);
    for (size_t j = 0; j < s.kids.size(); ++j) {
      const Node& u = s.kids[j];
      // The same key that collect gives a unit, with the symbol empty, so that the difference
      // finds it.
      Key uk{s.name, u.name, ""};
      // A unit is created together with its first symbol, so a row without kids here is the
      // uncovered one, drawn as a leaf.
      if (u.kids.empty()) {
        d.leaf(ub[j], u, uk, kinds[s.name], s.name + " / " + u.name);
        continue;
      }
      if (ub[j].w <= 0 || ub[j].h <= 0) continue;
      d.box(ub[j], "#f7f7f7", "#777777");
      Box uin = d.inner(ub[j], u.name);
      v.clear();
      for (const Node& y : u.kids) v.push_back(y.bytes);
      std::vector<Box> yb = squarify(v, uin);
      for (size_t k = 0; k < u.kids.size(); ++k)
        d.leaf(yb[k], u.kids[k], Key{s.name, u.name, u.kids[k].name}, kinds[s.name],
               s.name + " / " + u.name + " / " + u.kids[k].name);
    }
  }
  std::string title = old != nullptr ? format("Sizes of %s against %s: %llu bytes (%+lld)", now.path.c_str(),
                                              old->path.c_str(), (ull)t.bytes, (long long)delta(m[Key()]))
                                     : format("Sizes of %s: %llu bytes", now.path.c_str(), (ull)t.bytes);
  std::string legend = old != nullptr ? "red grown, teal shrunk, orange added, grey the same; pale: no symbol"
                                      : "blue code, green data, grey bss; pale: no symbol";
  if (d.unkeyed > 0) d.key += format("       and %d boxes too small for a number\n", d.unkeyed);
  if (!d.key.empty())
    d.key = format("%5s  %10s%s  %s\n", "no", "bytes", old != nullptr ? "  change" : "", "section / unit / symbol") + d.key;
  // Counted once the key is complete with its heading; the image's height allows one line for
  // each.
  size_t key_lines = static_cast<size_t>(std::count(d.key.begin(), d.key.end(), '\n'));
  double height = kMargin + 2 * kLine + kHeight + kLine + static_cast<double>(key_lines + 1) * kLine + kMargin;
  out << format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" font-family=\"monospace\" "
                "font-size=\"11\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n",
                kWidth, height)
      << format("<text x=\"%.0f\" y=\"%.0f\" font-size=\"13\" font-weight=\"bold\">", kMargin, kMargin + 10)
      << svg_text(title) << "</text>\n"
      << format("<text x=\"%.0f\" y=\"%.0f\">", kMargin, kMargin + 10 + kLine) << svg_text(legend) << "</text>\n"
      << d.svg;
  double y = kMargin + 2 * kLine + kHeight + kLine + 10;
  std::istringstream lines(d.key);
  // The key is kept unescaped until here, so its text is escaped once. xml:space="preserve" keeps
  // the padding that lines up the columns.
  for (std::string l; std::getline(lines, l); y += kLine)
    out << format("<text x=\"%.0f\" y=\"%.0f\" xml:space=\"preserve\">", kMargin, y) << svg_text(l) << "</text>\n";
  out << "</svg>\n";
}
