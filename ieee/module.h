// The module writer: one unit that takes the load-file model and the target
// settings and owns everything it writes: the sink, the section table, where
// each part begins, the name counter and the conversion of byte quantities
// into MAUs. Callers hand it bytes and addresses; the writer converts.
#pragma once

#include <cstdint>
#include <string>

#include "absform/shared/msg.h"
#include "absform/shared/tgt.h"
#include "aout/load.h"
#include "ieee/ieee_tables.h"
#include "ieee/out.h"
#include "ieee/sec.h"

struct ModuleWriter {
  ModuleWriter(Messages& m, const TgtState& t, aout::LoadFile& f) : msg(m), tgt(t), hd(f) {}
  ModuleWriter(const ModuleWriter&) = delete;
  ModuleWriter& operator=(const ModuleWriter&) = delete;

  // Bytes (a size, an address, a frame offset) in MAUs: divided by the
  // processor's bytes per MAU, as a signed quantity.
  int32_t maus(int32_t bytes) const {
    if (tgt.bytes_per_mau <= 1) return bytes;
    return bytes / tgt.bytes_per_mau;
  }
  uint32_t maus(uint32_t bytes) const { return static_cast<uint32_t>(maus(static_cast<int32_t>(bytes))); }

  Messages& msg;
  const TgtState& tgt;  // the processor's row, the tool and the host, read when a part is written
  aout::LoadFile& hd;   // the load file, decoded once; the parts read it by position
  OutState out;
  SecTable sec;
  std::string module_name;
  uint32_t part[kIeeePartCount] = {};  // where each part begins (IeeePart order), announced by ASW0..ASW7
  uint64_t data_size = 0;              // bytes of the data part, measured before the debug part
  uint32_t env_name = 0;               // name index of the environment part, fixed by its first write
  uint32_t name_count = 31;            // bumped before each use: the first index is 32
};
