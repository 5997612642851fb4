// ieeedump's query modes: the options, the warnings about what a module
// cannot tell, and the two address modes, --lines and --where. The index is
// built once per module and run; each answer is a lookup in it.
#include "tools/views/iquery.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <span>
#include <memory>
#include <string_view>
#include <vector>

#include "support/fileio.h"
#include "support/format.h"
#include "support/utf.h"
#include "tools/dump_text/dtext.h"
#include "tools/ieee_reader/iwalk.h"
#include "tools/views/dio.h"
#include "tools/views/iquery_sizes.h"
#include "tools/views/iquery_sym.h"
#include "tools/views/iquery_text.h"

using ull = unsigned long long;

// The text is kept by hand beside parse() and size_option(): an option added or renamed there has
// to be changed here as well.
const char* iquery_usage() {
  return "Questions answered from the debug and symbol parts (addresses hex, in the module's MAUs):\n"
         "       ieeedump --lines [--json] <module>\n"
         "       ieeedump --where <addr>[,<addr>...] [--json] <module>\n"
         "       ieeedump --where - [--json] <module>\n"
         "       ieeedump --annotate <module>\n"
         "       ieeedump --symbols[=address|size|name] [--json] <module>\n"
         "       ieeedump --sizes [--csv|--json] [<size options>] <module> [<newer module>]\n"
         "       ieeedump --sizes=summary [--csv|--json] <module>...\n"
         "       ieeedump --sizes=svg <module> [<newer module>]\n"
         "       --lines       : the line table by address: address, file:line:column, unit\n"
         "       --where <list>: for each address (hex, with or without 0x, comma-separated;\n"
         "                       - reads the first word of each line of the standard input,\n"
         "                       answering each line at once): section, nearest symbol+offset,\n"
         "                       procedures innermost first (inner<outer), file:line, unit;\n"
         "                       a row per procedure where code overlaps; ?? where nothing holds it\n"
         "       --annotate    : copy the standard input, each 0x address followed by what holds\n"
         "                       it in brackets: [symbol+offset procedures file:line]\n"
         "       --symbols     : publics, procedures, static variables and labels with address,\n"
         "                       size, frame, kind, section, unit; sorted by address, size or name\n"
         "       --sizes       : bytes by section, unit and symbol, largest first; with two\n"
         "                       modules the growth and shrinkage from the first to the second\n"
         "       --sizes=summary : code, data, bss and total bytes, one line per module\n"
         "       --sizes=svg   : the tree as an SVG treemap; with two modules coloured by change\n"
         "       --csv         : --sizes as comma-separated rows\n"
         "       --json        : one JSON document (--where: one per address, a line each)\n"
         "Size options: --budget <section>[/<unit>]=<bytes>   exit 3 when a row is over it\n"
         "       --max-growth <bytes>|<percent>%   exit 3 when the difference grows the total more\n"
         "       --top <n>     : the n largest rows of each level, the rest as one row\n"
         "       --min-delta <bytes> : the difference shows changes of at least this size\n"
         "       --section <name>, --unit <name> : only these sections and units\n";
}

namespace {

// none means that no mode option was given. parse() refuses that, so the switch in iquery_main()
// does not get to act on it.
enum class Mode { none, lines, where, symbols, sizes, annotate };

// A token as a message quotes it: at most the start of a line.
std::string quoted_start(std::string_view tok) {
  // The limit counts bytes of the raw token, before quoting; a longer one is cut there and "..."
  // follows the closing quote.
  constexpr size_t kMost = 40;
  if (tok.size() <= kMost) return dtext_quoted(std::string(tok));
  return dtext_quoted(std::string(tok.substr(0, kMost))) + "...";
}

// The command line as parse() leaves it. Options are collected in any order and checked against
// each other after the last one, which is why the names of the options given are kept for the
// messages.
struct Query {
  Mode mode = Mode::none;
  std::string mode_option;
  std::vector<std::string> where;  // the --where lists in order; "-" reads the standard input
  // First letter of the sort word of --symbols: a for address, s for size, n for name.
  char order = 'a';
  bool csv = false, json = false, summary = false, svg = false;
  SizeOptions sizes;
  std::string sizes_option, diff_option;  // the first option given that needs --sizes, or the difference
  std::vector<std::string> paths;
};

// A decimal count of bytes (or a percentage with one decimal, in tenths).
bool parse_count(std::string_view text, uint64_t& v, bool tenths = false) {
  // A point is looked for just when tenths are wanted; for a plain count it stays in the text and
  // fails the digit test below.
  size_t dot = tenths ? text.find('.') : std::string_view::npos;
  std::string_view whole = text.substr(0, dot), part = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  // Fifteen digits before the point and one after it keep the result below 10 to the 16th, so the
  // arithmetic in 64 bits cannot overflow. "10." is refused, as is ".5".
  if (whole.empty() || whole.size() > 15 || part.size() > (dot == std::string_view::npos ? 0 : 1) ||
      (dot != std::string_view::npos && part.empty()))
    return false;
  v = 0;
  // The digits on both sides of the point are read as one number, so "2.5" gives 25 tenths. On a
  // bad character v holds a partial value, which callers must not use.
  for (char c : std::string(whole) + std::string(part)) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  // Brings a whole percentage to the same scale: "10" becomes 100 tenths.
  if (tenths && part.empty()) v *= 10;
  return true;
}

// The size options, each with its value as the next word or after "=".
bool size_option(Query& o, const std::string& a, int argc, char** argv, int& i, std::string& why) {
  // The result says whether a is a size option at all; a bad or missing value also returns true,
  // with why set. parse() therefore has to look at why after a true result.
  static constexpr const char* kNames[] = {"--budget", "--max-growth", "--top", "--min-delta", "--section", "--unit"};
  std::string name = a.substr(0, a.find('='));
  if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) return false;
  std::string value;
  // A longer word than the name means there was an "=", so "--budget=" has an empty value and does
  // not take the next word. Without "=", the next word is the value whatever it begins with, and
  // moving i makes the loop in parse() skip it.
  if (a.size() > name.size()) {
    value = a.substr(name.size() + 1);
  } else if (++i < argc) {
    value = argv[i];
  } else {
    why = name + " needs a value";
    return true;
  }
  if (o.sizes_option.empty()) o.sizes_option = name;
  SizeOptions& z = o.sizes;
  uint64_t v = 0;
  if (name == "--budget") {
    // Splits at the last "=", so a section or unit name may itself contain one: "a=b=100" is a
    // budget of 100 for "a=b". An "=" in first place would leave no name and is refused.
    size_t eq = value.rfind('=');
    if (eq == std::string::npos || eq == 0 || !parse_count(std::string_view(value).substr(eq + 1), v))
      why = "--budget takes <section>=<bytes> or <section>/<unit>=<bytes>, not " + quoted_start(value);
    else
      z.budgets.emplace_back(value.substr(0, eq), v);
  } else if (name == "--max-growth") {
    // The percent sign selects the scale as well as the meaning: "10%" is stored as 100 tenths
    // with growth_percent set, "4096" as 4096 bytes. Whoever reads max_growth must check
    // growth_percent first.
    bool percent = value.ends_with('%');
    if (!parse_count(percent ? std::string_view(value).substr(0, value.size() - 1) : std::string_view(value), v, percent))
      why = "--max-growth takes bytes or a percentage (10%), not " + quoted_start(value);
    z.max_growth = v;
    z.growth_percent = percent;
    // Remembered so that parse() can refuse the option, by name, unless two modules are given.
    if (o.diff_option.empty()) o.diff_option = name;
  } else if (name == "--top") {
    // A count of 0 is an error here.
    if (!parse_count(value, v) || v == 0)
      why = "--top takes a count of rows from 1 on, not " + quoted_start(value);
    z.top = static_cast<size_t>(v);
  } else if (name == "--min-delta") {
    if (!parse_count(value, v)) why = "--min-delta takes bytes, not " + quoted_start(value);
    z.min_delta = v;
    if (o.diff_option.empty()) o.diff_option = name;
  } else {
    (name == "--section" ? z.sections : z.units).push_back(value);
  }
  return true;
}

// These options alone send a command line to the query modes; a size option such as --top does
// not. --csv and --json are in the list although they choose no mode, so that parse() gets to say
// what they go with.
bool is_query_option(std::string_view a) {
  return a == "--lines" || a == "--annotate" || a == "--where" || a.starts_with("--where=") || a == "--symbols" ||
         a.starts_with("--symbols=") || a == "--sizes" || a.starts_with("--sizes=") || a == "--csv" || a == "--json";
}

// Repeating a mode is allowed, which lets several --where lists add up; a second, different mode
// is refused. The option is stored without its value, so messages name "--where" and not the
// addresses.
bool set_mode(Query& o, Mode m, const std::string& a, std::string& why) {
  if (o.mode != Mode::none && o.mode != m) {
    why = a + " does not go with " + o.mode_option + ": give one of --lines, --where, --annotate, --symbols and --sizes";
    return false;
  }
  o.mode = m;
  o.mode_option = a.substr(0, a.find('='));
  return true;
}

std::string bad_address(std::string_view tok) {
  return "bad address " + quoted_start(tok) + " for --where: hex digits, with or without 0x";
}

// One pass over the words, then the checks on how they combine. why must be empty on entry: text
// in it is the sign of failure, both after size_option() and in the final result.
bool parse(int argc, char** argv, Query& o, std::string& why) {
  bool names_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A lone "-" is a path here, the standard input as the module, and so is an empty word. After
    // "--" every word is a path, even one that begins with a dash.
    if (names_only || a == "-" || a.empty() || a[0] != '-') {
      o.paths.push_back(a);
    } else if (a == "--") {
      names_only = true;
    } else if (a == "--lines") {
      if (!set_mode(o, Mode::lines, a, why)) return false;
    } else if (a == "--annotate") {
      if (!set_mode(o, Mode::annotate, a, why)) return false;
    } else if (a == "--where" || a.starts_with("--where=")) {
      if (!set_mode(o, Mode::where, a, why)) return false;
      // In the form with a separate value, ++i takes the next word before the path test sees it,
      // so the "-" of "--where -" is not mistaken for a module. With "--where=" the index stays
      // put.
      if (a == "--where" && ++i >= argc) {
        why = "--where needs addresses: hex, comma-separated, or - for the standard input";
        return false;
      }
      o.where.push_back(a == "--where" ? std::string(argv[i]) : a.substr(8));
    } else if (a == "--symbols" || a.starts_with("--symbols=")) {
      if (!set_mode(o, Mode::symbols, a, why)) return false;
      // "--symbols" has nine characters, so the word after "=" begins at 10. "--symbols=" with
      // nothing after it gives an empty word and is refused, while plain "--symbols" sorts by
      // address.
      std::string by = a.size() > 9 ? a.substr(10) : "address";
      if (by != "address" && by != "size" && by != "name") {
        why = "--symbols sorts by address, size or name, not by " + by;
        return false;
      }
      o.order = by[0];
    } else if (a == "--sizes" || a == "--sizes=tree" || a == "--sizes=summary" || a == "--sizes=svg") {
      if (!set_mode(o, Mode::sizes, a, why)) return false;
      // Both flags are set anew by each --sizes option, so the last form given wins; --sizes and
      // --sizes=tree clear them.
      o.summary = a == "--sizes=summary";
      o.svg = a == "--sizes=svg";
    } else if (a.starts_with("--sizes=")) {
      why = "--sizes shows a tree, a summary or an svg picture, not " + quoted_start(a.substr(8));
      return false;
    } else if (a == "--csv") {
      o.csv = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (size_option(o, a, argc, argv, i, why)) {
      if (!why.empty()) return false;
    } else if (a == "-o" || a.starts_with("--check") || a.starts_with("--summary") || a.starts_with("--image") ||
               a.starts_with("--fill") || a.starts_with("--map")) {
      // Options of the other modes are recognised by their beginnings, to give a message about the
      // combination and not call them unknown.
      why = a + " does not go with --lines, --where, --symbols or --sizes";
      return false;
    } else {
      why = "unknown option " + a;
      return false;
    }
  }
  // Modules allowed: no limit for the summary, two for the other --sizes forms, one for the rest.
  size_t most = o.summary ? SIZE_MAX : o.mode == Mode::sizes ? 2 : 1;
  size_t from_stdin = static_cast<size_t>(std::count(o.where.begin(), o.where.end(), "-"));
  // The first rule broken gives the message, and the order matters. A missing mode comes first
  // because later messages quote mode_option, and the test for no paths stands before the ones
  // that look at paths.front().
  if (o.mode == Mode::none)
    why = o.json && !o.csv ? "--json goes with --lines, --where, --symbols or --sizes" : "--csv goes with --sizes";
  else if (o.csv && o.mode != Mode::sizes)
    why = "--csv goes with --sizes, not with " + o.mode_option;
  else if (o.json && o.mode == Mode::annotate)
    why = "--json does not go with --annotate: it copies text";
  else if (o.csv && o.json)
    why = "--csv does not go with --json: give one of them";
  else if (o.paths.empty())
    why = "no module named";
  else if (o.paths.size() > most)
    why = o.mode == Mode::sizes ? "--sizes takes one module, or two to compare" : "more than one module named";
  else if (from_stdin > 1)
    why = "--where - is given twice: the standard input is read once";
  else if (!o.sizes_option.empty() && o.mode != Mode::sizes)
    why = o.sizes_option + " goes with --sizes, not with " + o.mode_option;
  else if (!o.sizes_option.empty() && (o.summary || o.svg))
    why = o.sizes_option + " goes with the tree of --sizes, not with " + (o.svg ? "--sizes=svg" : "--sizes=summary");
  else if (o.svg && (o.csv || o.json))
    why = std::string(o.csv ? "--csv" : "--json") + " does not go with --sizes=svg";
  else if (!o.diff_option.empty() && o.paths.size() != 2)
    why = o.diff_option + " goes with the difference of two modules";
  else if (std::count(o.paths.begin(), o.paths.end(), "-") > 1)
    why = "- names more than one module: the standard input is read once";
  else if (o.mode == Mode::annotate && o.paths.front() == "-")
    why = "--annotate and the module - both read the standard input: name the module's file";
  else if (from_stdin == 1 && o.paths.front() == "-")
    why = "--where - and the module - both read the standard input: name the module's file";
  return why.empty();
}

// A --where argument: addresses separated by commas.
bool parse_list(std::string_view text, std::vector<uint64_t>& out, std::string& why) {
  // The bound is <= so that the piece after a last comma, or an empty text, is still handed to the
  // address parser as an empty token. For "10,20" the pieces start at 0 and 3, and i = 6 ends the
  // loop. After a failure, out keeps the addresses before the bad one.
  for (size_t i = 0; i <= text.size();) {
    size_t end = std::min(text.find(',', i), text.size());
    std::string_view tok = text.substr(i, end - i);
    i = end + 1;
    uint64_t v = 0;
    if (!iquery_parse_address(tok, v)) {
      why = bad_address(tok);
      return false;
    }
    out.push_back(v);
  }
  return true;
}

// Keeps large outputs from gathering in memory: below 64 KiB nothing is written, so a caller must
// write what is left in buf when it is done.
void flush_if_full(std::string& buf, std::ostream& out) {
  if (buf.size() < 64 * 1024) return;
  out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
  buf.clear();
}

void append_number(std::string& s, uint64_t v, int base = 10) {
  // Room for the longest number in the bases used here: 20 digits in decimal, 16 in hex. The loop
  // after it turns the lower-case hex digits of to_chars into capitals and leaves decimal digits
  // as they are.
  char b[24];
  auto r = std::to_chars(b, b + sizeof b, v, base);
  for (char* c = b; c < r.ptr; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  s.append(b, r.ptr);
}

void append_line(std::string& s, const QueryIndex& q, const QLine& l) {
  s += iindex_file(q, l);
  s += ':';
  append_number(s, l.line);
  // Column 0 means that none is known, and the text then ends at the line number: "a.c:12" against
  // "a.c:12:5".
  if (uint32_t column = iindex_column(q, l); column != 0) {
    s += ':';
    append_number(s, column);
  }
}

// Text and JSON come from one loop over q.lines, which is printed in the order it stands in. The
// buffer is flushed after each entry that fills it, and the remainder goes out at the end.
void lines_mode(const QueryIndex& q, bool json, std::ostream& out) {
  std::string buf = json ? "{\"module\":" : "";
  if (json) {
    iquery_json_string(buf, q.path);
    buf += ",\"lines\":[";
  }
  for (const QLine& l : q.lines) {
    if (json) {
      // Comparing addresses of elements finds the first entry, the one without a comma before it.
      if (&l != q.lines.data()) buf += ',';
      buf += "\n{\"address\":\"";
      buf += iquery_hex(l.address);
      buf += "\",\"file\":";
      iquery_json_string(buf, iindex_file(q, l));
      buf += ",\"line\":";
      append_number(buf, l.line);
      buf += ",\"column\":";
      if (uint32_t c = iindex_column(q, l); c != 0) append_number(buf, c); else buf += "null";
      buf += ",\"unit\":";
      iquery_json_string(buf, q.units[iindex_unit(q, l)]);
      buf += '}';
      flush_if_full(buf, out);
      continue;
    }
    buf += iquery_hex(l.address);
    buf += "  ";
    append_line(buf, q, l);
    buf += "  ";
    buf += q.units[iindex_unit(q, l)];
    buf += '\n';
    flush_if_full(buf, out);
  }
  if (json) buf += "\n]}\n";
  out << buf;
}

// What --where looks up besides the index: the nearest symbol of an
// address is the nearest public, variable, label or local symbol at or below
// it; of several at one address a public, then the first in the module.
struct Nearest {
  // rank orders symbols that share an address: 0 for a public, 1 for a variable of the index.
  struct Sym {
    uint64_t address;
    uint32_t rank;
    std::string name;
  };
  std::vector<Sym> syms;
  // Reads the index's publics and variables, so q must have been built with with_variables set, as
  // load() does for the two modes that use this type. Names are copied once here, and later
  // lookups need no more than a search.
  explicit Nearest(const QueryIndex& q) {
    syms.reserve(q.publics.size() + q.vars.size());
    for (const QPublic& p : q.publics) syms.push_back(Sym{p.address, 0, p.name});
    for (const QVar& v : q.vars) syms.push_back(Sym{v.address, 1, iquery_var_name(q, v)});
    // Sorted by address, then by rank. The sort has to be stable: among symbols of equal address
    // and rank it keeps the index's order, and at() returns the first of them.
    std::stable_sort(syms.begin(), syms.end(), [](const Sym& a, const Sym& b) {
      return a.address != b.address ? a.address < b.address : a.rank < b.rank;
    });
  }
  // Inside the sections that hold the address; nullptr when none.
  const Sym* at(const QueryIndex& q, uint64_t address) const {
    // The lowest start among the sections that hold the address is the floor for a symbol. With a
    // section from 0x2000 and a question for 0x2010, a nearest symbol at 0x1FF0 belongs to
    // something else and is not given.
    uint64_t lowest = UINT64_MAX;
    for (uint32_t s : iindex_sections_at(q, address)) lowest = std::min(lowest, q.sections[s].start);
    if (lowest == UINT64_MAX) return nullptr;
    // Finds the first symbol above the address; the one before it is the nearest at or below.
    auto it = std::upper_bound(syms.begin(), syms.end(), address, [](uint64_t a, const Sym& s) { return a < s.address; });
    if (it == syms.begin() || std::prev(it)->address < lowest) return nullptr;
    uint64_t a = std::prev(it)->address;
    // The symbol before it is the last of those sharing its address, so a second search goes back
    // to the first, which is the public when there is one. The pointer points into syms.
    return &*std::lower_bound(syms.begin(), it, a, [](const Sym& s, uint64_t v) { return s.address < v; });
  }
};


// One answer: the rows of an address, one per innermost procedure holding
// it (one row when none does), as text or as one JSON object.
void where_answer(const QueryIndex& q, const Nearest& near, uint64_t a, bool json, std::string& buf) {
  // Appends to buf and writes nothing itself, so that Batch can cut the answers apart and reorder
  // them.
  std::string sections = iindex_section_names(q, a);
  const Nearest::Sym* sym = near.at(q, a);
  std::span<const int32_t> procs = iindex_procs_at(q, a);
  // Stands in for a procedure when none holds the address, so the loop below still makes one row.
  // It is a named variable because rows may refer to it until the end of the function.
  int32_t none = -1;
  std::span<const int32_t> rows = procs.empty() ? std::span<const int32_t>(&none, 1) : procs;
  if (json) {
    buf += "{\"address\":\"";
    buf += iquery_hex(a);
    buf += "\",\"sections\":[";
    if (sections != "??") {
      for (size_t i = 0, e; i <= sections.size(); i = e + 1) {
        e = std::min(sections.find(',', i), sections.size());
        if (i > 0) buf += ',';
        iquery_json_string(buf, std::string_view(sections).substr(i, e - i));
      }
    }
    buf += "],\"symbol\":";
    if (sym == nullptr) {
      buf += "null";
    } else {
      buf += "{\"name\":";
      iquery_json_string(buf, sym->name);
      buf += ",\"offset\":";
      append_number(buf, a - sym->address);
      buf += '}';
    }
    buf += ",\"holders\":[";
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    // p is the innermost procedure of this row, or -1. The line is looked up for the address
    // together with p, so rows of overlapping procedures can show different lines.
    int32_t p = rows[r];
    int32_t l = iindex_line_at(q, a, p);
    int32_t unit = l >= 0 ? static_cast<int32_t>(iindex_unit(q, q.lines[l]))
                   : p >= 0 ? static_cast<int32_t>(q.procs[p].unit)
                            : iindex_unit_at(q, a);
    if (json) {
      // Nothing at all is known, so "holders" stays an empty array and no object full of nulls is
      // written.
      if (p < 0 && l < 0 && unit < 0) break;
      if (r > 0) buf += ',';
      buf += "{\"procedures\":[";
      // Follows the parents from the innermost procedure outwards; a negative parent ends the
      // chain.
      for (int32_t k = p; k >= 0; k = q.procs[k].parent) {
        if (k != p) buf += ',';
        iquery_json_string(buf, q.procs[k].name);
      }
      buf += "],\"file\":";
      if (l < 0) {
        buf += "null,\"line\":null,\"column\":null";
      } else {
        iquery_json_string(buf, iindex_file(q, q.lines[l]));
        buf += ",\"line\":";
        append_number(buf, q.lines[l].line);
        buf += ",\"column\":";
        uint32_t column = iindex_column(q, q.lines[l]);
        if (column == 0) buf += "null"; else append_number(buf, column);
      }
      buf += ",\"unit\":";
      if (unit < 0) buf += "null"; else iquery_json_string(buf, q.units[unit]);
      buf += '}';
      continue;
    }
    // Each text row repeats address, sections and symbol, so a row can be read without the one
    // before it. The six columns are two spaces apart, and where_bad() has to write the same
    // number of them.
    buf += iquery_hex(a);
    buf += "  ";
    buf += sections;
    buf += "  ";
    if (sym == nullptr) {
      buf += "??";
    } else {
      buf += sym->name;
      buf += "+0x";
      append_number(buf, a - sym->address, 16);
    }
    buf += "  ";
    if (p < 0) buf += "??";
    // The same chain as text: a procedure inner within outer gives "inner<outer".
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
    buf += unit >= 0 ? q.units[unit] : std::string("??");
    buf += '\n';
  }
  if (json) buf += "]}\n";
}

// A token that is no address: a row of ?? (so that a reader who pairs
// questions and answers stays in step) and a warning naming its line.
void where_bad(std::string_view tok, uint64_t line, bool json, std::string& buf, std::ostream& err) {
  if (json) {
    buf += "{\"line\":";
    append_number(buf, line);
    buf += ",\"input\":";
    // Echoes at most 40 bytes of the token, so a long line of junk does not come back whole.
    iquery_json_string(buf, tok.substr(0, std::min<size_t>(tok.size(), 40)));
    buf += ",\"error\":\"bad address\"}\n";
  } else {
    buf += "??  ??  ??  ??  ??  ??\n";
  }
  err << format("ieeedump: warning: standard input line %llu: ", static_cast<ull>(line)) << bad_address(tok) << "\n";
}

// --annotate: after each address in a line of text (0x and 1 to 16 hex
// digits, standing as a word of its own), what holds it in brackets: the
// nearest symbol, then for each innermost procedure its chain and line, "|"
// between them; nothing where nothing holds it.
void annotate_line(const QueryIndex& q, const Nearest& near, std::string_view text, std::string& buf) {
  // The characters that, next to an address, make it part of a longer word.
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // Start of the text not yet copied to buf. Skipped candidates do not move it, so they are copied
  // unchanged with the next piece.
  size_t from = 0;
  for (size_t i = 0; i + 2 < text.size() + 1 && i < text.size();) {
    if (text[i] != '0' || i + 1 >= text.size() || (text[i + 1] != 'x' && text[i + 1] != 'X') || (i > 0 && word(text[i - 1]))) {
      ++i;
      continue;
    }
    size_t j = i + 2;
    while (j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j]))) ++j;
    uint64_t a = 0;
    // More than 16 digits, a letter right behind as in "0x12g", or a refusal by the parser: the
    // text is no address, and the scan goes on behind its digits.
    if (j - i - 2 > 16 || (j < text.size() && word(text[j])) || !iquery_parse_address(text.substr(i, j - i), a)) {
      i = j;
      continue;
    }
    // The copy includes the address itself, so the brackets land right behind it.
    buf.append(text.substr(from, j - from));
    from = i = j;
    std::string note;
    if (const Nearest::Sym* sym = near.at(q, a)) {
      note += sym->name;
      note += "+0x";
      append_number(note, a - sym->address, 16);
    }
    std::span<const int32_t> procs = iindex_procs_at(q, a);
    int32_t none = -1;
    std::span<const int32_t> rows = procs.empty() ? std::span<const int32_t>(&none, 1) : procs;
    for (size_t r = 0; r < rows.size(); ++r) {
      std::string holder;
      for (int32_t k = rows[r]; k >= 0; k = q.procs[k].parent) {
        if (k != rows[r]) holder += '<';
        holder += q.procs[k].name;
      }
      if (int32_t l = iindex_line_at(q, a, rows[r]); l >= 0) {
        if (!holder.empty()) holder += ' ';
        append_line(holder, q, q.lines[l]);
      }
      if (holder.empty()) continue;
      // The first procedure follows the symbol after a space, later ones after a bar: "sym+0x4 f
      // a.c:12 | g b.c:7". When no symbol was found, the first holder opens the note without
      // either.
      if (!note.empty()) note += r > 0 ? " | " : " ";
      note += holder;
    }
    if (note.empty()) continue;
    buf += " [";
    buf += note;
    buf += ']';
  }
  // What follows the last address, or the whole line when it had none. The newline was cut off by
  // the caller and is put back here, also for a last line that had none.
  buf.append(text.substr(from));
  buf += '\n';
}

// The questions of one block: answered in address order, which keeps the
// lookups in the tables close together, and printed in the order asked.
class Batch {
 public:
  // Keeps references, so the index and the symbol table must outlive the batch.
  Batch(const QueryIndex& q, const Nearest& near, bool json) : q_(q), near_(near), json_(json) {}
  void ask(uint64_t address) { asks_.push_back(Ask{address, UINT32_MAX}); }
  // Takes a finished row, since there is nothing to look up; the address 0 beside it is not used.
  void bad(std::string row) {  // a row of its own, printed in its place
    asks_.push_back(Ask{0, static_cast<uint32_t>(bad_rows_.size())});
    bad_rows_.push_back(std::move(row));
  }
  bool empty() const { return asks_.empty(); }
  // Appends the answers to buf and empties the batch, which can then be filled for the next block.
  void answer(std::string& buf) {
    order_.clear();
    // Sorts indexes and not the questions, whose order is needed for printing. Asked 0x300 then
    // 0x100, it looks up 0x100 first and prints 0x300 first.
    for (uint32_t i = 0; i < asks_.size(); ++i)
      if (asks_[i].bad == UINT32_MAX) order_.push_back(i);
    std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) { return asks_[a].address < asks_[b].address; });
    answers_.clear();
    at_.resize(asks_.size());
    for (uint32_t i : order_) {
      // Remembers offset and length, not a pointer or view, because answers_ may move in memory as
      // it grows.
      size_t from = answers_.size();
      where_answer(q_, near_, asks_[i].address, json_, answers_);
      at_[i] = {from, answers_.size() - from};
    }
    // Second pass, in the order asked: bad rows are taken from their own list, the rest cut out of
    // answers_ by the places noted above.
    for (uint32_t i = 0; i < asks_.size(); ++i) {
      if (asks_[i].bad != UINT32_MAX)
        buf += bad_rows_[asks_[i].bad];
      else
        buf.append(answers_, at_[i].first, at_[i].second);
    }
    asks_.clear();
    bad_rows_.clear();
  }

 private:
  struct Ask {
    uint64_t address;
    uint32_t bad;  // into bad_rows_, UINT32_MAX for an address
  };
  const QueryIndex& q_;
  const Nearest& near_;
  bool json_;
  std::vector<Ask> asks_;
  std::vector<std::string> bad_rows_;
  std::vector<uint32_t> order_;
  std::string answers_;
  // Place of each question's rows in answers_, as offset and length. Entries of bad rows are not
  // set and not read.
  std::vector<std::pair<size_t, size_t>> at_;
};

// "--where -": the addresses of the standard input, the first word of each
// line (a word ends at white space, a comma or a colon); blank lines, lines
// that begin with # and a byte-order mark at the start are skipped. The
// input is read a block at a time and the complete lines of each block are
// answered; when it is a pipe or a terminal, each read's answers are flushed
// at once, so that a program at the other end can ask one address after
// another. False on a read error or a line too long, with the message
// written; bad tracks whether a word was no address.
bool where_stream(const QueryIndex& q, const Nearest& near, const InFile& in, bool json, bool annotate,
                  std::ostream& out, std::ostream& err, bool& bad) {
  // The block size is also the limit for one line, since a line has to fit into the block whole.
  constexpr size_t kBlock = 256 * 1024;
  auto block = std::make_unique_for_overwrite<char[]>(kBlock);
  size_t kept = 0;  // bytes of a line cut by the last read
  uint64_t pos = 0, line = 0;
  // Anything but a regular file may have someone waiting at the other end for answers.
  bool interactive = !in.regular(), first = true;
  std::string buf;
  Batch batch(q, near, json);
  // When annotating, the batch stays empty and this comes down to the flush, as annotate_line()
  // writes straight to buf.
  auto answer = [&]() {
    batch.answer(buf);
    flush_if_full(buf, out);
  };
  auto one_line = [&](std::string_view text) {
    // Counts blank lines and comments too, so the number in a warning is the line's number in the
    // input.
    ++line;
    if (annotate) return annotate_line(q, near, text, buf);
    // The mark is removed from the first line alone; --annotate has returned above and copies it
    // unchanged.
    if (first && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    first = false;
    size_t b = text.find_first_not_of(" \t\r\v\f");
    if (b == std::string_view::npos || text[b] == '#') return;
    text.remove_prefix(b);
    // A semicolon ends the word as well: "1F00;text" asks for 1F00.
    std::string_view tok = text.substr(0, std::min(text.find_first_of(" \t\r\v\f,:;"), text.size()));
    uint64_t v = 0;
    if (iquery_parse_address(tok, v)) {
      batch.ask(v);
    } else {
      // A bad word does not stop the run. Its row goes through the batch to keep its place among
      // the answers, while the warning is written at once.
      bad = true;
      std::string row;
      where_bad(tok, line, json, row, err);
      batch.bad(std::move(row));
    }
  };
  for (;;) {
    // Reads in behind the kept start of a cut line. There is room for at least one byte, because a
    // completely filled block without a newline has ended the function below.
    int64_t n = in.read_some(pos, reinterpret_cast<uint8_t*>(block.get()) + kept, kBlock - kept);
    if (n < 0) {
      // Saved before anything is written, since output may change errno. The questions read before
      // the error are still answered.
      int e = errno != 0 ? errno : EIO;
      answer();
      out << buf;
      out.flush();
      err << "ieeedump: " << dio_read_error(e, "the addresses from standard input") << "\n";
      return false;
    }
    pos += static_cast<uint64_t>(n);
    size_t have = kept + static_cast<size_t>(n);
    std::string_view text(block.get(), have);
    size_t from = 0;
    // Handles each complete line; afterwards from is the start of the piece behind the last
    // newline.
    for (size_t nl; (nl = text.find('\n', from)) != std::string_view::npos; from = nl + 1)
      one_line(text.substr(from, nl - from));
    if (n == 0) {
      // End of the input: a last line without a newline still counts.
      if (from < have) one_line(text.substr(from));
      answer();
      break;
    }
    answer();
    kept = have - from;
    // The block is full and holds no newline, so no further read could complete the line. It has
    // not been counted yet, hence line + 1 in the message.
    if (kept == kBlock) {
      out << buf;
      out.flush();
      err << format("ieeedump: standard input line %llu: longer than %zu bytes: not a list of addresses\n",
                    static_cast<ull>(line + 1), kBlock);
      return false;
    }
    // Moves the cut line to the front, where the two ranges may overlap. The batch holds numbers
    // and copied rows, not views into the block, so nothing is left pointing at the old place.
    std::memmove(block.get(), block.get() + from, kept);
    if (interactive && !buf.empty()) {
      out << buf;
      out.flush();
      buf.clear();
    }
  }
  out << buf;
  return true;
}

// Reads and indexes one module; false (with the message written) when it
// cannot be read. A damaged module is indexed as far as it goes.
bool load(QueryIndex& q, const std::string& path, Mode mode, std::ostream& err) {
  SeekableInput src;
  std::string why, name = dio_name(path);
  if (!src.open(path, why, iwalk_stream_bound)) {
    err << "ieeedump: cannot read " << name << ": " << why << "\n";
    return false;
  }
  // The module must not be the file that the standard output goes to, where the answers would be
  // written into it.
  if (src.is_stdout()) {
    err << "ieeedump: " << dio_stdout_is_input() << "\n";
    return false;
  }
  q.path = name;
  // These switches tell iindex_build() what to collect, so they have to be set before it runs.
  // --where and --annotate need the same things and share them.
  bool where = mode == Mode::where || mode == Mode::annotate;
  q.with_variables = mode == Mode::symbols || mode == Mode::sizes || where;
  q.by_unit_lines = where;
  q.with_sizes = !where;  // --where names variables, it does not size them
  q.with_lines = mode == Mode::lines || where;
  iindex_build(q, src);
  // Tells a file of another kind from a damaged module by its first byte, once the walk has
  // failed. The former ends the run; the latter keeps the index as far as it goes.
  uint8_t head = 0;
  if (!q.complete && src.read_at(0, &head, 1) == 1 && head != 0xE0) {
    err << "ieeedump: " << name << ": not an IEEE-695 module: " << q.fault << "\n";
    return false;
  }
  if (!q.complete)
    err << "ieeedump: " << name << ": damaged module: " << q.fault
        << " (the answers cover the records before the fault)\n";
  else if (!q.has_debug && mode != Mode::sizes)
    err << "ieeedump: warning: " << name << ": no debug information: procedures, lines and variables are unknown\n";
  else if (!q.has_debug)
    err << "ieeedump: warning: " << name << ": no debug information: every section's bytes count as no symbol's\n";
  else if (q.lines.empty() && (mode == Mode::lines || mode == Mode::where || mode == Mode::annotate))
    err << "ieeedump: warning: " << name << ": no line numbers\n";
  // True for a damaged module as well; iquery_main() looks at complete again after the answers and
  // returns 1 for it.
  return true;
}

}  // namespace

// Looks for one query option before "--" and checks nothing else; errors in the line are left to
// parse().
bool iquery_wanted(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--") return false;
    if (is_query_option(a)) return true;
  }
  return false;
}

int iquery_main(int argc, char** argv, const InFile* in, std::ostream& out, std::ostream& err,
                void (*usage)(std::ostream&)) {
  Query o;
  std::string why;
  std::vector<uint64_t> addresses;
  bool ok = parse(argc, argv, o, why), from_stdin = false;
  // The lists are parsed before a module is opened, so a mistyped address fails at once and before
  // any answer is printed.
  for (size_t i = 0; ok && i < o.where.size(); ++i) {
    if (o.where[i] == "-")
      from_stdin = true;
    else
      ok = parse_list(o.where[i], addresses, why);
  }
  if (!ok) {
    err << "ieeedump: " << why << "\n";
    usage(err);
    return 1;
  }
  // Held by pointer, so an index stays where it is when the vector grows.
  std::vector<std::unique_ptr<QueryIndex>> idx;
  for (const std::string& p : o.paths) {
    idx.push_back(std::make_unique<QueryIndex>());
    // One unreadable module ends the run before any answer is printed, even with several named.
    if (!load(*idx.back(), p, o.mode, err)) return 1;
  }
  // The last module named; in the modes that allow a single path it is the one there is, and in a
  // comparison it is the newer.
  const QueryIndex& q = *idx.back();
  int rc = 0;
  switch (o.mode) {
    case Mode::lines: lines_mode(q, o.json, out); break;
    case Mode::where: {
      Nearest near(q);
      std::string buf;
      Batch batch(q, near, o.json);
      // Addresses from the command line are answered ahead of those from the standard input,
      // wherever "-" stood among the lists.
      for (uint64_t a : addresses) batch.ask(a);
      batch.answer(buf);
      out << buf;
      if (from_stdin) {
        InFile standard;
        // Descriptor 0 is taken up just when the caller passed no input of its own.
        if (in == nullptr) standard.adopt(0);
        bool bad = false;
        if (!where_stream(q, near, in != nullptr ? *in : standard, o.json, false, out, err, bad)) return 1;
        // Bad words show in the exit code after all the good ones have been answered.
        if (bad) rc = 1;
      }
      break;
    }
    case Mode::annotate: {
      Nearest near(q);
      InFile standard;
      if (in == nullptr) standard.adopt(0);
      // Needed for the call alone: annotating copies words that are no address and does not set
      // it.
      bool bad = false;
      if (!where_stream(q, near, in != nullptr ? *in : standard, false, true, out, err, bad)) return 1;
      break;
    }
    case Mode::symbols: iquery_symbols(q, o.order, o.json, out); break;
    case Mode::sizes:
      // One letter for the output form: c for CSV, j for JSON, t for text. parse() has refused
      // --csv together with --json.
      o.sizes.form = o.csv ? 'c' : o.json ? 'j' : 't';
      if (o.svg) {
        iquery_sizes_svg(idx.size() == 2 ? idx[0].get() : nullptr, *idx.back(), out);
        break;
      }
      if (o.summary) {
        std::vector<const QueryIndex*> all;
        for (const auto& i : idx) all.push_back(i.get());
        iquery_sizes_summary(all, o.sizes.form, out);
        break;
      }
      // With two modules the first is the older one. The result of these calls becomes the exit
      // code, unless a module is damaged.
      rc = idx.size() == 2 ? iquery_sizes_diff(*idx[0], *idx[1], o.sizes, out, err) : iquery_sizes(q, o.sizes, out, err);
      break;
    case Mode::none: break;
  }
  out.flush();
  // A damaged module overrides the code so far, including one returned by the size functions: the
  // answers were printed but do not cover all of it.
  for (const auto& i : idx)
    if (!i->complete) return 1;
  return rc;
}
