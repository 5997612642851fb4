// State of the debug grammar (dbg_parse): what its actions carry from one
// pass over a unit to a later one, and the actions that take more than one
// operation (debug/dbg.cpp), so that every action of the parser
// (debug/parse.cpp) is a single call.
#pragma once

#include <cstdint>
#include <string>

#include "aout/aout_format.h"
#include "debug/lex.h"
#include "debug/rec_name.h"

struct DebugPass;

struct ParseState {
  // Pass 0 appends one entry per procedure (its type index, and what its
  // frame record gives); pass 1 reads them through the cursor, pass 2
  // consumes them.
  List procs;
  ListEntry* cursor = nullptr;  // pass 1: the entry of the next procedure
  int depth = 0;                // pass 0: procedures so far; passes 1 and 3: nesting depth
  int param_count = 0;          // pass 1: parameters of the procedure type being written
  bool param_flag = false;      // pass 1: that procedure type has at least one parameter
  List nesting;                 // pass 3: the start address of each open procedure
  bool line_flag = false;       // pass 3: the next line record follows a procedure boundary
  std::string source;           // pass 3: the unit's source file name
  uint32_t lines_depth = 0;     // pass 3: open blocks before the unit's BB5
};

// Pass 0.
void dbg_types_begin(DebugPass& r, const aout::SymRec& header);    // typ_init, address width, empty procedure list
void dbg_proc_type(DebugPass& r, const aout::SymRec& proc);        // class 37: procedure type and its list entry
void dbg_frame_oldstyle(DebugPass& r, const aout::SymRec& frame);  // class 6: frame size of the latest procedure
void dbg_frame(DebugPass& r, const aout::SymRec& frame);           // class 95: frame record of the latest procedure

// Pass 1.
void dbg_types_write_begin(DebugPass& r, RecName unit);  // BB1; cursor on the first procedure
void dbg_proc_type_write(DebugPass& r, const aout::SymRec& proc, RecName name, const aout::SymRec& attr);
void dbg_proc_type_params_end(DebugPass& r);  // parameter list end of a compiler-kind-2 procedure type
void dbg_proc_type_end(DebugPass& r);         // class 17: one nesting level less
void dbg_range_write(DebugPass& r, const aout::SymRec& range, RecName name, const aout::SymRec& low,
                     const aout::SymRec& high);
void dbg_bounds_write(DebugPass& r, const aout::SymRec& low, const aout::SymRec& high);
void dbg_param_count(DebugPass& r);
void dbg_param_write(DebugPass& r, const aout::SymRec& param);

// Pass 2.
void dbg_vars_begin(DebugPass& r, RecName unit);  // BB3; register numbers cleared
void dbg_proc_begin(DebugPass& r, const aout::SymRec& proc, RecName name, const aout::SymRec& attr);
void dbg_proc_end(DebugPass& r, const aout::SymRec& end);
void dbg_block_begin(DebugPass& r, const aout::SymRec& block, RecName name);
void dbg_block_end(DebugPass& r, const aout::SymRec& end);
void dbg_regbind_oldstyle(DebugPass& r, const aout::SymRec& bind);  // class 64
void dbg_var_oldstyle(DebugPass& r, const aout::SymRec& var, RecName name);       // classes 6 and 34

// Pass 3.
void dbg_lines_begin(DebugPass& r, RecName header);  // BB5 of the unit's source file
void dbg_lines_end(DebugPass& r);
void dbg_line(DebugPass& r, const aout::SymRec& line);
void dbg_source_change(DebugPass& r, RecName source);
void dbg_source_end(DebugPass& r);
void dbg_proc_lines_begin(DebugPass& r, const aout::SymRec& proc);
void dbg_proc_lines_end(DebugPass& r);
