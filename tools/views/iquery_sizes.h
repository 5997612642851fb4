// ieeedump --sizes (iquery_sizes*): where the bytes go, by section, unit and
// symbol, alone or as the difference of two builds, checked against budgets.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "tools/ieee_reader/iindex.h"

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
