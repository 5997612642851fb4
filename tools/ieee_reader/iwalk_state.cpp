// The walk's state accessors, shared by the walk (iwalk.cpp) and its debug
// rules (iwalk_debug.cpp).
#include "tools/ieee_reader/iwalk_state.h"

#include <utility>

WalkUnit* iwalk_unit(IeeeWalk& w) { return w.units.empty() ? nullptr : &w.units.back(); }

void iwalk_fault(IeeeWalk& w, uint64_t at, std::string text) {
  if (!w.fault || at < w.fault->at) w.fault = WalkFault{at, std::move(text)};
}

std::string iwalk_name(const IeeeWalk& w, uint32_t index) {
  auto it = w.names.find(index);
  return it == w.names.end() ? std::string() : it->second.text;
}

std::string iwalk_type(const IeeeWalk& w, uint32_t index) {
  auto it = w.types.find(index);
  return it == w.types.end() ? std::string() : it->second;
}
