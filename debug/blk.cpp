// Block records with back-patched sizes, and the section blocks of the unit
// as assembled.
//
//   BB   F8 block-type size(84 xx xx xx xx) name fields...
//   BE   F9 [number]
#include "debug/blk.h"

#include <cstring>
#include <string>

#include "aout/hd.h"
#include "debug/run.h"
#include "ieee/ieee_codes.h"
#include "ieee/out.h"
#include "ieee/sec.h"
#include "common/msg.h"
#include "common/tgt.h"

namespace {

// The name of the unit's header record up to its last '.'.
std::string without_extension(Run& r, const aout::SymRec& s) {
  std::string name = hd_name(r.hd, s.name);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

uint32_t maus(const Run& r, uint32_t bytes) {
  return static_cast<uint32_t>(tgt_maus(r.tgt, static_cast<int32_t>(bytes)));
}

}  // namespace

uint32_t blk_linename(Run& r) {
  BlkState& b = r.dbg.blk;
  if (b.line_name == 0) {
    b.line_name = ++r.name_count;
    out_record(r.out, "bis", {kNN, b.line_name, ""});
  }
  return b.line_name;
}

void blk_open(Run& r) {
  BlkState& b = r.dbg.blk;
  if (b.depth >= kBlkMaxDepth)
    msg_warning(r, "BB<n> blocks nested too deep: blocksize set to 0");
  else
    b.start[b.depth] = out_tell(r.out);
  ++b.depth;
}

void blk_close(Run& r) {
  BlkState& b = r.dbg.blk;
  if (b.depth == 0) {
    msg_warning(r, "invalid BB<n> block nesting");
    return;
  }
  if (--b.depth >= kBlkMaxDepth) return;
  uint32_t end = out_tell(r.out), start = b.start[b.depth];
  out_seek(r.out, start + 2);  // behind F8 and the block type
  out_long(r.out, end - start);
  out_seek(r.out, end);
}

void blk_module(Run& r, const aout::SymRec& unit) {
  std::string name = without_extension(r, unit);
  blk_open(r);
  out_record(r.out, "bbLs", {kBB, kBlockTypes, 0, name});
}

void blk_hll_module(Run& r, const aout::SymRec& unit) {
  std::string name = without_extension(r, unit);
  blk_open(r);
  out_record(r.out, "bbLs", {kBB, kBlockHllModule, 0, name});
  uint32_t k = ++r.name_count;
  out_record(r.out, "bis", {kNN, k, ""});
  out_record(r.out, "bbiiiii", {kAT, kLetterN, k, 0, kAttrMiscModule, kMiscModuleInfo, 3});
  out_record(r.out, "bbii", {kAS, kLetterN, k, r.tgt.tool_number});
  out_record(r.out, "bbii", {kAS, kLetterN, k, 1});
  out_record(r.out, "bbii", {kAS, kLetterN, k, r.tgt.maus_per_address});
}

void blk_function(Run& r, const aout::SymRec& proc, const aout::SymRec& attr, int32_t type_index, int32_t frame_bytes) {
  std::string name = hd_name(r.hd, proc.name);
  uint32_t type = (attr.desc & 2) ? kBlockGlobalProc : kBlockLocalProc;
  blk_open(r);
  out_record(r.out, "bbLsiii", {kBB, type, 0, name, tgt_maus(r.tgt, frame_bytes), type_index, maus(r, proc.value)});
}

void blk_block(Run& r, const aout::SymRec& block) {
  std::string name = hd_name(r.hd, block.name);
  blk_open(r);
  out_record(r.out, "bbLsiii", {kBB, kBlockLocalProc, 0, name, 0, 0, maus(r, block.value)});
}

void blk_source(Run& r, const aout::SymRec& source) {
  std::string name = hd_name(r.hd, source.name);
  blk_open(r);
  out_record(r.out, "bbLs", {kBB, kBlockSource, 0, name});
  r.dbg.blk.line_name = 0;
}

void blk_asm_module(Run& r, const aout::SymRec& unit) {
  std::string name = without_extension(r, unit);
  blk_open(r);
  out_record(r.out, "bbLssi", {kBB, kBlockAsmModule, 0, name, "", 0});
}

void blk_section(Run& r, const SecRange& range) {
  blk_open(r);
  out_record(r.out, "bbLsiii", {kBB, kBlockSectionRange, 0, "", range.type, range.index, maus(r, range.start)});
  out_record(r.out, "bi", {kBE, maus(r, range.size)});
  blk_close(r);
}

void blk_end(Run& r) {
  out_byte(r.out, kBE);
  blk_close(r);
  r.dbg.blk.line_name = 0;
}

void blk_end_function(Run& r, uint32_t end_address) {
  out_record(r.out, "bi", {kBE, maus(r, end_address) - 1});
  blk_close(r);
}

