// The load-file model of a module test, decoded from bytes in memory with
// the model's own functions (no reader), and the target settings that the
// header gives.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "ieee/module.h"

inline void open_model(Module& r, std::string_view bytes) {
  aout::load_open_memory(r.hd, bytes);
  EXPECT_TRUE(aout::load_header(r.hd) && aout::load_sections(r.hd));
  aout::load_section_names(r.hd);
  EXPECT_TRUE(aout::load_ranges(r.hd));
  tgt_select(r.tgt, r.hd.h.processor);
  tgt_setflag10(r.tgt, r.hd.h.magic & aout::kMagicFlag10);
  tgt_setorder(r.tgt, r.hd.h.flags);
}
