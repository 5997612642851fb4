// Type definition records: NN and TY heads, every TY body, the appended
// fields (bounds, ranges, enumerators, members, parameters) and the check
// that pass 1 meets the indices of pass 0 in order.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "debug/lex.h"
#include "debug/typ.h"
#include "support/fatal.h"
#include "absform_shared/tgt.h"
#include "tests/debug/dbg_fixture.h"

namespace {

// Checks the bytes of type definition records by running both passes over small hand-made symbol
// records. Pass 0 (typ_base, typ_derived, typ_compound) gives each type an index and maps its
// number to it; pass 1 (typ_write and typ_write_compound) looks the index up and writes the
// records. Both passes share the TypState and must see the types in the same order, because pass 1
// counts along in ty_count. Fields such as bounds or enumerators are appended afterwards and
// belong to the TY record still open.
std::string base_line(int desc, int size_bits, const std::string& name) {
  return "sym class=45 desc=" + std::to_string(desc) + " value=" + std::to_string(size_bits << 16) + " name=" + name +
         "\n";
}

// One unit between typ_init and the end of its pass 1, 2 MAUs per address.
struct Unit {
  DbgRun d;
  // The sym lines in records are addressed later by position, from 0, through d.sym(i) and
  // d.name(i). Tests that build their records with rec leave the text empty.
  explicit Unit(std::string_view records = "", int compiler = 0) : d(records) {
    tgt_setcompiler(d.run.tgt, compiler);
    typ_init(d.run.dbg.typ);
    tgt_setaddrbits(d.run.tgt, 16);
  }
  DebugPass& r() { return d.run; }
  TypState& t() { return d.run.dbg.typ; }
};

TEST(TypWrite, FirstDerivedTypeHead) {
  Unit u;
  typ_derived(u.r().dbg.typ, u.r().tgt, rec(13, 1, 0), 'T');
  // A type takes name index name_count + 1, so 39 gives 40 (28 hex), which stands after F0 in the
  // NN record and again after CE in the TY record.
  u.r().w.name_count = 39;
  typ_write(typ_out(u.r()), rec(13, 1, 0), RecName(), 'T');
  // Numbers up to 7F take one byte; 81, 82 and 84 announce one, two or four bytes, high byte
  // first. The first derived type has index 256, hence 82 01 00. The last 00 is the unmapped
  // target, number 0.
  EXPECT_EQ(u.d.out(), "F0 28 00 F2 82 01 00 CE 28 54 00");
}

TEST(TypWrite, TypedefOfABuiltinType) {
  Unit u(base_line(1, 16, "unsigned short int") + "sym class=13 desc=2 value=1 name=mytype");
  typ_base(u.r().dbg.typ, u.r().tgt, u.d.sym(0), u.d.name(0));
  typ_derived(u.r().dbg.typ, u.r().tgt, u.d.sym(1), 'T');
  typ_write(typ_out(u.r()), u.d.sym(0), u.d.name(0), ' ');  // built-in: neither NN nor TY
  // The name counter still has its starting value 31, so the typedef below gets name index 32 (20
  // hex). Its body 05 is the built-in index that number 1 was mapped to.
  EXPECT_EQ(u.r().w.name_count, 31u);
  typ_write(typ_out(u.r()), u.d.sym(1), u.d.name(1), 'T');
  EXPECT_EQ(u.d.out(), "F0 20 06 6D 79 74 79 70 65 F2 82 01 00 CE 20 54 05");
}

TEST(TypWrite, QualifiedPointerWritesTheQualifierFirst) {
  Unit u(
      "sym class=38 desc=2 value=0x12380001 name=p\n"
      "sym class=38 desc=3 value=0xFFF90001 name=q");
  // Uses up the indices 256 to 300, so that number 1 can point at index 300 (82 01 2C) and the
  // first pointer starts at 301.
  for (int i = 256; i <= 300; ++i) typ_new(u.t(), 'g', 8);
  typ_map(u.t(), 1, 300);
  u.t().ty_count = 300;  // as if 256..300 were written
  // Bit 19 of the value marks a qualifier, and such a pointer takes two indices. For 0x12380001
  // the target number is 1 and the qualifier is the value shifted right by 20, 0x123. Index 301
  // becomes the 'n' record around type 300, and 302 the pointer to 301.
  typ_derived(u.r().dbg.typ, u.r().tgt, u.d.sym(0), 'P');
  // In 0xFFF90001 bit 16 is set as well, which turns the letter P (50) into O (4F). The shift by
  // 20 keeps the sign, so the qualifier is written as -1 in four bytes.
  typ_derived(u.r().dbg.typ, u.r().tgt, u.d.sym(1), 'P');  // small and qualified
  typ_write(typ_out(u.r()), u.d.sym(0), u.d.name(0), 'P');
  typ_write(typ_out(u.r()), u.d.sym(1), u.d.name(1), 'P');
  EXPECT_EQ(u.d.out(),
            "F0 20 01 70 F2 82 01 2D CE 20 6E 03 82 01 2C 82 01 23 "
            "F0 21 01 70 F2 82 01 2E CE 21 50 82 01 2D "
            "F0 22 01 71 F2 82 01 2F CE 22 6E 03 82 01 2C 84 FF FF FF FF "
            "F0 23 01 71 F2 82 01 30 CE 23 4F 82 01 2F");
}

TEST(TypWrite, PointerBodyIsItsTarget) {
  Unit u;
  typ_map(u.t(), 1, 19);
  // With bit 19 clear there is no qualifier record: the pointer takes one index, and its body is
  // the target's index 19 (13 hex).
  typ_derived(u.r().dbg.typ, u.r().tgt, rec(38, 2, 1), 'P');
  typ_write(typ_out(u.r()), rec(38, 2, 1), RecName(), 'P');
  EXPECT_EQ(u.d.out(), "F0 20 00 F2 82 01 00 CE 20 50 13");
}

TEST(TypWrite, StructureWithMembers) {
  Unit u(base_line(1, 16, "int") + base_line(2, 8, "char") +
         "sym class=40 desc=3 name=s\n"
         "sym class=23 desc=1 value=0 name=a\n"
         "sym class=23 desc=2 value=16 name=b\n"
         "sym class=18 value=32");
  typ_base(u.r().dbg.typ, u.r().tgt, u.d.sym(0), u.d.name(0));
  typ_base(u.r().dbg.typ, u.r().tgt, u.d.sym(1), u.d.name(1));
  // The class-18 record that ends the structure supplies its size: 32 bits, written as 04 MAUs.
  typ_compound(u.r().dbg.typ, u.d.sym(2), u.d.sym(5), 'S');
  u.r().w.name_count = 32;
  // The grammar pushes each member in front, then reverses the chain.
  Node* chain = nullptr;
  chain = nod_push(nod_new(u.r().dbg.lex, u.d.drec(3), nullptr), chain);
  chain = nod_push(nod_new(u.r().dbg.lex, u.d.drec(4), nullptr), chain);
  typ_write_compound(typ_out(u.r()), u.d.sym(2), u.d.name(2), nod_reverse(chain), 'S');
  // After the size each member is name, type index, offset. Member b gives 01 62, then 13 for the
  // built-in char, then 02 for 16 bits. The source order a, b shows that the reversed chain was
  // followed.
  EXPECT_EQ(u.d.out(), "F0 21 01 73 F2 82 01 00 CE 21 53 04 01 61 10 00 01 62 13 02");
  // Both nodes were released.
  Node* f = u.r().dbg.lex.node_free;
  // typ_write_compound takes over the chain and puts its nodes on the lexer's free list, so a
  // caller must not use them after the call. Exactly two are expected there.
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->next, nullptr);
  EXPECT_EQ(f->next->next, nullptr);
}

TEST(TypWrite, MemberOffsetsInMausExceptBitFields) {
  Unit u;
  typ_compound(u.r().dbg.typ, rec(40, 3, 0), rec(18, 0, 24), 'S');
  // The bit-field type gets index 257 in pass 0, so the structure, written first, can already
  // refer to it as 82 01 01.
  typ_derived(u.r().dbg.typ, u.r().tgt, rec(7, 4, 0x00030000), 'g');
  typ_map(u.t(), 1, 16);
  // Offsets are in bits. 16 becomes 2 and 15 is cut down to 1, but 13 stays 0D because that
  // member's type is a bit field.
  Node* chain = nod_new(u.r().dbg.lex, DbgRun::with_name(rec(23, 1, 16)), nod_new(u.r().dbg.lex, DbgRun::with_name(rec(23, 4, 13)), nod_new(u.r().dbg.lex, DbgRun::with_name(rec(23, 1, 15)), nullptr)));
  typ_write_compound(typ_out(u.r()), rec(40, 3, 0), RecName(), chain, 'S');
  typ_write(typ_out(u.r()), rec(7, 4, 0x00030000), RecName(), 'g');
  EXPECT_EQ(u.d.out(),
            "F0 20 00 F2 82 01 00 CE 20 53 03 00 10 02 00 82 01 01 0D 00 10 01 "
            "F0 21 00 F2 82 01 01 CE 21 67 00 03 10");
}

TEST(TypWrite, SizeAndOffsetExtremes) {
  struct Case {
    uint32_t end;
    const char* size;
  };
  // The sizes agree with (bits + 7) / 8, cut toward zero and computed without 32-bit overflow.
  // 0x7FFFFFFF gives 0x10000000, -1 gives 6 / 8 = 0, and INT32_MIN gives -268435455, which is F0
  // 00 00 01.
  const Case cases[] = {
      {0x7FFFFFFF, "84 10 00 00 00"},
      {0xFFFFFFFF, "00"},              // -1 bit rounds to 0
      {0x80000000, "84 F0 00 00 01"},  // rounded toward zero
  };
  for (const Case& c : cases) {
    Unit u;
    // Number 0xFFFF is the highest a desc word can hold. The structure is mapped in pass 0, so its
    // first member can name the structure itself as type 82 01 00.
    typ_compound(u.r().dbg.typ, rec(40, 0xFFFF, 0), rec(18, 0, c.end), 'S');
    typ_write_compound(typ_out(u.r()), rec(40, 0xFFFF, 0), RecName(),
                       nod_new(u.r().dbg.lex, DbgRun::with_name(rec(23, 0xFFFF, 0x80000000)), nod_new(u.r().dbg.lex, DbgRun::with_name(rec(23, 1234, 0x7FFFFFFF)), nullptr)),
                       'S');
    // Members: the structure itself (INT32_MIN bits), an unmapped type (INT32_MAX bits).
    EXPECT_EQ(u.d.out(), std::string("F0 20 00 F2 82 01 00 CE 20 53 ") + c.size +
                             " 00 82 01 00 84 F0 00 00 00 00 00 84 0F FF FF FF")
        << c.end;
  }
}

TEST(TypWrite, BodiesByKind) {
  struct Case {
    int cls;
    char kind;
    const char* letter_and_body;
  };
  // The kinds T, f, Z and A carry the index of the type they refer to, here 4. N and R write only
  // their letter, since enumerators and bounds are appended later.
  const Case cases[] = {
      {13, 'T', "54 04"}, {25, 'f', "66 04"}, {5, 'Z', "5A 04"}, {67, 'A', "41 04"},
      {14, 'E', "45 01"}, {14, 'N', "4E"},    {47, 'R', "52"},   {7, 'g', "67 01 03 11"},
  };
  for (const Case& c : cases) {
    Unit u(base_line(3, 16, "signed short int"));
    typ_base(u.r().dbg.typ, u.r().tgt, u.d.sym(0), u.d.name(0));  // number 3 is built-in 4
    // For a bit field the upper half of the value is the width and bit 8 selects the variant:
    // 0x00030100 gives 01, width 03 and base type 11, where a clear bit 8 gives 00 and base type
    // 10.
    aout::SymRec s = rec(c.cls, 1, c.kind == 'g' ? 0x00030100 : 3);
    typ_derived(u.r().dbg.typ, u.r().tgt, s, c.kind);
    typ_write(typ_out(u.r()), s, RecName(), c.kind);
    EXPECT_EQ(u.d.out(), std::string("F0 20 00 F2 82 01 00 CE 20 ") + c.letter_and_body) << c.kind;
  }
}

TEST(TypWrite, BaseTypesCarryTheirRowLetter) {
  Unit u(base_line(1, 8, "BYTE") + base_line(2, 24, "foo"));
  typ_base(u.r().dbg.typ, u.r().tgt, u.d.sym(0), u.d.name(0));
  typ_base(u.r().dbg.typ, u.r().tgt, u.d.sym(1), u.d.name(1));
  typ_write(typ_out(u.r()), u.d.sym(0), u.d.name(0), ' ');
  typ_write(typ_out(u.r()), u.d.sym(1), u.d.name(1), ' ');
  // The known name BYTE gets a letter without a body. The unknown 24-bit type falls back to a 'g'
  // record with width 18 hex and base type 10.
  EXPECT_EQ(u.d.out(),
            "F0 20 04 42 59 54 45 F2 82 01 00 CE 20 43 "
            "F0 21 03 66 6F 6F F2 82 01 01 CE 21 67 00 18 10");
}

TEST(TypWrite, SetElementIsTheLowestTypeOfItsSize) {
  const std::string unit =
      base_line(1, 8, "foo") + "sym class=44 desc=2 value=0x80001\n" + base_line(5, 8, "signed char");
  {
    Unit u(unit);
    typ_base(u.r().dbg.typ, u.r().tgt, u.d.sym(0), u.d.name(0));
    // The value 0x80001 holds the set's 8 bits in its upper half and the element's type number 1
    // in its lower half.
    typ_derived(u.r().dbg.typ, u.r().tgt, u.d.sym(1), 's');
    typ_write(typ_out(u.r()), u.d.sym(0), u.d.name(0), ' ');
    typ_write(typ_out(u.r()), u.d.sym(1), u.d.name(1), 's');  // no lower entry of 8 bits: the element itself
    EXPECT_EQ(u.d.out(), "F0 20 03 66 6F 6F F2 82 01 00 CE 20 42 F0 21 00 F2 82 01 01 CE 21 73 01 82 01 00");
  }
  {
    Unit u(unit);
    typ_base(u.r().dbg.typ, u.r().tgt, u.d.sym(2), u.d.name(2));  // an earlier unit defines built-in 2, 8 bits
    // Starting a new unit keeps the size recorded for a built-in type. Index 2 therefore still
    // counts as an 8-bit entry and is chosen over 256 as the element.
    typ_init(u.t());
    typ_base(u.r().dbg.typ, u.r().tgt, u.d.sym(0), u.d.name(0));
    typ_derived(u.r().dbg.typ, u.r().tgt, u.d.sym(1), 's');
    typ_write(typ_out(u.r()), u.d.sym(0), u.d.name(0), ' ');
    typ_write(typ_out(u.r()), u.d.sym(1), u.d.name(1), 's');
    EXPECT_EQ(u.d.out(), "F0 20 03 66 6F 6F F2 82 01 00 CE 20 42 F0 21 00 F2 82 01 01 CE 21 73 01 02");
  }
}

TEST(TypWrite, ProcedureTypeAttributes) {
  Unit u(base_line(1, 16, "int") + "sym class=37 desc=1 name=f", 1);
  typ_base(u.r().dbg.typ, u.r().tgt, u.d.sym(0), u.d.name(0));
  typ_derived(u.r().dbg.typ, u.r().tgt, u.d.sym(1), '(');
  typ_write(typ_out(u.r()), u.d.sym(1), u.d.name(1), '(', 1, 0x30, 0, 5);
  // After the letter come the attributes (A8), frame type 00, mask 05, result type 10, a parameter
  // count of -1 for unknown, and the level 01 from the first extra argument.
  EXPECT_EQ(u.d.out(), "F0 20 01 66 F2 82 01 00 CE 20 78 81 A8 00 05 10 84 FF FF FF FF 01");
}

TEST(TypWrite, ProcedureFrameParts) {
  struct Case {
    uint32_t frame;  // the class-95 value: upper half shifted with sign, lower 16 bits
    const char* attr_type_mask;
  };
  // Bit 31 of the frame value becomes the frame type, and bit 30 is copied into bit 31 of the
  // mask. So 0x40001234 gives type 00 and mask C0001234, while 0x80001234 gives type 01 and mask
  // 1234. Attribute 40 appears when the lower 16 bits are zero.
  const Case cases[] = {
      {0x00000000, "40 00 00"},
      {0x80001234, "00 01 82 12 34"},
      {0x40001234, "00 00 84 C0 00 12 34"},
      {0xFFFFFFFF, "00 01 84 FF FF FF FF"},
      {0x7FFF0000, "40 00 84 FF FF 00 00"},
  };
  for (const Case& c : cases) {
    Unit u("", 2);  // compiler kind 2: the parameters follow from the grammar
    // For kind '(' the desc word is the result type, not a number being defined. 0xFFFF is
    // unmapped, so the record ends in 00, and no parameter count follows here.
    typ_derived(u.r().dbg.typ, u.r().tgt, rec(37, 0xFFFF, 0), '(');
    int32_t f = static_cast<int32_t>(c.frame);
    typ_write(typ_out(u.r()), rec(37, 0xFFFF, 0), RecName(), '(', 0, 0, f >> 16, f & 0xFFFF);
    EXPECT_EQ(u.d.out(), std::string("F0 20 00 F2 82 01 00 CE 20 78 ") + c.attr_type_mask + " 00") << c.frame;
  }
}

TEST(TypWrite, SingleRecordProcedureType) {
  Unit u;
  typ_map(u.t(), 7, 16);
  // For kind 'x' desc is the number being defined and the value names the result type: 7 maps to
  // 10 hex.
  typ_derived(u.r().dbg.typ, u.r().tgt, rec(55, 1, 7), 'x');
  typ_write(typ_out(u.r()), rec(55, 1, 7), RecName(), 'x');
  EXPECT_EQ(u.d.out(), "F0 20 00 F2 82 01 00 CE 20 78 40 00 00 10 84 FF FF FF FF 00");
}

TEST(TypWrite, EnumeratorsByCompilerKind) {
  for (int compiler : {1, 2}) {
    Unit u("sym class=33 value=5 name=red", compiler);
    // The record kind changes together with the compiler kind. With 'E' only the name is appended;
    // with 'N' the value 05 follows it.
    const char kind = compiler == 2 ? 'E' : 'N';
    typ_derived(u.r().dbg.typ, u.r().tgt, rec(14, 1, 0), kind);
    typ_write(typ_out(u.r()), rec(14, 1, 0), RecName(), kind);
    size_t at = u.d.pos();
    typ_write_enumerator(typ_out(u.r()), u.d.sym(0), u.d.name(0));
    EXPECT_EQ(u.d.out_from(at), compiler == 2 ? "03 72 65 64" : "03 72 65 64 05");
  }
}

TEST(TypWrite, BoundsRangesAndParameters) {
  Unit u(base_line(3, 16, "signed short int"), 2);
  typ_base(u.r().dbg.typ, u.r().tgt, u.d.sym(0), u.d.name(0));
  const aout::SymRec range = rec(47, 1, 3), low = rec(30, 0, 0xFFFFFFFB), high = rec(49, 0, 10);
  const aout::SymRec proc = rec(55, 2, 3);
  typ_derived(u.r().dbg.typ, u.r().tgt, range, 'R');
  typ_derived(u.r().dbg.typ, u.r().tgt, proc, 'x');
  typ_write(typ_out(u.r()), range, RecName(), 'R');
  typ_write_bound(typ_out(u.r()), &low);
  typ_write_bound(typ_out(u.r()), &high);
  // The low bound -5 makes the range signed (01), and the size 02 comes from the 16-bit type
  // behind number 3.
  typ_write_range(typ_out(u.r()), range, 'R', low);  // signed, 16 bits = 2 MAUs
  EXPECT_EQ(u.d.out(), "F0 20 00 F2 82 01 00 CE 20 52 84 FF FF FF FB 0A 01 02");

  size_t at = u.d.pos();
  typ_write_range(typ_out(u.r()), range, 'R', high);             // low bound not negative: bit 8, size 1
  // Although the low bound is negative, the special case for number 3 does not apply. Bit 8 of
  // 0x103 gives the sign flag 01, and the size is 1.
  typ_write_range(typ_out(u.r()), rec(47, 1, 0x103), 'R', low);  // referenced number 0x103 is not 3
  typ_write_range(typ_out(u.r()), range, 'Z', low);              // other kinds: nothing
  // A missing bound is written as -1, the four FF bytes at the end of the expected output.
  typ_write_bound(typ_out(u.r()), nullptr);
  EXPECT_EQ(u.d.out_from(at), "00 01 01 01 84 FF FF FF FF");

  typ_write(typ_out(u.r()), proc, RecName(), 'x');
  at = u.d.pos();
  // A nonzero first argument is written as the parameter count ahead of the type, giving 02 04.
  // The next parameters pass 0 and add only their type; an unmapped number adds 00.
  typ_write_param(typ_out(u.r()), 2, 3);
  typ_write_param(typ_out(u.r()), 0, 3);
  typ_write_param(typ_out(u.r()), 0, 0xFFFFFFFF);
  EXPECT_EQ(u.d.out_from(at), "02 04 04 00");
}

// Appended fields extend only a TY record of a kind that takes them; before
// any TY record or after one of another kind they are a fatal error and
// nothing is written. A type-defining record that writes nothing (a built-in
// type) leaves the TY record written last open.
TEST(TypWrite, FieldsWithoutTheirTypeAreFatal) {
  Unit u(base_line(3, 16, "int"), 0);
  const aout::SymRec any = rec(33, 1, 5);
  // Each append is wrapped in a function so that the same five calls can be repeated in different
  // states of the open TY record.
  const std::pair<const char*, std::function<void()>> appends[] = {
      {"enumerator", [&] { typ_write_enumerator(typ_out(u.r()), any, RecName()); }}, {"bound", [&] { typ_write_bound(typ_out(u.r()), nullptr); }},
      {"range", [&] { typ_write_range(typ_out(u.r()), any, 'R', any); }}, {"member", [&] { typ_write_member(typ_out(u.r()), any, RecName()); }},
      {"parameter", [&] { typ_write_param(typ_out(u.r()), 1, 3); }},
  };
  const std::string text = "Fatal error: symbol #0: type fields without their type definition\n";
  for (const auto& [what, append] : appends) EXPECT_EQ(fatal_text(append), text) << what << " before any TY record";

  typ_derived(u.r().dbg.typ, u.r().tgt, rec(13, 1, 0), 'T');
  typ_write(typ_out(u.r()), rec(13, 1, 0), RecName(), 'T');
  for (const auto& [what, append] : appends) EXPECT_EQ(fatal_text(append), text) << what << " after a typedef";

  typ_base(u.r().dbg.typ, u.r().tgt, u.d.sym(0), u.d.name(0));  // built in: no TY record
  typ_write(typ_out(u.r()), u.d.sym(0), u.d.name(0), ' ');
  for (const auto& [what, append] : appends) EXPECT_EQ(fatal_text(append), text) << what << " after a built-in type";
  // Only the typedef's own bytes are there, so none of the failed appends wrote anything before
  // stopping.
  EXPECT_EQ(u.d.out(), "F0 20 00 F2 82 01 00 CE 20 54 00");

  typ_derived(u.r().dbg.typ, u.r().tgt, rec(14, 2, 0), 'N');
  typ_write(typ_out(u.r()), rec(14, 2, 0), RecName(), 'N');
  typ_write(typ_out(u.r()), u.d.sym(0), u.d.name(0), ' ');  // the built-in type again
  const size_t at = u.d.pos();
  typ_write_enumerator(typ_out(u.r()), any, RecName());
  EXPECT_EQ(u.d.out_from(at), "00 05") << "enumerator after an enumeration and a built-in type";
}

TEST(TypWrite, UnmappedRecordsWriteNothing) {
  Unit u;
  typ_write(typ_out(u.r()), rec(13, 0xFFFF, 0), RecName(), 'T');
  // Bit 19 is cleared to keep this on the path of a plain pointer. Number 7 was never given an
  // index in pass 0, so neither counter moves from its start, 31 and 255.
  typ_write(typ_out(u.r()), rec(38, 7, 0xFFFFFFFF & ~(1u << 19)), RecName(), 'P');
  EXPECT_EQ(u.d.out(), "");
  EXPECT_EQ(u.r().w.name_count, 31u);
  EXPECT_EQ(u.t().ty_count, 255);
}

TEST(TypWrite, OutOfOrderIsFatal) {
  Unit u;
  typ_derived(u.r().dbg.typ, u.r().tgt, rec(13, 1, 0), 'T');
  // The two typedefs hold indices 256 and 257. Writing the second first presents 257 where 256 is
  // due.
  typ_derived(u.r().dbg.typ, u.r().tgt, rec(13, 2, 0), 'T');
  try {
    typ_write(typ_out(u.r()), rec(13, 2, 0), RecName(), 'T');
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.text(), "Fatal error: type numbers out of sync !\n");
  }
  // The order is checked before the NN record is written, so a failure leaves no half-written type
  // behind.
  EXPECT_EQ(u.d.out(), "");
}

// Every operation with every kind, at the extremes of the desc word and the
// value: pass 0 then pass 1 in the same order must meet every index, and no
// table is read or written out of bounds (run under the sanitizers).
TEST(TypWrite, FieldExtremesStayInSync) {
  const uint16_t descs[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF};
  const uint32_t values[] = {0, 1, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x000FFFFF, 0xFFF7FFFF};
  const char kinds[] = {'T', 's', 'f', 'E', 'N', 'x', '(', 'P', 'g', 'Z', 'A', 'R'};
  for (int compiler : {0, 2}) {
    Unit u("", compiler);
    std::vector<std::pair<aout::SymRec, char>> order;
    uint16_t next = 0;
    for (uint16_t desc : descs)
      for (uint32_t value : values)
        for (char kind : kinds) {
          // Distinct desc words keep each record's mapping its own.
          aout::SymRec s = rec(13, kind == '(' ? desc : next++, value);
          typ_derived(u.r().dbg.typ, u.r().tgt, s, kind);
          order.emplace_back(s, kind);
        }
    typ_compound(u.r().dbg.typ, rec(40, next, 0), rec(18, 0, 0x80000000), 'U');
    // Each record gets the fields that its TY record takes.
    for (auto& [s, kind] : order) {
      typ_write(typ_out(u.r()), s, RecName(), kind, 0x7FFFFFFF, 0xFFFF, INT32_MIN, INT32_MAX);
      const char open = u.t().open;
      // Needed before the strchr calls: searching for a zero character finds the string's
      // terminator, so every test below would succeed with no record open.
      if (open == 0) continue;
      if (std::strchr("ZAR", open)) typ_write_bound(typ_out(u.r()), &s);
      if (open == 'R') typ_write_range(typ_out(u.r()), s, 'R', s);
      if (std::strchr("EN", open)) typ_write_enumerator(typ_out(u.r()), s, RecName());
      if (open == 'x') typ_write_param(typ_out(u.r()), INT32_MAX, s.desc);
    }
    typ_write_compound(typ_out(u.r()), rec(40, next, 0), RecName(), nod_new(u.r().dbg.lex, DbgRun::with_name(rec(23, 0xFFFF, 0xFFFFFFFF)), nullptr), 'U');
    // ieee_count is the last index given out in pass 0 and ty_count the last one met in pass 1.
    // Equality means that no type was skipped or written twice.
    EXPECT_EQ(u.t().ty_count, u.t().ieee_count) << compiler;
  }
}

}  // namespace
