// The debug information pass and the grammar actions that take more than
// one operation. The parser (debug/parse.cpp) calls each of these once; the
// procedure list carries each procedure's type index and frame from pass 0 to
// passes 1 and 2, the nesting list the open procedures of pass 3.
#include "debug/dbg.h"

#include <cstring>

#include "debug/blk.h"
#include "debug/gen.h"
#include "debug/parse_state.h"
#include "debug/debug_state.h"
#include "debug/typ.h"
#include "ieee/out.h"
#include "ieee/parts.h"
#include "absform_shared/msg.h"

namespace {

int32_t value_of(const aout::SymRec& s) { return static_cast<int32_t>(s.value); }

// The procedure list entry of the latest procedure, or null (with a warning)
// when the unit has had no procedure yet: a frame record there belongs to
// nothing and is ignored.
ListEntry* latest_proc(DebugPass& r, ListEntry* e, const aout::SymRec& s) {
  if (!e) msg_warning(r.msg, "symbol %d before the first procedure is ignored", s.cls());
  return e;
}

// A source-file block (opened by a class-29 record) is open inside the
// unit's BB5 block.
bool source_block_open(const DebugPass& r) { return r.dbg.blk.depth > r.dbg.parse.lines_depth + 1; }

}  // namespace

void dbg_perror(DebugPass& r, const char* text) {
  msg_print(r.msg, "Parser error: %s", text);
  msg_print(r.msg, " at symbol #%ld\n", static_cast<long>(r.dbg.lex.last));
}

bool dbg_pass(DebugPass& r) {
  r.w.begin_part(IeeePart::Debug);
  scp_init(r.dbg.scp);  // the scopes' tables and the register names, once per run
  // Scope tracking is on for every unit, the first one included; the grammar
  // switches it on again after each unit's pass 2, which then changes nothing.
  scp_enable(r.dbg.scp);
  return dbg_parse(r) == 0;
}

// Pass 0.

void dbg_types_begin(DebugPass& r, const aout::SymRec& header) {
  ParseState& p = r.dbg.parse;
  typ_init(r.dbg.typ);
  tgt_setaddrbits(r.tgt, value_of(header));
  lis_init(p.procs);
  p.depth = 0;
}

void dbg_proc_type(DebugPass& r, const aout::SymRec& proc) {
  ParseState& p = r.dbg.parse;
  typ_derived(r.dbg.typ, r.tgt, proc, '(');
  lis_append(p.procs, r.dbg.typ.ieee_count, 0);  // the index the procedure type just received
  ++p.depth;
}

void dbg_frame_oldstyle(DebugPass& r, const aout::SymRec& frame) {
  msg_oldstyle(r.msg);
  if (!tgt_kind2(r.tgt)) return;
  ParseState& p = r.dbg.parse;
  // depth counts the unit's procedures, which are all in the list.
  if (ListEntry* e = latest_proc(r, lis_nth(p.procs, p.depth), frame)) e->frame_bytes = -value_of(frame);
}

void dbg_frame(DebugPass& r, const aout::SymRec& frame) {
  if (ListEntry* e = latest_proc(r, lis_last(r.dbg.parse.procs), frame)) {
    e->frame_bytes = frame.desc;
    e->frame_high = value_of(frame) >> 16;
    e->frame_low = static_cast<int32_t>(frame.value & 0xFFFF);
  }
}

// Pass 1.

void dbg_types_write_begin(DebugPass& r, RecName unit) {
  ParseState& p = r.dbg.parse;
  blk_module(r.dbg.blk, r.w, unit);
  p.depth = 0;
  p.cursor = lis_first(p.procs);
  p.param_flag = false;
  p.param_count = 0;
}

void dbg_proc_type_write(DebugPass& r, const aout::SymRec& proc, RecName name, const aout::SymRec& attr) {
  ParseState& p = r.dbg.parse;
  if (!p.cursor) msg_fatal("premature end of linked list");
  typ_write(typ_out(r), proc, name, '(', p.depth, attr.desc, p.cursor->frame_high, p.cursor->frame_low);
  p.cursor = p.cursor->next;
  ++p.depth;
}

// A compiler of kind 2 lists the parameters in the procedure type: after them
// (written by dbg_param_write, which leads with their count) comes the
// nesting level; without parameters the count 0 comes first.
void dbg_proc_type_params_end(DebugPass& r) {
  ParseState& p = r.dbg.parse;
  if (tgt_kind2(r.tgt)) {
    if (p.param_flag)
      out_record(r.w.out, "i", {p.depth - 1});
    else
      out_record(r.w.out, "ii", {0, p.depth - 1});
  }
  p.param_flag = false;
}

void dbg_proc_type_end(DebugPass& r) { --r.dbg.parse.depth; }

void dbg_range_write(DebugPass& r, const aout::SymRec& range, RecName name, const aout::SymRec& low,
                     const aout::SymRec& high) {
  if (!tgt_kind2(r.tgt)) return;
  typ_write(typ_out(r), range, name, 'R');
  typ_write_bound(typ_out(r), &low);
  typ_write_bound(typ_out(r), &high);
  typ_write_range(typ_out(r), range, 'R', low);
}

void dbg_bounds_write(DebugPass& r, const aout::SymRec& low, const aout::SymRec& high) {
  if (tgt_kind2(r.tgt)) typ_write_bound(typ_out(r), &low);
  typ_write_bound(typ_out(r), &high);
}

void dbg_param_count(DebugPass& r) {
  ++r.dbg.parse.param_count;
  r.dbg.parse.param_flag = true;
}

// The parameter list is right-recursive: all parameter records are read
// first, then the types are written from the last parameter back to the
// first, the last one led by the count.
void dbg_param_write(DebugPass& r, const aout::SymRec& param) {
  typ_write_param(typ_out(r), r.dbg.parse.param_count, param.desc);
  r.dbg.parse.param_count = 0;
}

// Pass 2.

void dbg_vars_begin(DebugPass& r, RecName unit) {
  blk_hll_module(r.dbg.blk, r.w, unit);
  reg_clrnums(r.tgt);
}

void dbg_proc_begin(DebugPass& r, const aout::SymRec& proc, RecName name, const aout::SymRec& attr) {
  ParseState& p = r.dbg.parse;
  ListEntry* e = lis_first(p.procs);
  if (!e) msg_fatal("premature end of linked list");
  blk_function(r.dbg.blk, r.w, proc, name, attr, e->type_index, e->frame_bytes);
  lis_drop_first(p.procs);
  reg_clrmap(r.dbg.regs);
  scp_open(r.dbg.scp);
}

void dbg_proc_end(DebugPass& r, const aout::SymRec& end) {
  scp_close(r.dbg.scp, r.w, r.strict);
  blk_end_function(r.dbg.blk, r.w, end.value);
  reg_clrmap(r.dbg.regs);
}

void dbg_block_begin(DebugPass& r, const aout::SymRec& block, RecName name) {
  blk_block(r.dbg.blk, r.w, block, name);
  scp_open(r.dbg.scp);
}

void dbg_block_end(DebugPass& r, const aout::SymRec& end) {
  scp_close(r.dbg.scp, r.w, r.strict);
  blk_end_function(r.dbg.blk, r.w, end.value);
}

void dbg_regbind_oldstyle(DebugPass& r, const aout::SymRec& bind) {
  msg_oldstyle(r.msg);
  reg_maplocal(r.msg, r.tgt, r.dbg.regs, value_of(bind), bind.desc);
}

void dbg_var_oldstyle(DebugPass& r, const aout::SymRec& var, RecName name) {
  msg_oldstyle(r.msg);
  gen_var(r.w, r.dbg.typ, r.dbg.regs, r.strict, var, name, kAttrAuto, nullptr);
}

// Pass 3.

void dbg_lines_begin(DebugPass& r, RecName header) {
  ParseState& p = r.dbg.parse;
  p.lines_depth = r.dbg.blk.depth;
  blk_source(r.dbg.blk, r.w, header);
  p.source = header.text();
  lis_init(p.nesting);
  p.depth = 0;
}

// Closes the unit's BB5 block. A source-file block whose closing class-86
// record is missing would stay open around the next pass's blocks: it is
// closed here too, with the warning of a broken nesting.
void dbg_lines_end(DebugPass& r) {
  if (source_block_open(r)) msg_warning(r.msg, "invalid BB<n> block nesting");
  while (source_block_open(r)) blk_end(r.dbg.blk, r.w);
  blk_end(r.dbg.blk, r.w);
  r.dbg.parse.source.clear();
}

// A compiler of kind 2 gives no line record at a procedure boundary: the
// first line record after it gets an extra entry, one line earlier, at the
// start address of the procedure that is then the innermost open one.
void dbg_line(DebugPass& r, const aout::SymRec& line) {
  ParseState& p = r.dbg.parse;
  if (tgt_kind2(r.tgt) && p.line_flag) {
    ListEntry* e = lis_nth(p.nesting, p.depth);
    if (!e) msg_fatal("premature end of linked list");
    gen_line(r.dbg.blk, r.w, line.desc - 1, static_cast<uint32_t>(e->start_address));
  }
  gen_line(r.dbg.blk, r.w, line.desc, line.value);
  p.line_flag = false;
}

// Names are compared byte by byte. A change back to the unit's own source
// file opens no block; the name is then forgotten, so a later change to a
// file of that name opens one.
void dbg_source_change(DebugPass& r, RecName source) {
  ParseState& p = r.dbg.parse;
  if (std::strcmp(source.text(), p.source.c_str()) != 0)
    blk_source(r.dbg.blk, r.w, source);
  else
    p.source.clear();
}

// A class-86 record closes the source-file block that a class-29 record
// opened. Without one open it would close the unit's own BB5 block and leave
// the unit's remaining line records outside any block: it is ignored, with the
// warning of a broken nesting.
void dbg_source_end(DebugPass& r) {
  if (!source_block_open(r)) {
    msg_warning(r.msg, "invalid BB<n> block nesting");
    return;
  }
  blk_end(r.dbg.blk, r.w);
}

void dbg_proc_lines_begin(DebugPass& r, const aout::SymRec& proc) {
  if (!tgt_kind2(r.tgt)) return;
  ParseState& p = r.dbg.parse;
  lis_append(p.nesting, 0, 0)->start_address = value_of(proc);
  p.line_flag = true;
  ++p.depth;
}

void dbg_proc_lines_end(DebugPass& r) {
  if (!tgt_kind2(r.tgt)) return;
  ParseState& p = r.dbg.parse;
  --p.depth;
  lis_drop_last(p.nesting, p.depth);
  p.line_flag = p.depth > 0;
}
