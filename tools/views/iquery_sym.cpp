// ieeedump --symbols: every symbol the module knows, one line each: the
// publics of the external part, the procedures with their code and frame
// sizes, the static variables sized from their types, and the labels.
#include "tools/views/iquery_sym.h"

#include <algorithm>
#include <deque>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/format.h"
#include "tools/views/iquery_text.h"

namespace {

// One row, small: the names stay in the index (a static's composed name in
// a list of its own), so a module of a million records lists in little memory.
struct SymRow {
  uint64_t address = 0;
  uint64_t size = kSizeUnknown;   // bytes
  uint64_t frame = kSizeUnknown;  // bytes, a procedure's; kSizeUnknown: none
  const char* kind = "";
  std::string_view name;
  int32_t unit = -1;  // -1: none (a public)
  uint32_t order = 0;
  bool sized = true;  // false: no size belongs to it (a public, a label)
};

}  // namespace

void iquery_symbols(const QueryIndex& q, char order, bool json, std::ostream& out) {
  std::vector<SymRow> rows;
  std::deque<std::string> composed;  // the names "procedure.name"
  rows.reserve(q.publics.size() + q.procs.size() + q.vars.size());
  for (const QPublic& p : q.publics) {
    SymRow r;
    r.address = p.address;
    r.sized = false;
    r.kind = "public";
    r.name = p.name;
    rows.push_back(r);
  }
  for (const QProc& p : q.procs) {
    SymRow r;
    r.address = p.start;
    r.size = p.closed ? (p.end - p.start) * q.bytes_per_mau : kSizeUnknown;
    r.frame = p.frame;
    r.kind = iquery_proc_kind(p);
    r.unit = static_cast<int32_t>(p.unit);
    r.name = p.name;
    rows.push_back(r);
  }
  for (const QVar& v : q.vars) {
    SymRow r;
    r.address = v.address;
    r.size = v.size;
    r.sized = v.kind != QVarKind::label && v.kind != QVarKind::local_symbol;
    r.kind = iquery_var_kind(v.kind);
    r.unit = static_cast<int32_t>(v.unit);
    std::string name = iquery_var_name(q, v);
    if (name == v.name) {
      r.name = v.name;
    } else {
      composed.push_back(std::move(name));
      r.name = composed.back();
    }
    rows.push_back(r);
  }
  for (size_t i = 0; i < rows.size(); ++i) rows[i].order = static_cast<uint32_t>(i);
  auto by_address = [](const SymRow& a, const SymRow& b) {
    return a.address != b.address ? a.address < b.address : a.order < b.order;
  };
  if (order == 's') {
    // Largest first; unknown sizes, then the publics (which have none), last.
    auto rank = [](const SymRow& r) { return !r.sized ? 2 : r.size == kSizeUnknown ? 1 : 0; };
    std::sort(rows.begin(), rows.end(), [&](const SymRow& a, const SymRow& b) {
      if (rank(a) != rank(b)) return rank(a) < rank(b);
      if (rank(a) == 0 && a.size != b.size) return a.size > b.size;
      return by_address(a, b);
    });
  } else if (order == 'n') {
    std::sort(rows.begin(), rows.end(), [&](const SymRow& a, const SymRow& b) {
      return a.name != b.name ? a.name < b.name : by_address(a, b);
    });
  } else {
    std::sort(rows.begin(), rows.end(), by_address);
  }
  if (json) {
    std::string buf = "{\"module\":";
    iquery_json_string(buf, q.path);
    buf += ",\"symbols\":[";
    auto number = [&](uint64_t v) { buf += v == kSizeUnknown ? std::string("null") : format("%llu", (unsigned long long)v); };
    for (const SymRow& r : rows) {
      buf += &r == rows.data() ? "\n{\"address\":\"" : ",\n{\"address\":\"";
      buf += iquery_hex(r.address);
      buf += '"';
      if (r.sized) {  // absent where no size belongs to the symbol, null where the module does not give it
        buf += ",\"size\":";
        number(r.size);
      }
      buf += ",\"frame\":";
      number(r.frame);
      buf += ",\"kind\":";
      iquery_json_string(buf, r.kind);
      buf += ",\"sections\":[";
      bool first = true;
      for (uint32_t s : iindex_sections_at(q, r.address)) {
        if (!first) buf += ',';
        first = false;
        iquery_json_string(buf, q.sections[s].name);
      }
      buf += "],\"unit\":";
      if (r.unit < 0) buf += "null"; else iquery_json_string(buf, q.units[r.unit]);
      buf += ",\"name\":";
      iquery_json_string(buf, r.name);
      buf += '}';
      if (buf.size() >= 64 * 1024) {
        out << buf;
        buf.clear();
      }
    }
    out << buf << "\n]}\n";
    return;
  }
  std::string buf = format("%-10s  %8s  %6s  %-12s  %-10s  %-10s  %s\n", "address", "size", "frame", "kind", "section",
                           "unit", "name");
  for (const SymRow& r : rows) {
    std::string frame = r.frame == kSizeUnknown ? std::string("-") : format("%llu", (unsigned long long)r.frame);
    buf += format("%-10s  %8s  %6s  %-12s  %-10s  %-10s  ", iquery_hex(r.address).c_str(),
                  r.sized ? iquery_size(r.size).c_str() : "-", frame.c_str(), r.kind,
                  iindex_section_names(q, r.address).c_str(), r.unit < 0 ? "-" : q.units[r.unit].c_str());
    buf += r.name;
    buf += '\n';
    if (buf.size() >= 64 * 1024) {
      out << buf;
      buf.clear();
    }
  }
  out << buf;
}
