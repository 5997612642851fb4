// State of the debug translation: block records, line numbers and stack adjustments (blk_).
//
// Every BB record's size field is written as 0 and patched when its block's
// BE record is written; the stack keeps where each open BB record starts.
#pragma once

#include <cstdint>

#include "aout/aout_format.h"
#include "debug/rec_name.h"
#include "ieee/sec.h"

struct DebugPass;

inline constexpr uint32_t kBlkMaxDepth = 256;  // deeper blocks keep size 0

struct BlkState {
  uint32_t start[kBlkMaxDepth] = {};  // output position of each open BB record
  uint32_t depth = 0;                 // open blocks; may exceed kBlkMaxDepth
  uint32_t line_name = 0;             // name index of the current source block's line records, 0 = none yet
};

void blk_open(DebugPass& r);
void blk_close(DebugPass& r);

void blk_module(DebugPass& r, RecName unit);      // BB1: type definitions
void blk_hll_module(DebugPass& r, RecName unit);  // BB3: variables and procedures
// BB4 (global, bit 1 of the attribute record's desc word) or BB6 procedure block.
void blk_function(DebugPass& r, const aout::SymRec& proc, RecName name, const aout::SymRec& attr, int32_t type_index, int32_t frame_bytes);
void blk_block(DebugPass& r, const aout::SymRec& block, RecName name);      // BB6: local block
void blk_source(DebugPass& r, RecName source);    // BB5: source lines of one file
void blk_asm_module(DebugPass& r, RecName unit);  // BB10: the unit as assembled
void blk_section(DebugPass& r, const SecRange& range);  // BB11 and its BE
void blk_end(DebugPass& r);
void blk_end_function(DebugPass& r, uint32_t end_address);

// The one name index that all line and stack records of a source block share.
uint32_t blk_linename(DebugPass& r);
