// State of the debug translation, one member per module.
#pragma once

#include "debug/blk.h"
#include "debug/lex.h"
#include "debug/parse_state.h"
#include "debug/scp.h"
#include "debug/typ.h"
#include "common/reg.h"

struct DebugState {
  LexState lex;      // token reader: units, passes (dbg_lex)
  TypState typ;      // type tables (typ_)
  BlkState blk;      // open blocks (blk_)
  RegMapState regs;  // register table and local-to-register map
  ScpState scp;      // scopes, lifetimes, register names, pools (scp_, lft_)
  ParseState parse;  // the grammar's own state (dbg_parse)
};
