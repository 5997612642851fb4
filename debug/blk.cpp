// Block records with back-patched sizes, and the section blocks of the unit
// as assembled.
//
//   BB   F8 block-type size(84 xx xx xx xx) name fields...
//   BE   F9 [number]
#include "debug/blk.h"

#include <cstring>
#include <string>

#include "debug/debug_state.h"
#include "ieee/ieee_codes.h"
#include "ieee/out.h"
#include "ieee/sec.h"
#include "absform_shared/msg.h"
#include "absform_shared/tgt.h"

namespace {

// The name of the unit's header record up to its last '.'.
std::string without_extension(RecName unit) {
  std::string name = unit.text();
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

uint32_t blk_linename(DebugPass& r) {
  BlkState& b = r.dbg.blk;
  if (b.line_name == 0) {
    b.line_name = ++r.w.name_count;
    out_record(r.w.out, "bis", {kNN, b.line_name, ""});
  }
  return b.line_name;
}

void blk_open(DebugPass& r) {
  BlkState& b = r.dbg.blk;
  if (b.depth >= kBlkMaxDepth)
    msg_warning(r.msg, "BB<n> blocks nested too deep: blocksize set to 0");
  else
    b.start[b.depth] = out_tell(r.w.out);
  ++b.depth;
}

void blk_close(DebugPass& r) {
  BlkState& b = r.dbg.blk;
  if (b.depth == 0) {
    msg_warning(r.msg, "invalid BB<n> block nesting");
    return;
  }
  if (--b.depth >= kBlkMaxDepth) return;
  uint32_t end = out_tell(r.w.out), start = b.start[b.depth];
  out_seek(r.w.out, start + 2);  // behind F8 and the block type
  out_long(r.w.out, end - start);
  out_seek(r.w.out, end);
}

void blk_module(DebugPass& r, RecName unit) {
  std::string name = without_extension(unit);
  blk_open(r);
  out_record(r.w.out, "bbLs", {kBB, kBlockTypes, 0, name});
}

void blk_hll_module(DebugPass& r, RecName unit) {
  std::string name = without_extension(unit);
  blk_open(r);
  out_record(r.w.out, "bbLs", {kBB, kBlockHllModule, 0, name});
  uint32_t k = ++r.w.name_count;
  out_record(r.w.out, "bis", {kNN, k, ""});
  out_record(r.w.out, "bbiiiii", {kAT, kLetterN, k, 0, kAttrMiscModule, kMiscModuleInfo, 3});
  out_record(r.w.out, "bbii", {kAS, kLetterN, k, r.tgt.tool_number});
  out_record(r.w.out, "bbii", {kAS, kLetterN, k, 1});
  out_record(r.w.out, "bbii", {kAS, kLetterN, k, r.tgt.maus_per_address});
}

void blk_function(DebugPass& r, const aout::SymRec& proc, RecName proc_name, const aout::SymRec& attr,
                  int32_t type_index, int32_t frame_bytes) {
  std::string name = proc_name.text();
  uint32_t type = (attr.desc & 2) ? kBlockGlobalProc : kBlockLocalProc;
  blk_open(r);
  out_record(r.w.out, "bbLsiii", {kBB, type, 0, name, r.w.maus(frame_bytes), type_index, r.w.maus(proc.value)});
}

void blk_block(DebugPass& r, const aout::SymRec& block, RecName block_name) {
  std::string name = block_name.text();
  blk_open(r);
  out_record(r.w.out, "bbLsiii", {kBB, kBlockLocalProc, 0, name, 0, 0, r.w.maus(block.value)});
}

void blk_source(DebugPass& r, RecName source) {
  std::string name = source.text();
  blk_open(r);
  out_record(r.w.out, "bbLs", {kBB, kBlockSource, 0, name});
  r.dbg.blk.line_name = 0;
}

void blk_asm_module(DebugPass& r, RecName unit) {
  std::string name = without_extension(unit);
  blk_open(r);
  out_record(r.w.out, "bbLssi", {kBB, kBlockAsmModule, 0, name, "", 0});
}

void blk_section(DebugPass& r, const SecRange& range) {
  blk_open(r);
  out_record(r.w.out, "bbLsiii", {kBB, kBlockSectionRange, 0, "", range.type, range.index, r.w.maus(range.start)});
  out_record(r.w.out, "bi", {kBE, r.w.maus(range.size)});
  blk_close(r);
}

void blk_end(DebugPass& r) {
  out_byte(r.w.out, kBE);
  blk_close(r);
  r.dbg.blk.line_name = 0;
}

void blk_end_function(DebugPass& r, uint32_t end_address) {
  out_record(r.w.out, "bi", {kBE, r.w.maus(end_address) - 1});
  blk_close(r);
}

