// State of the debug translation, one member per module, and what the debug
// pass works with besides it.
#pragma once

#include <cstdint>

#include "absform_shared/reg.h"
#include "debug/blk.h"
#include "debug/lex.h"
#include "debug/parse_state.h"
#include "debug/scp.h"
#include "debug/typ.h"

struct Messages;
struct TgtState;
struct ModuleWriter;
namespace aout {
class LoadFile;
}

// Bits of the strict settings (absform's -c) that the debug translation reads.
inline constexpr uint32_t kStrictLocals = 1;      // -c1: register parameters and automatics alike
inline constexpr uint32_t kStrictNoStackAdj = 2;  // -c2: stack parameters and automatics alike, no stack adjustments

struct DebugState {
  LexState lex;      // token reader: units, passes (dbg_lex)
  TypState typ;      // type tables (typ_)
  BlkState blk;      // open blocks (blk_)
  RegMapState regs;  // register table and local-to-register map
  ScpState scp;      // scopes, lifetimes, register names, pools (scp_, lft_)
  ParseState parse;  // the grammar's own state (dbg_parse)
};

// The debug pass: the messages, the target settings (the debug records
// change some of them), the load file (read by the token reader only), the
// module writer, the strict bits and the translation's own state. The
// grammar's actions and the pass's entry take it; each module takes only
// its own state and what it uses.
struct DebugPass {
  Messages& msg;
  TgtState& tgt;
  aout::LoadFile& hd;
  ModuleWriter& w;
  uint32_t strict;
  DebugState& dbg;
};

// What the type records' writes take of the pass.
inline TypWrite typ_out(DebugPass& r) { return TypWrite{r.dbg.typ, r.w, r.tgt, r.dbg.lex}; }

// The name of a record that the token reader delivered.
inline RecName dbg_name(const DebugPass& r, const DbgRec& rec) { return r.dbg.lex.unit.name(rec); }
