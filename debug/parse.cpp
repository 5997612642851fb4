// The debug record grammar and its parser: the order in which the compiler's
// debug records may appear in each of the five passes over a unit, and the
// translation action of every production. Tokens come from dbg_lex: a
// record's class is its token number (Cn below is class n), P0..P4 are the
// pass markers; every token's value is the whole record.
//
//   units   : units unit | (empty)
//   unit    : P0 pass0 P1 pass1 P2 pass2 scopes_mark P3 pass3 P4 pass4
//
//   pass0   : C4 | C4 C80 types_mark items0
//   items0  : items0 C45 | C13 | C44 | C69 | C25 | C66 | C14 | C55 | C37 | C6 | C95 | C38 | C7 | C82
//           | items0 C40 items0 C18 | items0 C68 items0 C18 | items0 C59 items0 C26
//           | items0 C5 array0_mark bounds0 | items0 C67 arrayA0_mark bounds0
//           | items0 C47 C30 C49 | (empty)
//   bounds0 : C47 C30 C49 | (empty)
//
//   pass1   : C4 | C4 C80 module1_mark items1
//   items1  : items1 item1 | (empty)
//   item1   : C45 | C13 | C25 | C66 | C14 | C33 | C55 | C17 | C38 | C7 | C44 | C69
//           | C37 C8 proc1_mark params
//           | C40 members C18 | C68 members C18 | C59 members C26
//           | C5 array1_mark bounds1 | C67 arrayA1_mark boundsA1 | C47 C30 C49
//   params  : C34 param34_mark params | C36 param_mark params | (empty)
//   bounds1 : C47 C30 C49 | (empty)
//   boundsA1: C47 C30 low_mark C49 | (empty)
//   members : members C23 | C43 | C10 | C20 | C19 | members item1 | (empty)
//
//   pass2   : C4 | C4 C80 module2_mark items2
//   items2  : items2 C83 | items2 C94 C22 | items2 var | (empty)
//   var     : C58 | C22 | C12 | C61 | C60 | C53 | C54 | C31 | C89 | C27
//           | C94 C89 | C90 C91 | C37 C8 proc2_mark body C17 | C9 block_mark body C15
//   body    : body C64 | C34 | C6 | C24 | C98 | C99 | C100 | C101 | C102 | body var | (empty)
//
//   pass3   : C4 lines | C4 C80 | C4 C80 source_mark item3 items3
//   items3  : items3 C2 | C29 C86 | C37 | C17 | C86 | C96 | C97 | (empty)
//   item3   : C2 | C29 C86 | C37 | C17 | C86 | C96 | C97
//   lines   : lines C2 | (empty)
//
//   pass4   : C4 module4_mark items4
//   items4  : items4 C128 | C92 | C93 | (empty)
//
// The *_mark productions are empty: each stands inside one other production,
// and its action runs once the symbols to its left are read, before the
// parser reads on. A class-47 record right after an array record (class 5
// or 67) is that array's bounds, not a range type of its own.
//
// The parser is an LR parser of this grammar written out by hand, and it
// keeps that parser's every observable step, so that faulty records are met
// where they always were:
// - A record is read only where the grammar needs the next one to decide;
//   where it does not (a record that completes a production, an empty mark),
//   the action runs before the next record is read. The token reader relies
//   on it for the compiler-kind record (class 82), whose action changes which
//   records it delivers next.
// - Where a list may end, any record that does not continue it ends it (the
//   enclosing production is completed and its action runs); the syntax error
//   comes where no production can go on, "syntax error" at the record read
//   last.
// - The parse stack holds 150 entries, the start state included: each
//   symbol of the productions under way takes one, a record one as it is
//   read, a production one for its left side once its symbols are done.
//   An entry that would be the 151st stops the parse with "yacc stack
//   overflow"; an empty production's action runs before its entry is taken.
#include "absform_shared/msg.h"
#include "absform_shared/reg.h"
#include "debug/blk.h"
#include "debug/dbg.h"
#include "debug/debug_state.h"
#include "debug/gen.h"
#include "debug/scp.h"
#include "debug/typ.h"
#include "ieee/out.h"

namespace {

constexpr int kStackEntries = 150;
constexpr int kNoToken = -2;  // no record read ahead
constexpr int kEnd = 0;       // the end of the records: every token <= 0

// The parse gave up; its message is out.
struct ParseStop {};

class Parser {
 public:
  explicit Parser(DebugPass& run) : run_(run) {}

  int parse() {
    try {
      units();
      return 0;
    } catch (const ParseStop&) {
      return 1;
    }
  }

 private:
  DebugPass& run_;
  int depth_ = 1;  // entries of the parse stack: the start state
  int tok_ = kNoToken;
  const DbgRec* val_ = nullptr;

  // ---- reading, the stack and faults ----

  int peek() {
    if (tok_ == kNoToken) {
      tok_ = dbg_lex(run_.dbg.lex, run_.hd, run_.tgt, run_.msg, val_);
      if (tok_ < kEnd) tok_ = kEnd;
    }
    return tok_;
  }
  // The record read ahead joins the stack.
  const DbgRec& shift() {
    push();
    tok_ = kNoToken;
    return *val_;
  }
  // A record that completes a production of two symbols whose first is the
  // list in front of it: it joins the stack for a moment, and the list's
  // entry stands for both again.
  const DbgRec& append() {
    if (depth_ >= kStackEntries) overflow();
    tok_ = kNoToken;
    return *val_;
  }
  void push() {
    if (depth_ >= kStackEntries) overflow();
    ++depth_;
  }
  // A production of n >= 1 symbols is done: its entries make way for one.
  void reduce(int n) { depth_ -= n - 1; }
  // The record read ahead, which must be `token`, joins the stack.
  const DbgRec& expect(int token) {
    if (peek() != token) error();
    return shift();
  }
  [[noreturn]] void error() {
    dbg_perror(run_, "syntax error");
    throw ParseStop{};
  }
  [[noreturn]] void overflow() {
    dbg_perror(run_, "yacc stack overflow");
    throw ParseStop{};
  }

  // ---- the actions that many records share ----

  RecName name(const DbgRec& r) const { return dbg_name(run_, r); }
  void derived(const DbgRec& type, char kind) { typ_derived(run_.dbg.typ, run_.tgt, type, kind); }
  void type_write(const DbgRec& type, char kind) { typ_write(typ_out(run_), type, name(type), kind); }
  void var_write(const DbgRec& var, int attr) {
    gen_var(run_.w, run_.dbg.typ, run_.dbg.regs, run_.strict, var, name(var), attr, nullptr);
  }
  // A based variable: the record of its base (class 94 or 90), then its own.
  void based_var(const DbgRec& base, const DbgRec& var) {
    gen_var(run_.w, run_.dbg.typ, run_.dbg.regs, run_.strict, var, name(var), kAttrBased, &base);
  }
  char kind2(char yes, char no) const { return tgt_kind2(run_.tgt) ? yes : no; }

  // ---- units and passes ----

  void units() {
    push();  // units : (empty)
    for (;;) {
      const int t = peek();
      if (t == kEnd) return;  // the end of the records: accepted
      if (t != kTokPass0) error();
      shift();
      unit();
      reduce(11);  // unit
      reduce(2);   // units : units unit
    }
  }

  void unit() {
    pass0();
    expect(kTokPass0 + 1);
    pass1();
    expect(kTokPass0 + 2);
    pass2();
    scp_enable(run_.dbg.scp);  // scopes_mark; switching it on again changes nothing
    push();
    expect(kTokPass0 + 3);
    pass3();
    expect(kTokPass0 + 4);
    pass4();
  }

  // ---- pass 0: type table and procedure list ----

  // The head of passes 0 to 2: the class-4 record, then when the unit has
  // a debug header (class 80) the pass's mark, whose action gets both
  // records, and its list, empty so far. false without a debug header: the
  // pass is the class-4 record alone.
  bool pass_head(auto&& mark) {
    const DbgRec& unit = expect(4);
    if (peek() != 80) {
      reduce(1);
      return false;
    }
    mark(unit, shift());
    push();
    push();  // the list : (empty)
    return true;
  }

  void pass0() {
    // types_mark
    if (!pass_head([&](const DbgRec&, const DbgRec& header) { dbg_types_begin(run_, header); })) return;
    items0(0);
    reduce(4);
  }

  // The records of a type table, up to `end` (18 or 26) inside a structure
  // or union, up to any record that is none of them at the top (end 0).
  void items0(int end) {
    for (;;) {
      const int t = peek();
      switch (t) {
        case 45: {
          const DbgRec& r = append();
          typ_base(run_.dbg.typ, run_.tgt, r, name(r));
          break;
        }
        case 13: derived(append(), 'T'); break;
        case 44:
        case 69: derived(append(), 's'); break;
        case 25:
        case 66: derived(append(), 'f'); break;
        case 14: derived(append(), kind2('E', 'N')); break;
        case 55: derived(append(), 'x'); break;
        case 37: dbg_proc_type(run_, append()); break;
        case 6: dbg_frame_oldstyle(run_, append()); break;
        case 95: dbg_frame(run_, append()); break;
        case 38: derived(append(), 'P'); break;
        case 7: derived(append(), 'g'); break;
        case 82: tgt_setcompiler(run_.tgt, static_cast<int32_t>(append().value)); break;
        case 40:
        case 68:
        case 59: {
          const DbgRec& begin = shift();
          push();  // items0 : (empty)
          items0(t == 59 ? 26 : 18);
          const DbgRec& last = shift();
          if (t != 68) typ_compound(run_.dbg.typ, begin, last, t == 40 ? 'S' : 'U');
          reduce(4);
          break;
        }
        case 5:
        case 67: {
          derived(shift(), t == 5 ? 'Z' : 'A');  // array0_mark, arrayA0_mark
          push();
          if (peek() == 47) {  // bounds0
            shift();
            expect(30);
            expect(49);
            reduce(3);
          } else {
            push();
          }
          reduce(4);
          break;
        }
        case 47: {
          const DbgRec& range = shift();
          expect(30);
          expect(49);
          if (tgt_kind2(run_.tgt)) derived(range, 'R');
          reduce(4);
          break;
        }
        default:
          if (end != 0 && t != end) error();
          return;
      }
    }
  }

  // ---- pass 1: type records ----

  void pass1() {
    // module1_mark
    if (!pass_head([&](const DbgRec& unit, const DbgRec&) { dbg_types_write_begin(run_, name(unit)); })) return;
    while (item1()) reduce(2);  // items1 : items1 item1
    blk_end(run_.dbg.blk, run_.w);
    reduce(4);
  }

  // One type record or group, which leaves one entry; false (nothing read
  // past the lookahead) when the next record starts none.
  bool item1() {
    const int t = peek();
    switch (t) {
      case 45: type_write(shift(), ' '); return true;
      case 13: type_write(shift(), 'T'); return true;
      case 25:
      case 66: type_write(shift(), 'f'); return true;
      case 14: type_write(shift(), kind2('E', 'N')); return true;
      case 33: {
        const DbgRec& r = shift();
        typ_write_enumerator(typ_out(run_), r, name(r));
        return true;
      }
      case 55: type_write(shift(), 'x'); return true;
      case 17:
        shift();
        dbg_proc_type_end(run_);
        return true;
      case 38: type_write(shift(), 'P'); return true;
      case 7: type_write(shift(), 'g'); return true;
      case 44:
      case 69: type_write(shift(), 's'); return true;
      case 37: {
        const DbgRec& proc = shift();
        const DbgRec& attr = expect(8);
        dbg_proc_type_write(run_, proc, name(proc), attr);  // proc1_mark
        push();
        params();
        dbg_proc_type_params_end(run_);
        reduce(4);
        return true;
      }
      case 40:
      case 68:
      case 59: {
        const DbgRec& begin = shift();
        Node* chain = members(t == 59 ? 26 : 18);
        shift();
        if (t != 68) typ_write_compound(typ_out(run_), begin, name(begin), nod_reverse(chain), t == 40 ? 'S' : 'U');
        // a class-68 aggregate writes nothing; its member chain is dropped
        reduce(3);
        return true;
      }
      case 5:
      case 67: {
        // array1_mark, arrayA1_mark; then bounds1 or boundsA1, whose low_mark
        // writes the low bound before the high one is read
        const bool a = t == 67;
        type_write(shift(), a ? 'A' : kind2('A', 'Z'));
        push();
        if (peek() == 47) {
          shift();
          const DbgRec& low = expect(30);
          if (a) {
            typ_write_bound(typ_out(run_), &low);
            push();
          }
          const DbgRec& high = expect(49);
          if (a)
            typ_write_bound(typ_out(run_), &high);
          else
            dbg_bounds_write(run_, low, high);
          reduce(a ? 4 : 3);
        } else {
          typ_write_bound(typ_out(run_), nullptr);
          push();
        }
        reduce(3);
        return true;
      }
      case 47: {
        const DbgRec& range = shift();
        const DbgRec& low = expect(30);
        const DbgRec& high = expect(49);
        dbg_range_write(run_, range, name(range), low, high);
        reduce(3);
        return true;
      }
      default: return false;
    }
  }

  // The parameters of a procedure type, written last to first once the
  // list is read: each record and its count take two entries until then.
  void params() {
    const DbgRec* param[kStackEntries / 2 + 1];
    int n = 0;
    for (;;) {
      const int t = peek();
      if (t != 34 && t != 36) break;
      param[n++] = &shift();
      if (t == 34) msg_oldstyle(run_.msg);
      dbg_param_count(run_);  // param_mark, param34_mark
      push();
    }
    push();  // params : (empty)
    while (n > 0) {
      dbg_param_write(run_, *param[--n]);
      reduce(3);
    }
  }

  // A structure's or union's members up to `end` (18 or 26), which is left
  // to read; the chain of member records, the latest first.
  Node* members(int end) {
    push();  // members : (empty)
    Node* chain = nullptr;
    for (;;) {
      const int t = peek();
      switch (t) {
        case 23:
        case 43: chain = nod_new(run_.dbg.lex, append(), chain); break;
        case 10:
        case 20:
        case 19: append(); break;
        default:
          if (item1()) {
            reduce(2);  // members : members item1
            break;
          }
          if (t != end) error();
          return chain;
      }
    }
  }

  // ---- pass 2: variables, procedures, blocks and lifetimes ----

  void pass2() {
    // module2_mark
    if (!pass_head([&](const DbgRec& unit, const DbgRec&) { dbg_vars_begin(run_, name(unit)); })) return;
    for (;;) {
      const int t = peek();
      if (t == 83) {
        const DbgRec& r = append();
        reg_setnum(run_.msg, run_.tgt, r.desc, name(r).text());
      } else if (t == 94) {
        const DbgRec& base = shift();
        if (peek() == 22) {
          based_var(base, shift());
          reduce(3);  // items2 : items2 C94 C22
        } else {
          based_var(base, expect(89));
          reduce(2);  // var : C94 C89
          reduce(2);  // items2 : items2 var
        }
      } else if (var(t)) {
        reduce(2);  // items2 : items2 var
      } else {
        break;
      }
    }
    blk_end(run_.dbg.blk, run_.w);
    reduce(4);
  }

  // A variable, procedure or block, which leaves one entry; false (nothing
  // read past the lookahead t) when t starts none. Class 94 is one here
  // only inside a body.
  bool var(int t) {
    switch (t) {
      case 58: {
        const DbgRec& r = shift();
        var_write(r, typ_kind(run_.dbg.typ, typ_index(run_.dbg.typ, r)) == 'x' ? kAttrExtFunc : kAttrExtVar);
        return true;
      }
      case 22: var_write(shift(), kAttrGlobal); return true;
      case 12:
      case 61:
      case 60:
      case 53:
      case 54: var_write(shift(), kAttrConstant); return true;
      case 31:
      case 89:
      case 27: var_write(shift(), kAttrStatic); return true;
      case 94:
      case 90: {  // C94 C89, C90 C91
        const DbgRec& base = shift();
        based_var(base, expect(t == 94 ? 89 : 91));
        reduce(2);
        return true;
      }
      case 37: {
        const DbgRec& proc = shift();
        const DbgRec& attr = expect(8);
        dbg_proc_begin(run_, proc, name(proc), attr);  // proc2_mark
        push();
        body(17);
        dbg_proc_end(run_, shift());
        reduce(5);
        return true;
      }
      case 9: {
        const DbgRec& block = shift();
        dbg_block_begin(run_, block, name(block));  // block_mark
        push();
        body(15);
        dbg_block_end(run_, shift());
        reduce(4);
        return true;
      }
      default: return false;
    }
  }

  // A procedure's or block's body up to `end` (17 or 15), which is left to read.
  void body(int end) {
    push();  // body : (empty)
    for (;;) {
      const int t = peek();
      switch (t) {
        case 64: dbg_regbind_oldstyle(run_, append()); break;
        case 34:
        case 6: {
          const DbgRec& r = append();
          dbg_var_oldstyle(run_, r, name(r));
          break;
        }
        case 24: var_write(append(), kAttrStatic); break;
        case 98:
        case 99: {
          const DbgRec& r = append();
          lft_bind(run_.dbg.scp, run_.dbg.typ, run_.msg, r, name(r));
          break;
        }
        case 100:
        case 101:
        case 102: {
          const DbgRec& r = append();
          lft_range(run_.dbg.scp, run_.msg, r, name(r));
          break;
        }
        default:
          if (var(t)) {
            reduce(2);  // body : body var
            break;
          }
          if (t != end) error();
          return;
      }
    }
  }

  // ---- pass 3: line numbers and source files ----

  void pass3() {
    expect(4);
    if (peek() != 80) {
      push();  // lines : (empty); line records of a unit without a debug header are skipped
      while (peek() == 2) append();
      reduce(2);
      return;
    }
    const DbgRec& header = shift();
    if (peek() == kTokPass0 + 4) return reduce(2);
    dbg_lines_begin(run_, name(header));  // source_mark
    push();
    if (!item3(false)) error();
    push();  // items3 : (empty)
    while (item3(true)) {
    }
    dbg_lines_end(run_);
    reduce(5);
  }

  // One line-number record or group: the first one (its own entry) or one
  // more of the list (the list's entry stands for it); false (nothing read
  // past the lookahead) when the next record starts none.
  bool item3(bool more) {
    const int t = peek();
    switch (t) {
      case 2: dbg_line(run_, take(more)); return true;
      case 29: {
        const DbgRec& source = shift();
        expect(86);
        dbg_source_change(run_, name(source));
        reduce(more ? 3 : 2);
        return true;
      }
      case 37: dbg_proc_lines_begin(run_, take(more)); return true;
      case 17:
        take(more);
        dbg_proc_lines_end(run_);
        return true;
      case 86:
        take(more);
        dbg_source_end(run_);
        return true;
      case 96: {
        const DbgRec& adj = take(more);
        gen_stackadj(run_.dbg.blk, run_.w, run_.strict, adj.desc, adj.value);
        return true;
      }
      case 97: take(more); return true;
      default: return false;
    }
  }
  const DbgRec& take(bool more) { return more ? append() : shift(); }

  // ---- pass 4: local symbols and section blocks ----

  void pass4() {
    const DbgRec& header = expect(4);
    blk_asm_module(run_.dbg.blk, run_.w, name(header));  // module4_mark
    push();
    push();  // items4 : (empty)
    for (;;) {
      const int t = peek();
      if (t == 128) {
        var_write(append(), kAttrAssembler);
      } else if (t == 92) {
        sec_setaddr(run_.w.sec, append());
      } else if (t == 93) {
        if (auto range = sec_rangeblock(run_.w.sec, append())) blk_section(run_.dbg.blk, run_.w, *range);
      } else {
        break;
      }
    }
    blk_end(run_.dbg.blk, run_.w);
    reduce(3);
  }
};

}  // namespace

int dbg_parse(DebugPass& run) { return Parser(run).parse(); }
