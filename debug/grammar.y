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

static int dbg_yylex(DBG_YYSTYPE* value, DebugPass& run) {
  int token = dbg_lex(run.dbg.lex, run.hd, run.tgt, run.msg, value->rec);
  return token == kTokEnd ? 0 : token;
}

static void dbg_yyerror(DebugPass& run, const char* text) { dbg_perror(run, text); }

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

/* Units and passes. */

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
items0 : items0 item0
       | %empty
       ;
item0 : C45 { typ_base(run.dbg.typ, run.tgt, *$1.rec, dbg_name(run, *$1.rec)); }
      | C13 { typ_derived(run.dbg.typ, run.tgt, *$1.rec, 'T'); }
      | C44 { typ_derived(run.dbg.typ, run.tgt, *$1.rec, 's'); }
      | C69 { typ_derived(run.dbg.typ, run.tgt, *$1.rec, 's'); }
      | C25 { typ_derived(run.dbg.typ, run.tgt, *$1.rec, 'f'); }
      | C66 { typ_derived(run.dbg.typ, run.tgt, *$1.rec, 'f'); }
      | C14 { typ_derived(run.dbg.typ, run.tgt, *$1.rec, tgt_kind2(run.tgt) ? 'E' : 'N'); }
      | C55 { typ_derived(run.dbg.typ, run.tgt, *$1.rec, 'x'); }
      | C37 { dbg_proc_type(run, *$1.rec); }
      | C6 { dbg_frame_oldstyle(run, *$1.rec); }
      | C95 { dbg_frame(run, *$1.rec); }
      | C38 { typ_derived(run.dbg.typ, run.tgt, *$1.rec, 'P'); }
      | C40 items0 C18 { typ_compound(run.dbg.typ, *$1.rec, *$3.rec, 'S'); }
      | C68 items0 C18
      | C59 items0 C26 { typ_compound(run.dbg.typ, *$1.rec, *$3.rec, 'U'); }
      | C7 { typ_derived(run.dbg.typ, run.tgt, *$1.rec, 'g'); }
      | C5 array0_mark bounds0
      | C67 arrayA0_mark bounds0
      | C82 { tgt_setcompiler(run.tgt, static_cast<int32_t>($1.rec->value)); }
      | C47 C30 C49 { if (tgt_kind2(run.tgt)) typ_derived(run.dbg.typ, run.tgt, *$1.rec, 'R'); }
      ;
array0_mark : %empty { typ_derived(run.dbg.typ, run.tgt, *$0.rec, 'Z'); } ;
arrayA0_mark : %empty { typ_derived(run.dbg.typ, run.tgt, *$0.rec, 'A'); } ;
bounds0 : C47 C30 C49
        | %empty
        ;

/* Pass 1: type records. */

pass1 : C4
      | C4 C80 module1_mark items1 { blk_end(run.dbg.blk, run.w); }
      ;
module1_mark : %empty { dbg_types_write_begin(run, dbg_name(run, *$-1.rec)); } ;
items1 : items1 item1
       | %empty
       ;
item1 : C45 { typ_write(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), ' '); }
      | C13 { typ_write(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), 'T'); }
      | C25 { typ_write(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), 'f'); }
      | C66 { typ_write(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), 'f'); }
      | C14 { typ_write(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), tgt_kind2(run.tgt) ? 'E' : 'N'); }
      | C33 { typ_write_enumerator(typ_out(run), *$1.rec, dbg_name(run, *$1.rec)); }
      | C55 { typ_write(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), 'x'); }
      | C37 C8 proc1_mark params { dbg_proc_type_params_end(run); }
      | C17 { dbg_proc_type_end(run); }
      | C38 { typ_write(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), 'P'); }
      | C40 members C18 { typ_write_compound(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), nod_reverse($2.chain), 'S'); }
      | C68 members C18 /* nothing is written for the aggregate; its member chain is dropped */
      | C59 members C26 { typ_write_compound(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), nod_reverse($2.chain), 'U'); }
      | C7 { typ_write(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), 'g'); }
      | C5 array1_mark bounds1
      | C44 { typ_write(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), 's'); }
      | C69 { typ_write(typ_out(run), *$1.rec, dbg_name(run, *$1.rec), 's'); }
      | C67 arrayA1_mark boundsA1
      | C47 C30 C49 { dbg_range_write(run, *$1.rec, dbg_name(run, *$1.rec), *$2.rec, *$3.rec); }
      ;
proc1_mark : %empty { dbg_proc_type_write(run, *$-1.rec, dbg_name(run, *$-1.rec), *$0.rec); } ;
array1_mark : %empty { typ_write(typ_out(run), *$0.rec, dbg_name(run, *$0.rec), tgt_kind2(run.tgt) ? 'A' : 'Z'); } ;
arrayA1_mark : %empty { typ_write(typ_out(run), *$0.rec, dbg_name(run, *$0.rec), 'A'); } ;
param_mark : %empty { dbg_param_count(run); } ;
params : param param_mark params { dbg_param_write(run, *$1.rec); }
       | %empty
       ;
param : C34 { msg_oldstyle(run.msg); } /* value: the record, whose desc word is the type number */
      | C36
      ;
low_mark : %empty { typ_write_bound(typ_out(run), $0.rec); } ;
boundsA1 : C47 C30 low_mark C49 { typ_write_bound(typ_out(run), $4.rec); }
         | %empty { typ_write_bound(typ_out(run), nullptr); }
         ;
bounds1 : C47 C30 C49 { dbg_bounds_write(run, *$2.rec, *$3.rec); }
        | %empty { typ_write_bound(typ_out(run), nullptr); }
        ;
members : members member { $$.chain = nod_push($2.chain, $1.chain); }
        | %empty { $$.chain = nullptr; }
        ;
member : C23 { $$.chain = nod_new(run.dbg.lex, *$1.rec, nullptr); }
       | C43 { $$.chain = nod_new(run.dbg.lex, *$1.rec, nullptr); }
       | C10 { $$.chain = nullptr; }
       | C20 { $$.chain = nullptr; }
       | C19 { $$.chain = nullptr; }
       | item1 { $$.chain = nullptr; } /* the item's own action has run already */
       ;

/* Pass 2: variables, procedures, blocks and lifetimes. */

pass2 : C4
      | C4 C80 module2_mark items2 { blk_end(run.dbg.blk, run.w); }
      ;
module2_mark : %empty { dbg_vars_begin(run, dbg_name(run, *$-1.rec)); } ;
items2 : items2 item2
       | %empty
       ;
item2 : C83 { reg_setnum(run.msg, run.tgt, $1.rec->desc, dbg_name(run, *$1.rec).text()); }
      | C94 C22 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$2.rec, dbg_name(run, *$2.rec), kAttrBased, $1.rec); }
      | var
      ;
var : C58 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$1.rec, dbg_name(run, *$1.rec), typ_kind(run.dbg.typ, typ_index(run.dbg.typ, *$1.rec)) == 'x' ? kAttrExtFunc : kAttrExtVar, nullptr); }
    | C22 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$1.rec, dbg_name(run, *$1.rec), kAttrGlobal, nullptr); }
    | C12 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$1.rec, dbg_name(run, *$1.rec), kAttrConstant, nullptr); }
    | C61 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$1.rec, dbg_name(run, *$1.rec), kAttrConstant, nullptr); }
    | C60 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$1.rec, dbg_name(run, *$1.rec), kAttrConstant, nullptr); }
    | C53 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$1.rec, dbg_name(run, *$1.rec), kAttrConstant, nullptr); }
    | C54 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$1.rec, dbg_name(run, *$1.rec), kAttrConstant, nullptr); }
    | C31 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$1.rec, dbg_name(run, *$1.rec), kAttrStatic, nullptr); }
    | C89 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$1.rec, dbg_name(run, *$1.rec), kAttrStatic, nullptr); }
    | C94 C89 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$2.rec, dbg_name(run, *$2.rec), kAttrBased, $1.rec); }
    | C90 C91 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$2.rec, dbg_name(run, *$2.rec), kAttrBased, $1.rec); }
    | C27 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$1.rec, dbg_name(run, *$1.rec), kAttrStatic, nullptr); }
    | scope
    ;
proc2_mark : %empty { dbg_proc_begin(run, *$-1.rec, dbg_name(run, *$-1.rec), *$0.rec); } ;
scope : C37 C8 proc2_mark body C17 { dbg_proc_end(run, *$5.rec); }
      | C9 block_mark body C15 { dbg_block_end(run, *$4.rec); }
      ;
block_mark : %empty { dbg_block_begin(run, *$0.rec, dbg_name(run, *$0.rec)); } ;
body : body body_item
     | %empty
     ;
body_item : C64 { dbg_regbind_oldstyle(run, *$1.rec); }
          | C34 { dbg_var_oldstyle(run, *$1.rec, dbg_name(run, *$1.rec)); }
          | C6 { dbg_var_oldstyle(run, *$1.rec, dbg_name(run, *$1.rec)); }
          | C24 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$1.rec, dbg_name(run, *$1.rec), kAttrStatic, nullptr); }
          | C98 { lft_bind(run.dbg.scp, run.dbg.typ, run.msg, *$1.rec, dbg_name(run, *$1.rec)); }
          | C99 { lft_bind(run.dbg.scp, run.dbg.typ, run.msg, *$1.rec, dbg_name(run, *$1.rec)); }
          | C100 { lft_range(run.dbg.scp, run.msg, *$1.rec, dbg_name(run, *$1.rec)); }
          | C101 { lft_range(run.dbg.scp, run.msg, *$1.rec, dbg_name(run, *$1.rec)); }
          | C102 { lft_range(run.dbg.scp, run.msg, *$1.rec, dbg_name(run, *$1.rec)); }
          | var
          ;

/* Pass 3: line numbers and source files. */

pass3 : C4 lines
      | C4 C80
      | C4 C80 source_mark item3 items3 { dbg_lines_end(run); }
      ;
source_mark : %empty { dbg_lines_begin(run, dbg_name(run, *$0.rec)); } ;
items3 : items3 item3
       | %empty
       ;
item3 : C2 { dbg_line(run, *$1.rec); }
      | C29 C86 { dbg_source_change(run, dbg_name(run, *$1.rec)); }
      | C37 { dbg_proc_lines_begin(run, *$1.rec); }
      | C17 { dbg_proc_lines_end(run); }
      | C86 { dbg_source_end(run); }
      | C96 { gen_stackadj(run.dbg.blk, run.w, run.strict, $1.rec->desc, $1.rec->value); }
      | C97
      ;
lines : lines C2 /* line records of a unit without a debug header are skipped */
      | %empty
      ;

/* Pass 4: local symbols and section blocks. */

module4_mark : %empty { blk_asm_module(run.dbg.blk, run.w, dbg_name(run, *$0.rec)); } ;
pass4 : C4 module4_mark items4 { blk_end(run.dbg.blk, run.w); } ;
items4 : items4 item4
       | %empty
       ;
item4 : C128 { gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, *$1.rec, dbg_name(run, *$1.rec), kAttrAssembler, nullptr); }
      | C92 { sec_setaddr(run.w.sec, *$1.rec); }
      | C93 { if (auto range = sec_rangeblock(run.w.sec, *$1.rec)) blk_section(run.dbg.blk, run.w, *range); }
      ;

%%

int dbg_parse(DebugPass& run) { return dbg_yyparse(run) == 0 ? 0 : 1; }
