// The load-file model of a module test, decoded from bytes in memory with
// the model's own functions (no reader), the target settings that the
// header gives, a run over it whose output goes to memory, and single
// symbol records.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "ieee/out.h"
#include "tests/support/aout_builder.h"
#include "tests/support/hexstr.h"

inline void open_model(aout::LoadFile& hd, TgtState& tgt, std::string_view bytes) {
  aout::load_open_memory(hd, bytes);
  aout::load_decode(hd, {});
  EXPECT_FALSE(bool(hd.fault));
  EXPECT_TRUE(hd.ranges_read);
  tgt_header(tgt, hd.h);
}

// A symbol record of a section with the given desc field (the rest zero).
inline aout::SymRec rec(uint32_t section, uint16_t desc) {
  aout::SymRec s;
  s.section = static_cast<uint16_t>(section);
  s.desc = desc;
  return s;
}

// A module writer over a load file whose output goes to memory.
struct ModuleRun {
  std::ostringstream msg;
  Messages m{msg};
  TgtState tgt;
  aout::LoadFile hd;
  ModuleWriter r{m, tgt, hd};
  uint32_t start_address = 0;  // -s
  std::string in, bytes;
  explicit ModuleRun(const AoutFile& f) : in(f.bytes()) {
    tgt_init(tgt, -1, "2.7");
    open_model(hd, tgt, in);  // the load file in memory; the reader is not needed
    r.module_name = "abc";
    r.out.sink.open_memory(&bytes);
  }
  // The bytes that f writes, as hex text.
  std::string written(auto&& f) {
    const uint32_t from = out_tell(r.out);
    f();
    r.out.sink.flush();
    return hex(bytes.substr(from, out_tell(r.out) - from));
  }
};
