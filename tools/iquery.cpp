// ieeedump's query modes: the options, the warnings about what a module
// cannot tell, and the two address modes, --lines and --where. The index is
// built once per module and run; each answer is a lookup in it.
#include "tools/iquery.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include "support/format.h"
#include "tools/dtext.h"

using ull = unsigned long long;

// Writes 8 digits, or 16 when the address needs more than 32 bits: 0x1F4 becomes 0x000001F4.
std::string iquery_hex(uint64_t address) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char b[18];
  int n = 0;
  for (int shift = address >> 32 != 0 ? 60 : 28; shift >= 0; shift -= 4) b[n++] = kDigits[(address >> shift) & 15];
  std::string s = "0x";
  s.append(b, static_cast<size_t>(n));
  return s;
}

std::string iquery_size(uint64_t bytes) {
  return bytes == kSizeUnknown ? std::string("?") : format("%llu", static_cast<ull>(bytes));
}

// Only a procedure's static variable gets the procedure's name in front; a label or local symbol
// with a procedure keeps its bare name.
std::string iquery_var_name(const QueryIndex& q, const QVar& v) {
  return v.proc >= 0 && v.kind == QVarKind::static_var ? q.procs[v.proc].name + "." + v.name : v.name;
}

const char* iquery_var_kind(QVarKind k) {
  switch (k) {
    case QVarKind::global: return "var";
    case QVarKind::static_var: return "static-var";
    case QVarKind::label: return "label";
    case QVarKind::local_symbol: return "local-symbol";
  }
  return "?";
}

const char* iquery_usage() {
  return "Questions answered from the debug and symbol parts (addresses hex, in the module's MAUs):\n"
         "       ieeedump --lines <module>\n"
         "       ieeedump --where <addr>[,<addr>...] <module>\n"
         "       ieeedump --where - <module>\n"
         "       ieeedump --symbols[=address|size|name] <module>\n"
         "       ieeedump --sizes [--csv] <module> [<newer module>]\n"
         "       --lines       : the line table by address: address, file:line:column, unit\n"
         "       --where <list>: for each address (hex, with or without 0x, comma-separated;\n"
         "                       - reads them from the standard input): section, nearest public\n"
         "                       symbol+offset, procedures innermost first (inner<outer),\n"
         "                       file:line, unit; ?? where nothing holds the address\n"
         "       --symbols     : publics, procedures, static variables and labels with address,\n"
         "                       size, frame, kind, section, unit; sorted by address, size or name\n"
         "       --sizes       : bytes by section, unit and symbol, largest first; with two\n"
         "                       modules the growth and shrinkage from the first to the second\n"
         "       --csv         : --sizes as comma-separated rows\n";
}

namespace {

enum class Mode { none, lines, where, symbols, sizes };

// What parse makes of the command line. mode_option is the option that set the mode, without its
// value, for the messages; where is the address list, or - for the standard input; order is the
// first letter of the sort key: a, s or n.
struct Query {
  Mode mode = Mode::none;
  std::string mode_option, where;
  char order = 'a';
  bool csv = false;
  std::vector<std::string> paths;
};

// Has to know the spellings that parse takes as query options. --csv counts as one, so that a lone
// --csv reaches parse and gets its own message there.
bool is_query_option(std::string_view a) {
  return a == "--lines" || a == "--where" || a.starts_with("--where=") || a == "--symbols" ||
         a.starts_with("--symbols=") || a == "--sizes" || a == "--csv";
}

// The same mode may be given twice, and the later value then holds; a different one is refused.
bool set_mode(Query& o, Mode m, const std::string& a, std::string& why) {
  if (o.mode != Mode::none && o.mode != m) {
    why = a + " does not go with " + o.mode_option + ": give one of --lines, --where, --symbols and --sizes";
    return false;
  }
  o.mode = m;
  o.mode_option = a.substr(0, a.find('='));
  return true;
}

bool parse(int argc, char** argv, Query& o, std::string& why) {
  bool names_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A lone - and an empty argument are paths too, and after -- so is everything.
    if (names_only || a == "-" || a.empty() || a[0] != '-') {
      o.paths.push_back(a);
    } else if (a == "--") {
      names_only = true;
    } else if (a == "--lines") {
      if (!set_mode(o, Mode::lines, a, why)) return false;
    } else if (a == "--where" || a.starts_with("--where=")) {
      if (!set_mode(o, Mode::where, a, why)) return false;
      // Takes the next argument whatever it begins with, so the - for the standard input is not
      // read as a path.
      if (a == "--where" && ++i >= argc) {
        why = "--where needs addresses: hex, comma-separated, or - for the standard input";
        return false;
      }
      o.where = a == "--where" ? std::string(argv[i]) : a.substr(8);
    } else if (a == "--symbols" || a.starts_with("--symbols=")) {
      if (!set_mode(o, Mode::symbols, a, why)) return false;
      // The = stands at position 9 and the key begins at 10. A bare --symbols= gives an empty key,
      // which is refused below.
      std::string by = a.size() > 9 ? a.substr(10) : "address";
      if (by != "address" && by != "size" && by != "name") {
        why = "--symbols sorts by address, size or name, not by " + by;
        return false;
      }
      o.order = by[0];
    } else if (a == "--sizes") {
      if (!set_mode(o, Mode::sizes, a, why)) return false;
    } else if (a == "--csv") {
      o.csv = true;
    } else if (a == "-o" || a.starts_with("--check") || a.starts_with("--summary") || a.starts_with("--image") ||
               a.starts_with("--fill") || a.starts_with("--map")) {
      why = a + " does not go with --lines, --where, --symbols or --sizes";
      return false;
    } else {
      why = "unknown option " + a;
      return false;
    }
  }
  size_t most = o.mode == Mode::sizes ? 2 : 1;
  if (o.mode == Mode::none)
    why = "--csv goes with --sizes";
  else if (o.csv && o.mode != Mode::sizes)
    why = "--csv goes with --sizes, not with " + o.mode_option;
  else if (o.paths.empty())
    why = "no module named";
  else if (o.paths.size() > most)
    why = o.mode == Mode::sizes ? "--sizes takes one module, or two to compare" : "more than one module named";
  return why.empty();
}

// Hex addresses, with or without 0x: a --where argument separates them by
// commas, each token an address; the standard input by commas or white space.
bool parse_addresses(std::string_view text, bool list, std::vector<uint64_t>& out, std::string& bad) {
  std::string_view seps = list ? "," : ", \t\r\n\v\f";
  // Running up to i == text.size() gives an empty token for empty text or a trailing comma. A list
  // refuses it, as it does the one in 10,,20; on the standard input empty tokens just come from
  // runs of separators.
  for (size_t i = 0; i <= text.size();) {
    size_t end = std::min(text.find_first_of(seps, i), text.size());
    std::string_view tok = text.substr(i, end - i);
    i = end + 1;
    if (tok.empty() && !list) continue;
    std::string_view digits = tok.starts_with("0x") || tok.starts_with("0X") ? tok.substr(2) : tok;
    uint64_t v = 0;
    // 16 digits fill 64 bits, so v cannot overflow; longer tokens fail even when they begin with
    // zeros.
    bool ok = !digits.empty() && digits.size() <= 16;
    for (char c : digits) {
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      ok = ok && d >= 0;
      // For a character that is no digit, d is -1 and the value shifted in is meaningless, but ok
      // is false by then and v goes unused.
      v = v << 4 | static_cast<unsigned>(d & 15);
    }
    if (!ok) {
      bad = std::string(tok);
      return false;
    }
    out.push_back(v);
  }
  return true;
}

void flush_if_full(std::string& buf, std::ostream& out) {
  if (buf.size() < 64 * 1024) return;
  out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
  buf.clear();
}

// to_chars writes lower-case digits, while the addresses are printed in upper case; 24 bytes hold
// the 20 digits of the largest decimal value.
void append_number(std::string& s, uint64_t v, int base = 10) {
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v, base);
  for (char* c = b; c < r.ptr; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  s.append(b, r.ptr);
}

void append_line(std::string& s, const QueryIndex& q, const QLine& l) {
  s += iindex_file(q, l);
  s += ':';
  append_number(s, l.line);
  if (uint32_t column = iindex_column(q, l); column != 0) {
    s += ':';
    append_number(s, column);
  }
}

void lines_mode(const QueryIndex& q, std::ostream& out) {
  std::string buf;
  for (const QLine& l : q.lines) {
    buf += iquery_hex(l.address);
    buf += "  ";
    append_line(buf, q, l);
    buf += "  ";
    buf += q.units[iindex_unit(q, l)];
    buf += '\n';
    flush_if_full(buf, out);
  }
  out << buf;
}

// The answers are looked up in address order, which keeps the lookups in
// the tables close together, and printed in the order asked.
void where_mode(const QueryIndex& q, const std::vector<uint64_t>& addresses, std::ostream& out) {
  struct Answer {
    int32_t pub, proc, line;
  };
  // Sorts positions and not the addresses themselves, so each answer finds its place: addresses
  // 30, 10, 20 give the order 1, 2, 0, and answers[0] still belongs to 30.
  std::vector<uint32_t> order(addresses.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return addresses[a] < addresses[b]; });
  std::vector<Answer> answers(addresses.size());
  for (uint32_t i : order) {
    uint64_t a = addresses[i];
    answers[i] = Answer{iindex_public_at(q, a), iindex_proc_at(q, a), iindex_line_at(q, a)};
  }
  std::string buf;
  for (size_t i = 0; i < addresses.size(); ++i) {
    uint64_t a = addresses[i];
    auto [pub, p, l] = answers[i];
    buf += iquery_hex(a);
    buf += "  ";
    buf += iindex_section_names(q, a);
    buf += "  ";
    if (pub < 0) {
      buf += "??";
    } else {
      buf += q.publics[pub].name;
      buf += "+0x";
      append_number(buf, a - q.publics[pub].address, 16);
    }
    buf += "  ";
    if (p < 0) buf += "??";
    // Climbs from the innermost procedure through its parents until a negative index ends the
    // chain, giving inner<outer.
    for (int32_t k = p; k >= 0; k = q.procs[k].parent) {
      if (k != p) buf += '<';
      buf += q.procs[k].name;
    }
    buf += "  ";
    if (l < 0)
      buf += "??";
    else
      append_line(buf, q, q.lines[l]);
    buf += "  ";
    buf += l >= 0 ? q.units[iindex_unit(q, q.lines[l])] : p >= 0 ? q.units[q.procs[p].unit] : std::string("??");
    buf += '\n';
    flush_if_full(buf, out);
  }
  out << buf;
}

// Reads and indexes one module; false (with the message written) when it
// cannot be read. A damaged module is indexed as far as it goes.
bool load(QueryIndex& q, const std::string& path, Mode mode, std::ostream& err) {
  ByteSrc src;
  std::string why;
  // Only a module that cannot be opened counts as a failure here; a damaged one returns true and
  // makes iquery_main end with status 1 after its answers.
  if (!src.open(path, why)) {
    err << "ieeedump: cannot read " << path << ": " << why << "\n";
    return false;
  }
  q.path = path;
  // Has to be set before iindex_build; the two address modes print no variables and ask for none.
  q.with_variables = mode == Mode::symbols || mode == Mode::sizes;
  iindex_build(q, src);
  // At most one message is given, and damage comes first, since records behind the fault may be
  // why debug information or lines are absent.
  if (!q.complete)
    err << "ieeedump: " << path << ": damaged module: " << q.fault
        << " (the answers cover the records before the fault)\n";
  else if (!q.has_debug && mode != Mode::sizes)
    err << "ieeedump: warning: " << path << ": no debug information: procedures, lines and variables are unknown\n";
  else if (!q.has_debug)
    err << "ieeedump: warning: " << path << ": no debug information: every section's bytes count as no symbol's\n";
  else if (q.lines.empty() && (mode == Mode::lines || mode == Mode::where))
    err << "ieeedump: warning: " << path << ": no line numbers\n";
  return true;
}

}  // namespace

// Stops at --, since what follows are file names even when they look like options.
bool iquery_wanted(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--") return false;
    if (is_query_option(a)) return true;
  }
  return false;
}

// Checks the command line and the first addresses before it opens a module, so an error found
// there costs no indexing. Returns 1 for a usage error, a module that cannot be read or a damaged
// one, and 0 otherwise.
int iquery_main(int argc, char** argv, std::istream* in, std::ostream& out, std::ostream& err,
                void (*usage)(std::ostream&)) {
  Query o;
  std::string why, bad;
  std::vector<uint64_t> addresses;
  bool ok = parse(argc, argv, o, why);
  // "--where -" reads the standard input a block at a time and answers the
  // complete addresses of each block (one cut by the block's end waits for
  // the next), so memory stays flat however many addresses come.
  std::istream* is = o.where == "-" ? (in != nullptr ? in : &std::cin) : nullptr;
  constexpr size_t kBlock = 256 * 1024;
  std::unique_ptr<char[]> block(is != nullptr ? new char[kBlock] : nullptr);  // filled before use
  size_t kept = 0;  // bytes of a cut address at the start of the block
  // True from the start without a stream, so the loop that answers further blocks does not run for
  // a --where list.
  bool at_end = is == nullptr;
  // Refills addresses with the next block's complete ones. It reads on past blocks that give none,
  // so an empty result with ok still true means the input has ended.
  auto next_addresses = [&]() {
    addresses.clear();
    while (ok && addresses.empty() && !at_end) {
      // With no room left, a read of 0 bytes would look like the end of the input. The kept bytes
      // hold no separator, so they parse as one token, far beyond 16 digits, and ok becomes false.
      if (kept == kBlock) {  // one token as long as the block: no address
        ok = parse_addresses(std::string_view(block.get(), kept), false, addresses, bad);
        break;
      }
      is->read(block.get() + kept, static_cast<std::streamsize>(kBlock - kept));
      size_t n = kept + static_cast<size_t>(is->gcount());
      std::string_view text(block.get(), n);
      // Parses up to the last separator, or everything at the end, where the last address may have
      // none behind it. If one read gives "1000 20" and the next "00", 1000 is answered first, 20
      // is kept and the next block begins with 2000.
      size_t cut = is->gcount() == 0 ? n : text.find_last_of(", \t\r\n\v\f");
      at_end = is->gcount() == 0;
      if (cut == std::string_view::npos) {  // the whole block is one cut address
        kept = n;
        continue;
      }
      ok = parse_addresses(text.substr(0, cut), false, addresses, bad);
      // With cut at n, the end of the input, the minimum keeps this at 0 instead of wrapping below
      // it.
      kept = n - std::min(n, cut + 1);
      std::memmove(block.get(), block.get() + (n - kept), kept);
    }
    if (!ok) why = "bad address " + dtext_quoted(bad) + " for --where: hex digits, with or without 0x";
  };
  if (ok && o.mode == Mode::where) {
    if (is == nullptr) ok = parse_addresses(o.where, true, addresses, bad);
    if (is == nullptr && !ok) why = "bad address " + dtext_quoted(bad) + " for --where: hex digits, with or without 0x";
    if (is != nullptr) next_addresses();
  }
  auto usage_error = [&]() {
    err << "ieeedump: " << why << "\n";
    usage(err);
    return 1;
  };
  if (!ok) return usage_error();
  std::vector<std::unique_ptr<QueryIndex>> idx;
  for (const std::string& p : o.paths) {
    idx.push_back(std::make_unique<QueryIndex>());
    if (!load(*idx.back(), p, o.mode, err)) return 1;
  }
  // With two modules this is the newer one; only --sizes allows two, and it then uses idx
  // directly.
  const QueryIndex& q = *idx.back();
  switch (o.mode) {
    case Mode::lines: lines_mode(q, out); break;
    case Mode::where:
      // A bad address after the first block ends the run there.
      where_mode(q, addresses, out);
      while (ok && !at_end) {
        next_addresses();
        if (ok) where_mode(q, addresses, out);
      }
      if (!ok) {
        // Sends the answers already given ahead of the error message, which goes to another
        // stream.
        out.flush();
        return usage_error();
      }
      break;
    case Mode::symbols: iquery_symbols(q, o.order, out); break;
    case Mode::sizes:
      if (idx.size() == 2)
        iquery_sizes_diff(*idx[0], *idx[1], o.csv, out);
      else
        iquery_sizes(q, o.csv, out);
      break;
    case Mode::none: break;
  }
  out.flush();
  for (const auto& i : idx)
    if (!i->complete) return 1;
  return 0;
}
