// ieeedump's query modes (iquery_): the line table (--lines), what holds an
// address (--where), every symbol with its size (--symbols) and where the
// bytes go, alone or as the difference of two builds (--sizes), all answered
// from the index of the module's debug and symbol parts.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/ieee_reader/iindex.h"

class InFile;

// Does the command line ask for a query mode? Options after "--" are names.
bool iquery_wanted(int argc, char** argv);
// The query modes' part of ieeedump's usage text.
const char* iquery_usage();
// Runs a query mode. Addresses for "--where -" come from in (nullptr: the
// standard input, adopted); usage prints the tool's usage text after a usage error.
int iquery_main(int argc, char** argv, const InFile* in, std::ostream& out, std::ostream& err,
                void (*usage)(std::ostream&));

// Shared by the modes.
// A hex address, with or without 0x, of at most 16 digits; false for anything else.
bool iquery_parse_address(std::string_view tok, uint64_t& v);
std::string iquery_hex(uint64_t address);  // "0x0000ABCD"
std::string iquery_size(uint64_t bytes);   // decimal, "?" when unknown
std::string iquery_var_name(const QueryIndex& q, const QVar& v);  // a procedure's static as "proc.name"
const char* iquery_var_kind(QVarKind k);
void iquery_json_string(std::string& out, std::string_view s);  // a JSON string, the bytes as they are
inline const char* iquery_proc_kind(const QProc& p) { return p.global ? "proc" : "local-proc"; }

// --symbols[=address|size|name]: order is 'a', 's' or 'n'; as text or JSON.
void iquery_symbols(const QueryIndex& q, char order, bool json, std::ostream& out);
// What --sizes shows and checks.
struct SizeOptions {
  char form = 't';  // 't' text, 'c' CSV, 'j' JSON
  std::vector<std::pair<std::string, uint64_t>> budgets;  // "section" or "section/unit", bytes
  uint64_t max_growth = UINT64_MAX;  // bytes, or a tenth of a percent with growth_percent
  bool growth_percent = false;
  size_t top = 0;          // 0: every row
  uint64_t min_delta = 0;  // the difference shows changes of at least this many bytes
  std::vector<std::string> sections, units;  // only these, when given
};
inline constexpr int kOverBudget = 3;  // the exit code when a budget or the growth limit is exceeded
// --sizes of one module, or the difference from old to now; 0, or
// kOverBudget with the offending rows named on err.
int iquery_sizes(const QueryIndex& q, const SizeOptions& o, std::ostream& out, std::ostream& err);
// --sizes=summary: one line per module (code, data, bss, total bytes) and
// their total.
void iquery_sizes_summary(const std::vector<const QueryIndex*>& modules, char form, std::ostream& out);
// --sizes=svg: the treemap of now, coloured by the change from old when given.
void iquery_sizes_svg(const QueryIndex* old, const QueryIndex& now, std::ostream& out);
int iquery_sizes_diff(const QueryIndex& old, const QueryIndex& now, const SizeOptions& o, std::ostream& out,
                      std::ostream& err);
