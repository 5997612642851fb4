// ieeedump's listing (ilist_): one line per record of the module with its
// file offset, names resolved and blocks indented, printed as the walk goes;
// and the summary of what the walk found.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tools/ieee_reader/iwalk.h"

class ListingPrinter : public IwalkVisitor {
 public:
  explicit ListingPrinter(std::ostream& os) : os_(os) {}
  void record(const IeeeWalk& w, const Irec& r, size_t depth) override;

 private:
  std::ostream& os_;
  std::string line_;
};

// Sections, public symbols and debug units of the module (file_size bytes).
void ilist_summary(const IeeeWalk& w, uint64_t file_size, std::ostream& os);
