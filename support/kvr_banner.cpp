// Version header: one line naming the tool, its version and revision, and an
// owner notice. absform and hexform lay the line out in different ways.
#include <algorithm>
#include <string>

#include "support/format.h"
#include "support/kvr.h"

static constexpr const char* kAbsDescription = "IEEE-695 formatter";
static constexpr const char* kAbsNotice = "(c) 1998 QUORVEL\n";
static constexpr const char* kHexDescription = "80166 Intel hex formatter";
static constexpr const char* kHexNotice = " (c) 1997 QUORVEL\n";

void kvr_settarget(KvrState& s, const char* text) { s.target = text ? text : ""; }

// Copies text into line at column col; whatever would fall beyond the line is
// dropped, so an over-long target text cannot push the line past its width.
static void put(std::string& line, size_t col, std::string_view text) {
  if (col >= line.size()) return;
  line.replace(col, std::min(text.size(), line.size() - col), text.substr(0, line.size() - col));
}

// absform: columns 0 to 78; the notice sits right-aligned with its newline on
// column 77, so the line is 78 characters long, newline included.
static std::string abs_banner(const KvrState& s) {
  const std::string vpart = format(" v%.7s r%.2s", s.version.c_str(), s.revision.c_str());
  const std::string_view desc = kAbsDescription, notice = kAbsNotice;
  std::string line(79, ' ');
  size_t desc_col = 0;
  if (!s.target.empty()) {
    std::string_view target = s.target;
    if (target.size() > 77) target = target.substr(0, 76);
    put(line, 0, target);
    desc_col = target.size() + 1;
  }
  const size_t room = 79 - vpart.size() - notice.size() - 1;  // both are short fixed-width texts
  const size_t vpart_col = std::min(desc_col + desc.size(), room);
  put(line, desc_col, desc);
  put(line, vpart_col, vpart);  // wins where it overlaps the description
  put(line, 78 - notice.size(), notice);
  line.resize(78);
  return line;
}

// hexform: description, version and first revision character in exactly 38
// columns (the description is cut to make room for a long version text), then
// the notice.
static std::string hex_banner(const KvrState& s) {
  const int desc_width = std::max(0, 33 - static_cast<int>(s.version.size()));
  std::string head = format("%-.*s v%s r%1.1s", desc_width, kHexDescription, s.version.c_str(), s.revision.c_str());
  head.resize(38, ' ');
  return head + kHexNotice;
}

std::string kvr_bannertext(const KvrState& s) {
  return s.program == KvrProgram::absform ? abs_banner(s) : hex_banner(s);
}

void kvr_banner(const KvrState& s) { *s.err << kvr_bannertext(s) << std::flush; }
