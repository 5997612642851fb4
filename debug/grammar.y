/* The debug record grammar: the order in which the compiler's debug records
   may appear in each of the five passes over a unit, and the translation
   action of every production. Tokens come from dbg_lex: a record's class is
   its token number, P0..P4 are the pass markers; every token's value is the
   whole record.

   The *_mark productions are empty markers: each stands inside one other
   production, and its action runs once the symbols to its left are read,
   before the parser reads on; $0 and $-1 are the records to its left.

   Conflicts: four shift/reduce conflicts, all on class 47 after a class-5 or
   class-67 array record, in pass 0 and in pass 1. Shifting is right: a range
   triple right after an array record is that array's bounds, not a range
   type of its own.

   The parser reduces without reading ahead wherever the next token cannot
   change the reduction, so an action runs before the next record is read;
   the token reader relies on it for the compiler-kind record (class 82),
   whose action changes which records it delivers next. */

%code requires {
#include "debug/parse_state.h"
}

%code {
#include "absform_shared/msg.h"
#include "debug/debug_state.h"
#include "ieee/out.h"
#include "debug/blk.h"
#include "debug/dbg.h"
#include "debug/gen.h"
#include "absform_shared/reg.h"
#include "debug/scp.h"
#include "debug/typ.h"

/* The parse stack holds 150 entries, the start state included. The parser
   asks yyoverflow for room when an entry lands in the last slot of its fixed
   array, so the array has one slot more: the 151st entry is refused, and the
   parser gives up with result 1. */
#define YYINITDEPTH 151
#define yyoverflow(...) dbg_perror(run, "yacc stack overflow")

/* The parser takes any negative token, kTokEnd too, for the end of the
   records (as it does 0); -2 it keeps for "no lookahead read yet". */
static_assert(kTokEnd < 0 && kTokEnd != DBG_YYEMPTY);
static int dbg_yylex(DBG_YYSTYPE* value, DebugPass& run) {
  return dbg_lex(run.dbg.lex, run.hd, run.tgt, run.msg, value->rec);
}

static void dbg_yyerror(DebugPass& run, const char* text) { dbg_perror(run, text); }

/* The actions that many records share, each on the value of one symbol. */
static void derived(DebugPass& run, DbgValue type, char kind) { typ_derived(run.dbg.typ, run.tgt, *type.rec, kind); }
static void type_write(DebugPass& run, DbgValue type, char kind) {
  typ_write(typ_out(run), *type.rec, dbg_name(run, *type.rec), kind);
}
static void var_write(DebugPass& run, DbgValue var, int attr) {
  gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *var.rec, dbg_name(run, *var.rec), attr, nullptr);
}
/* A based variable: the record of its base (class 94 or 90), then its own. */
static void based_var(DebugPass& run, DbgValue base, DbgValue var) {
  gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *var.rec, dbg_name(run, *var.rec), kAttrBased, base.rec);
}
static void stackadj(DebugPass& run, DbgValue adj) {
  gen_stackadj(run.dbg.blk, run.w, run.strict, adj.rec->desc, adj.rec->value);
}

}

%require "3.2"
%define api.prefix {dbg_yy}
%define api.pure full
%define api.value.type {DbgValue}
%define parse.error simple
%define lr.default-reduction most
%param {DebugPass& run}
%expect 4

%token P0 200 P1 201 P2 202 P3 203 P4 204
%token C2 2 C4 4 C5 5 C6 6 C7 7 C8 8 C9 9 C10 10 C12 12 C13 13 C14 14 C15 15
%token C17 17 C18 18 C19 19 C20 20 C22 22 C23 23 C24 24 C25 25 C26 26 C27 27
%token C29 29 C30 30 C31 31 C33 33 C34 34 C36 36 C37 37 C38 38 C40 40 C43 43
%token C44 44 C45 45 C47 47 C49 49 C53 53 C54 54 C55 55 C58 58 C59 59 C60 60
%token C61 61 C64 64 C66 66 C67 67 C68 68 C69 69 C80 80 C82 82 C83 83 C86 86
%token C89 89 C90 90 C91 91 C92 92 C93 93 C94 94 C95 95 C96 96 C97 97 C98 98
%token C99 99 C100 100 C101 101 C102 102 C128 128

%start units

%%

/* Units and passes.

   Each list of records is left-recursive, and a record that stands for
   itself is an alternative of the list rule (items0 : items0 C45), not an
   item of its own: reading it costs one reduction, whose action runs before
   the next record is read, as an item's did. A group of records that stands
   in two lists keeps its own symbol (item1, var, item3). */

units : units unit
      | %empty
      ;
/* Scope tracking is on from the start (dbg_pass), for the first unit too;
   switching it on again after each pass 2 changes nothing. */
scopes_mark : %empty { scp_enable(run.dbg.scp); } ;
unit : P0 pass0 P1 pass1 P2 pass2 scopes_mark P3 pass3 P4 pass4 ;

/* Pass 0: type table and procedure list. */

pass0 : C4
      | C4 C80 types_mark items0
      ;
types_mark : %empty { dbg_types_begin(run, *$0.rec); } ;
items0 : items0 C45 { typ_base(run.dbg.typ, run.tgt, *$2.rec, dbg_name(run, *$2.rec)); }
       | items0 C13 { derived(run, $2, 'T'); }
       | items0 C44 { derived(run, $2, 's'); }
       | items0 C69 { derived(run, $2, 's'); }
       | items0 C25 { derived(run, $2, 'f'); }
       | items0 C66 { derived(run, $2, 'f'); }
       | items0 C14 { derived(run, $2, tgt_kind2(run.tgt) ? 'E' : 'N'); }
       | items0 C55 { derived(run, $2, 'x'); }
       | items0 C37 { dbg_proc_type(run, *$2.rec); }
       | items0 C6 { dbg_frame_oldstyle(run, *$2.rec); }
       | items0 C95 { dbg_frame(run, *$2.rec); }
       | items0 C38 { derived(run, $2, 'P'); }
       | items0 C40 items0 C18 { typ_compound(run.dbg.typ, *$2.rec, *$4.rec, 'S'); }
       | items0 C68 items0 C18
       | items0 C59 items0 C26 { typ_compound(run.dbg.typ, *$2.rec, *$4.rec, 'U'); }
       | items0 C7 { derived(run, $2, 'g'); }
       | items0 C5 array0_mark bounds0
       | items0 C67 arrayA0_mark bounds0
       | items0 C82 { tgt_setcompiler(run.tgt, static_cast<int32_t>($2.rec->value)); }
       | items0 C47 C30 C49 { if (tgt_kind2(run.tgt)) derived(run, $2, 'R'); }
       | %empty
       ;
array0_mark : %empty { derived(run, $0, 'Z'); } ;
arrayA0_mark : %empty { derived(run, $0, 'A'); } ;
bounds0 : C47 C30 C49
        | %empty
        ;

/* Pass 1: type records. item1 is any one of them; a structure's or union's
   members may be any of them too. */

pass1 : C4
      | C4 C80 module1_mark items1 { blk_end(run.dbg.blk, run.w); }
      ;
module1_mark : %empty { dbg_types_write_begin(run, dbg_name(run, *$-1.rec)); } ;
items1 : items1 item1
       | %empty
       ;
item1 : C45 { type_write(run, $1, ' '); }
      | C13 { type_write(run, $1, 'T'); }
      | C25 { type_write(run, $1, 'f'); }
      | C66 { type_write(run, $1, 'f'); }
      | C14 { type_write(run, $1, tgt_kind2(run.tgt) ? 'E' : 'N'); }
      | C33 { typ_write_enumerator(typ_out(run), *$1.rec, dbg_name(run, *$1.rec)); }
      | C55 { type_write(run, $1, 'x'); }
      | C37 C8 proc1_mark params { dbg_proc_type_params_end(run); }
      | C17 { dbg_proc_type_end(run); }
      | C38 { type_write(run, $1, 'P'); }
      | C40 members C18 { typ_write_compound(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), nod_reverse($2.chain), 'S'); }
      | C68 members C18 /* nothing is written for the aggregate; its member chain is dropped */
      | C59 members C26 { typ_write_compound(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), nod_reverse($2.chain), 'U'); }
      | C7 { type_write(run, $1, 'g'); }
      | C5 array1_mark bounds1
      | C44 { type_write(run, $1, 's'); }
      | C69 { type_write(run, $1, 's'); }
      | C67 arrayA1_mark boundsA1
      | C47 C30 C49 { dbg_range_write(run, *$1.rec, dbg_name(run, *$1.rec), *$2.rec, *$3.rec); }
      ;
proc1_mark : %empty { dbg_proc_type_write(run, *$-1.rec, dbg_name(run, *$-1.rec), *$0.rec); } ;
array1_mark : %empty { type_write(run, $0, tgt_kind2(run.tgt) ? 'A' : 'Z'); } ;
arrayA1_mark : %empty { type_write(run, $0, 'A'); } ;
/* A parameter record's mark counts it; an old-style one (class 34) warns
   first. The value of a parameter is its record, whose desc word is the type
   number. */
param_mark : %empty { dbg_param_count(run); } ;
param34_mark : %empty { msg_oldstyle(run.msg); dbg_param_count(run); } ;
params : C34 param34_mark params { dbg_param_write(run, *$1.rec); }
       | C36 param_mark params { dbg_param_write(run, *$1.rec); }
       | %empty
       ;
low_mark : %empty { typ_write_bound(typ_out(run), $0.rec); } ;
boundsA1 : C47 C30 low_mark C49 { typ_write_bound(typ_out(run), $4.rec); }
         | %empty { typ_write_bound(typ_out(run), nullptr); }
         ;
bounds1 : C47 C30 C49 { dbg_bounds_write(run, *$2.rec, *$3.rec); }
        | %empty { typ_write_bound(typ_out(run), nullptr); }
        ;
/* The chain of members, the latest first; a type record among them adds
   nothing to it (its own action has run already). */
members : members C23 { $$.chain = nod_new(run.dbg.lex, *$2.rec, $1.chain); }
        | members C43 { $$.chain = nod_new(run.dbg.lex, *$2.rec, $1.chain); }
        | members C10
        | members C20
        | members C19
        | members item1
        | %empty { $$.chain = nullptr; }
        ;

/* Pass 2: variables, procedures, blocks and lifetimes. var is a variable,
   procedure or block record, in a unit or in a procedure's or block's body. */

pass2 : C4
      | C4 C80 module2_mark items2 { blk_end(run.dbg.blk, run.w); }
      ;
module2_mark : %empty { dbg_vars_begin(run, dbg_name(run, *$-1.rec)); } ;
items2 : items2 C83 { reg_setnum(run.msg, run.tgt, $2.rec->desc, dbg_name(run, *$2.rec).text()); }
       | items2 C94 C22 { based_var(run, $2, $3); }
       | items2 var
       | %empty
       ;
var : C58 { var_write(run, $1, typ_kind(run.dbg.typ, typ_index(run.dbg.typ, *$1.rec)) == 'x' ? kAttrExtFunc : kAttrExtVar); }
    | C22 { var_write(run, $1, kAttrGlobal); }
    | C12 { var_write(run, $1, kAttrConstant); }
    | C61 { var_write(run, $1, kAttrConstant); }
    | C60 { var_write(run, $1, kAttrConstant); }
    | C53 { var_write(run, $1, kAttrConstant); }
    | C54 { var_write(run, $1, kAttrConstant); }
    | C31 { var_write(run, $1, kAttrStatic); }
    | C89 { var_write(run, $1, kAttrStatic); }
    | C94 C89 { based_var(run, $1, $2); }
    | C90 C91 { based_var(run, $1, $2); }
    | C27 { var_write(run, $1, kAttrStatic); }
    | C37 C8 proc2_mark body C17 { dbg_proc_end(run, *$5.rec); }
    | C9 block_mark body C15 { dbg_block_end(run, *$4.rec); }
    ;
proc2_mark : %empty { dbg_proc_begin(run, *$-1.rec, dbg_name(run, *$-1.rec), *$0.rec); } ;
block_mark : %empty { dbg_block_begin(run, *$0.rec, dbg_name(run, *$0.rec)); } ;
body : body C64 { dbg_regbind_oldstyle(run, *$2.rec); }
     | body C34 { dbg_var_oldstyle(run, *$2.rec, dbg_name(run, *$2.rec)); }
     | body C6 { dbg_var_oldstyle(run, *$2.rec, dbg_name(run, *$2.rec)); }
     | body C24 { var_write(run, $2, kAttrStatic); }
     | body C98 { lft_bind(run.dbg.scp, run.dbg.typ, run.msg, *$2.rec, dbg_name(run, *$2.rec)); }
     | body C99 { lft_bind(run.dbg.scp, run.dbg.typ, run.msg, *$2.rec, dbg_name(run, *$2.rec)); }
     | body C100 { lft_range(run.dbg.scp, run.msg, *$2.rec, dbg_name(run, *$2.rec)); }
     | body C101 { lft_range(run.dbg.scp, run.msg, *$2.rec, dbg_name(run, *$2.rec)); }
     | body C102 { lft_range(run.dbg.scp, run.msg, *$2.rec, dbg_name(run, *$2.rec)); }
     | body var
     | %empty
     ;

/* Pass 3: line numbers and source files. The first item stands by itself
   (item3), the others are alternatives of items3: the same records. */

pass3 : C4 lines
      | C4 C80
      | C4 C80 source_mark item3 items3 { dbg_lines_end(run); }
      ;
source_mark : %empty { dbg_lines_begin(run, dbg_name(run, *$0.rec)); } ;
items3 : items3 C2 { dbg_line(run, *$2.rec); }
       | items3 C29 C86 { dbg_source_change(run, dbg_name(run, *$2.rec)); }
       | items3 C37 { dbg_proc_lines_begin(run, *$2.rec); }
       | items3 C17 { dbg_proc_lines_end(run); }
       | items3 C86 { dbg_source_end(run); }
       | items3 C96 { stackadj(run, $2); }
       | items3 C97
       | %empty
       ;
item3 : C2 { dbg_line(run, *$1.rec); }
      | C29 C86 { dbg_source_change(run, dbg_name(run, *$1.rec)); }
      | C37 { dbg_proc_lines_begin(run, *$1.rec); }
      | C17 { dbg_proc_lines_end(run); }
      | C86 { dbg_source_end(run); }
      | C96 { stackadj(run, $1); }
      | C97
      ;
lines : lines C2 /* line records of a unit without a debug header are skipped */
      | %empty
      ;

/* Pass 4: local symbols and section blocks. */

module4_mark : %empty { blk_asm_module(run.dbg.blk, run.w, dbg_name(run, *$0.rec)); } ;
pass4 : C4 module4_mark items4 { blk_end(run.dbg.blk, run.w); } ;
items4 : items4 C128 { var_write(run, $2, kAttrAssembler); }
       | items4 C92 { sec_setaddr(run.w.sec, *$2.rec); }
       | items4 C93 { if (auto range = sec_rangeblock(run.w.sec, *$2.rec)) blk_section(run.dbg.blk, run.w, *range); }
       | %empty
       ;

%%

int dbg_parse(DebugPass& run) { return dbg_yyparse(run) == 0 ? 0 : 1; }
