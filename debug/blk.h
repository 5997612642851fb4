// State of the debug translation: block records, line numbers and stack adjustments (blk_).
// Each takes the open blocks and the module writer (its messages and target settings too).
//
// Every BB record's size field is written as 0 and patched when its block's
// BE record is written; the stack keeps where each open BB record starts.
#pragma once

#include <cstdint>

#include "aout/aout_format.h"
#include "debug/rec_name.h"
#include "ieee/sec.h"

struct ModuleWriter;

inline constexpr uint32_t kBlkMaxDepth = 256;  // deeper blocks keep size 0

struct BlkState {
  uint32_t start[kBlkMaxDepth] = {};  // output position of each open BB record
  uint32_t depth = 0;                 // open blocks; may exceed kBlkMaxDepth
  uint32_t line_name = 0;             // name index of the current source block's line records, 0 = none yet
};

void blk_open(BlkState& b, ModuleWriter& w);
void blk_close(BlkState& b, ModuleWriter& w);

void blk_module(BlkState& b, ModuleWriter& w, RecName unit);      // BB1: type definitions
void blk_hll_module(BlkState& b, ModuleWriter& w, RecName unit);  // BB3: variables and procedures
// BB4 (global, bit 1 of the attribute record's desc word) or BB6 procedure block.
void blk_function(BlkState& b, ModuleWriter& w, const aout::SymRec& proc, RecName name, const aout::SymRec& attr, int32_t type_index, int32_t frame_bytes);
void blk_block(BlkState& b, ModuleWriter& w, const aout::SymRec& block, RecName name);      // BB6: local block
void blk_source(BlkState& b, ModuleWriter& w, RecName source);    // BB5: source lines of one file
void blk_asm_module(BlkState& b, ModuleWriter& w, RecName unit);  // BB10: the unit as assembled
void blk_section(BlkState& b, ModuleWriter& w, const SecRange& range);  // BB11 and its BE
void blk_end(BlkState& b, ModuleWriter& w);
void blk_end_function(BlkState& b, ModuleWriter& w, uint32_t end_address);

// The one name index that all line and stack records of a source block share;
// the first use writes its NN record (blk_newlinename).
uint32_t blk_newlinename(BlkState& b, ModuleWriter& w);
inline uint32_t blk_linename(BlkState& b, ModuleWriter& w) { return b.line_name ? b.line_name : blk_newlinename(b, w); }
