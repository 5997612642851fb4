// Block records with back-patched sizes, and the section blocks of the unit
// as assembled.
//
//   BB   F8 block-type size(84 xx xx xx xx) name fields...
//   BE   F9 [number]
#include "debug/blk.h"

#include <cstring>
#include <string>

#include "ieee/ieee_codes.h"
#include "ieee/out.h"
#include "ieee/sec.h"
#include "absform_shared/msg.h"
#include "absform_shared/tgt.h"

namespace {

// The name of the unit's header record up to its last '.'.
std::string without_extension(RecName unit) {
  // Only the last dot counts: "m1.obj" gives "m1", "a.b.c" gives "a.b", and a name without a dot
  // is returned whole.
  std::string name = unit.text();
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

// Keeps the new index in line_name, so later blk_linename calls reuse it until blk_source or
// blk_end sets it back to 0.
uint32_t blk_newlinename(BlkState& b, ModuleWriter& w) {
  b.line_name = ++w.name_count;
  out_record(w.out, "bis", {kNN, b.line_name, ""});
  return b.line_name;
}

// Must be called before the BB record is written, because the position noted here has to be that
// of its F8 byte. Depth also grows past the limit, so that each later close still pairs with its
// own open.
void blk_open(BlkState& b, ModuleWriter& w) {
  if (b.depth >= kBlkMaxDepth)
    msg_warning(w.msg, "BB<n> blocks nested too deep: blocksize set to 0");
  else
    b.start[b.depth] = out_tell(w.out);
  ++b.depth;
}

// Must be called after the BE record is written, so that the patched size runs from F8 to the end
// of BE.
void blk_close(BlkState& b, ModuleWriter& w) {
  if (b.depth == 0) {
    msg_warning(w.msg, "invalid BB<n> block nesting");
    return;
  }
  // Depth is already lowered here; a 257th block comes down to 256, has no saved start and keeps
  // its size of 0.
  if (--b.depth >= kBlkMaxDepth) return;
  uint32_t end = out_tell(w.out), start = b.start[b.depth];
  // For a block from 100 to 150, the value 50 goes to position 102, over the placeholder.
  out_seek(w.out, start + 2);  // behind F8 and the block type
  out_long(w.out, end - start);
  // Without this return to the end, the next record would overwrite the block's contents.
  out_seek(w.out, end);
}

void blk_module(BlkState& b, ModuleWriter& w, RecName unit) {
  std::string name = without_extension(unit);
  blk_open(b, w);
  out_record(w.out, "bbLs", {kBB, kBlockTypes, 0, name});
}

void blk_hll_module(BlkState& b, ModuleWriter& w, RecName unit) {
  std::string name = without_extension(unit);
  blk_open(b, w);
  out_record(w.out, "bbLs", {kBB, kBlockHllModule, 0, name});
  // This index ties together the NN, AT and AS records below; line_name stays untouched.
  uint32_t k = ++w.name_count;
  out_record(w.out, "bis", {kNN, k, ""});
  out_record(w.out, "bbiiiii", {kAT, kLetterN, k, 0, kAttrMiscModule, kMiscModuleInfo, 3});
  out_record(w.out, "bbii", {kAS, kLetterN, k, w.tgt.tool_number});
  out_record(w.out, "bbii", {kAS, kLetterN, k, 1});
  out_record(w.out, "bbii", {kAS, kLetterN, k, w.tgt.maus_per_address});
}

void blk_function(BlkState& b, ModuleWriter& w, const aout::SymRec& proc, RecName proc_name, const aout::SymRec& attr,
                  int32_t type_index, int32_t frame_bytes) {
  std::string name = proc_name.text();
  uint32_t type = (attr.desc & 2) ? kBlockGlobalProc : kBlockLocalProc;
  blk_open(b, w);
  out_record(w.out, "bbLsiii", {kBB, type, 0, name, w.maus(frame_bytes), type_index, w.maus(proc.value)});
}

void blk_block(BlkState& b, ModuleWriter& w, const aout::SymRec& block, RecName block_name) {
  std::string name = block_name.text();
  blk_open(b, w);
  // The two zeros stand where blk_function puts the frame size and type index.
  out_record(w.out, "bbLsiii", {kBB, kBlockLocalProc, 0, name, 0, 0, w.maus(block.value)});
}

void blk_source(BlkState& b, ModuleWriter& w, RecName source) {
  std::string name = source.text();
  blk_open(b, w);
  out_record(w.out, "bbLs", {kBB, kBlockSource, 0, name});
  b.line_name = 0;
}

void blk_asm_module(BlkState& b, ModuleWriter& w, RecName unit) {
  std::string name = without_extension(unit);
  blk_open(b, w);
  out_record(w.out, "bbLssi", {kBB, kBlockAsmModule, 0, name, "", 0});
}

// Opens and closes its own block, so the caller's nesting depth is unchanged and no blk_end may
// follow for it.
void blk_section(BlkState& b, ModuleWriter& w, const SecRange& range) {
  blk_open(b, w);
  out_record(w.out, "bbLsiii", {kBB, kBlockSectionRange, 0, "", range.type, range.index, w.maus(range.start)});
  out_record(w.out, "bi", {kBE, w.maus(range.size)});
  blk_close(b, w);
}

void blk_end(BlkState& b, ModuleWriter& w) {
  out_byte(w.out, kBE);
  blk_close(b, w);
  b.line_name = 0;
}

void blk_end_function(BlkState& b, ModuleWriter& w, uint32_t end_address) {
  // The 1 is subtracted after conversion, so it is one unit of the converted address.
  out_record(w.out, "bi", {kBE, w.maus(end_address) - 1});
  blk_close(b, w);
}

