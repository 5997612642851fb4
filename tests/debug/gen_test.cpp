// Variables and their attributes: the record groups of every attribute,
// frame keys of parameters, register variables, based variables, assembler
// symbols, MAU conversion and the fatal attribute; line numbers, stack
// adjustments and lifetime record groups.
#include "debug/gen.h"

#include <gtest/gtest.h>

#include <climits>

#include "debug/blk.h"
#include "debug/typ.h"
#include "ieee/sec.h"
#include "support/fatal.h"
#include "absform_shared/reg.h"
#include "tests/debug/dbg_fixture.h"

namespace {

// A run whose compiler type 7 is IEEE type 0x101 and whose section 2 is code.
struct GenRun : DbgRun {
  // Compiler type 7 is the one mapping these tests add, so their typed records use desc=7 and the
  // expected bytes show it as 82 01 01, the two-byte form of 0x101.
  explicit GenRun(std::string_view records) : DbgRun(records) {
    typ_init(run.dbg.typ);
    typ_map(run.dbg.typ, 7, 0x101);
    sec_new(run.w.sec, 2, 1, 0x1000);
  }
  // Returns just the bytes that this call adds, by noting the output position first. The run
  // itself carries on, so successive calls take name indices 0x20, 0x21 and so on. `aux` passes
  // the prefix record, class 94 or 90, that a based variable needs.
  std::string var(std::string_view name, int attribute, const aout::SymRec* aux = nullptr) {
    size_t at = pos();
    gen_var(run.w, run.dbg.typ, run.dbg.regs, run.strict, named(name), RecName(keep(name)), attribute, aux);
    return out_from(at);
  }
};

}  // namespace

// How to read the bytes, with g as the example: F0 20 01 67 gives name index 0x20 a one-character
// name, F1 CE 20 82 01 01 08 gives it type 0x101 and attribute 8, and E2 CE 20 82 12 34 gives it
// the value 0x1234. Small numbers take one byte; 82 introduces two bytes and 84 four.
TEST(GenVar, AddressedObjectsByAttribute) {
  GenRun d(
      "sym class=22 desc=7 value=0x1234 name=g\n"
      "sym class=24 desc=7 value=0x2000 name=s\n"
      "sym class=58 desc=7 value=0x55 name=x\n"
      "sym class=12 desc=7 value=-3 name=k\n");
  EXPECT_EQ(d.var("g", kAttrGlobal), "F0 20 01 67 F1 CE 20 82 01 01 08 E2 CE 20 82 12 34");
  EXPECT_EQ(d.var("s", kAttrStatic), "F0 21 01 73 F1 CE 21 82 01 01 03 E2 CE 21 82 20 00");
  // Both external attributes end after the F1 record: no E2 record follows, so the symbol's value
  // 0x55 appears nowhere.
  EXPECT_EQ(d.var("x", kAttrExtFunc), "F0 22 01 78 F1 CE 22 82 01 01 04");
  EXPECT_EQ(d.var("x", kAttrExtVar), "F0 23 01 78 F1 CE 23 82 01 01 05");
  EXPECT_EQ(d.var("k", kAttrConstant), "F0 24 01 6B F1 CE 24 82 01 01 10 03 E2 CE 24 84 FF FF FF FD");
  EXPECT_EQ(d.run.w.name_count, 0x24u);
}

// Desc 7 would map to 0x101, yet the type written is 0F.
TEST(GenVar, LabelsGetTheInstructionAddressTypeWhateverTheirDesc) {
  GenRun d("sym class=27 desc=7 value=0x1010 name=L1");
  EXPECT_EQ(d.var("L1", kAttrStatic), "F0 20 02 4C 31 F1 CE 20 0F 03 E2 CE 20 82 10 10");
}

// The low half of 0x1234FFFE is 0xFFFE: read as signed it is -2 and goes out in four bytes, while
// strict mode keeps 65534, which fits in two.
TEST(GenVar, ParameterKeyIsTheLowSixteenBitsSignedUnlessStrict) {
  GenRun d("sym class=34 desc=7 value=0x1234FFFE name=p");
  EXPECT_EQ(d.var("p", kAttrAuto), "F0 20 01 70 F1 CE 20 82 01 01 01 84 FF FF FF FE");
  d.run.strict = 1;
  EXPECT_EQ(d.var("p", kAttrAuto), "F0 21 01 70 F1 CE 21 82 01 01 01 82 FF FE");
}

TEST(GenVar, AutomaticKeyIsTheWholeValue) {
  GenRun d("sym class=6 desc=7 value=0x12340004 name=a");
  EXPECT_EQ(d.var("a", kAttrAuto), "F0 20 01 61 F1 CE 20 82 01 01 01 84 12 34 00 04");
}

// The register map is searched by frame key, and a hit changes attribute 1 with an offset into
// attribute 0A with a register number. The last number is 02 for the automatic and 01 for the
// parameter; strict mode leaves it out.
TEST(GenVar, LocalsInTheRegisterMapBecomeRegisterVariables) {
  GenRun d(
      "sym class=6 desc=7 value=-6 name=a\n"
      "sym class=34 desc=7 value=0x7FFFE name=p\n");
  reg_addmap(d.run.dbg.regs, -6, 4);
  reg_addmap(d.run.dbg.regs, -2, 9);  // the parameter's key, not its whole value
  EXPECT_EQ(d.var("a", kAttrAuto), "F0 20 01 61 F1 CE 20 82 01 01 0A 04 02");
  EXPECT_EQ(d.var("p", kAttrAuto), "F0 21 01 70 F1 CE 21 82 01 01 0A 09 01");
  d.run.strict = 1;
  EXPECT_EQ(d.var("a", kAttrAuto), "F0 22 01 61 F1 CE 22 82 01 01 0A 04");
  // Strict: the parameter's key is 65534, which the map does not hold.
  EXPECT_EQ(d.var("p", kAttrAuto), "F0 23 01 70 F1 CE 23 82 01 01 01 82 FF FE");
}

// Offset 0 is an ordinary key: without a map entry it is written as a frame offset, and with one
// it is found like any other.
TEST(GenVar, FrameOffsetZeroInARegister) {
  GenRun d("sym class=6 desc=7 value=0 name=z");
  EXPECT_EQ(d.var("z", kAttrAuto), "F0 20 01 7A F1 CE 20 82 01 01 01 00");
  reg_addmap(d.run.dbg.regs, 0, 2);
  EXPECT_EQ(d.var("z", kAttrAuto), "F0 21 01 7A F1 CE 21 82 01 01 0A 02 02");
}

// After 0C, classes 22 and 89 differ in the third number, 01 against 00, and take the fourth,
// 0x40, from the class-94 prefix. Class 91 works the other way round: its own value 0x66 is the
// offset, and the E2 address 0x300 comes from the class-90 prefix, whose desc supplies the final
// 05.
TEST(GenVar, BasedVariables) {
  GenRun d(
      "sym class=94 desc=0 value=0x40 name=\n"
      "sym class=22 desc=7 value=0x10 name=b22\n"
      "sym class=89 desc=7 value=0x12 name=b89\n"
      "sym class=90 desc=5 value=0x300 name=\n"
      "sym class=91 desc=7 value=0x66 name=b91\n"
      "sym class=90 desc=0 value=0x302 name=\n");
  aout::SymRec c94 = d.sym(0), c90 = d.sym(3), c90_nob = d.sym(5);
  EXPECT_EQ(d.var("b22", kAttrBased, &c94), "F0 20 03 62 32 32 F1 CE 20 82 01 01 0C 00 00 01 40 E2 CE 20 10");
  EXPECT_EQ(d.var("b89", kAttrBased, &c94), "F0 21 03 62 38 39 F1 CE 21 82 01 01 0C 00 00 00 40 E2 CE 21 12");
  EXPECT_EQ(d.var("b91", kAttrBased, &c90), "F0 22 03 62 39 31 F1 CE 22 82 01 01 0C 00 03 00 66 05 E2 CE 22 82 03 00");
  // Desc word 0 in the prefix record: no b number.
  EXPECT_EQ(d.var("b91", kAttrBased, &c90_nob), "F0 23 03 62 39 31 F1 CE 23 82 01 01 0C 00 03 00 66 E2 CE 23 82 03 02");
}

// Only the symbol in the code section gets type 0F and the trailing 01. The other two get type 0,
// whether they lie in another section or in none.
TEST(GenVar, AssemblerSymbolsInCodeAndElsewhere) {
  GenRun d(
      "sym class=0 value=0x1008 section=code name=lab\n"
      "sym class=0 value=0x2004 section=3 name=dat\n"
      "sym class=0 value=0x0042 name=abs\n");
  sec_new(d.run.w.sec, 3, 2, 0x2000);
  sec_entry(d.run.w.sec, 3)->type = 2;
  EXPECT_EQ(d.var("lab", kAttrAssembler), "F0 20 03 6C 61 62 F1 CE 20 0F 13 01 E2 CE 20 82 10 08");
  EXPECT_EQ(d.var("dat", kAttrAssembler), "F0 21 03 64 61 74 F1 CE 21 00 13 E2 CE 21 82 20 04");
  EXPECT_EQ(d.var("abs", kAttrAssembler), "F0 22 03 61 62 73 F1 CE 22 00 13 E2 CE 22 42");
}

TEST(GenVar, AddressesAndOffsetsAreConvertedToMausButRegistersAndGAreNot) {
  GenRun d(
      "sym class=22 desc=7 value=0x1234 name=g\n"
      "sym class=6 desc=7 value=-6 name=a\n"
      "sym class=94 desc=0 value=0x40 name=\n"
      "sym class=89 desc=7 value=0x12 name=b\n");
  // With two bytes per MAU, 0x1234 becomes 0x91A, -6 becomes -3 and 0x12 becomes 9, but the 0x40
  // from the class-94 record stays as it is.
  d.run.tgt.bytes_per_mau = 2;
  aout::SymRec c94 = d.sym(2);
  EXPECT_EQ(d.var("g", kAttrGlobal), "F0 20 01 67 F1 CE 20 82 01 01 08 E2 CE 20 82 09 1A");
  EXPECT_EQ(d.var("a", kAttrAuto), "F0 21 01 61 F1 CE 21 82 01 01 01 84 FF FF FF FD");
  EXPECT_EQ(d.var("b", kAttrBased, &c94), "F0 22 01 62 F1 CE 22 82 01 01 0C 00 00 00 40 E2 CE 22 09");
  // The map key is still the byte offset -6, so the lookup must come before the conversion to -3.
  reg_addmap(d.run.dbg.regs, -6, 6);
  EXPECT_EQ(d.var("a", kAttrAuto), "F0 23 01 61 F1 CE 23 82 01 01 0A 06 02");
}

// The attribute is checked only after the name and the start of the F1 record have gone out, so
// those bytes remain in the output when the error is thrown.
TEST(GenVar, UnknownAttributeIsFatalAfterTheRecordHead) {
  GenRun d("sym class=22 desc=7 value=0x10 name=v");
  try {
    d.var("v", 2);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.text(), "Fatal error: wrong atrribute in gen_var()\n");
  }
  EXPECT_EQ(d.out(), "F0 20 01 76 F1 CE 20 82 01 01 02");
}

// Line records of one source block share one name index; a nested source
// block takes its own, and after its BE the outer block takes a new one.
TEST(GenLine, SourceBlocksShareANameIndexUntilAPlainEnd) {
  DbgRun d(
      "sym class=80 name=a.c\n"
      "sym class=29 name=b.c");
  blk_source(d.run.dbg.blk, d.run.w, d.name(0));
  gen_line(d.run.dbg.blk, d.run.w, 10, 0x1000);
  gen_line(d.run.dbg.blk, d.run.w, 11, 0x1002);
  blk_source(d.run.dbg.blk, d.run.w, d.name(1));
  gen_line(d.run.dbg.blk, d.run.w, 1, 0x2000);
  blk_end(d.run.dbg.blk, d.run.w);
  gen_line(d.run.dbg.blk, d.run.w, 12, 0x1004);
  blk_end(d.run.dbg.blk, d.run.w);
  // The four bytes after 84 in each F8 record hold the block's size, counted from its F8 through
  // its F9 with nested blocks included: 0x1C is 28 bytes for b.c, and 0x55 is 85 for a.c, those 28
  // among them.
  EXPECT_EQ(d.out(),
            "F8 05 84 00 00 00 55 03 61 2E 63 "
            "F0 20 00 F1 CE 20 00 07 0A 01 E2 CE 20 82 10 00 "
            "F1 CE 20 00 07 0B 01 E2 CE 20 82 10 02 "
            "F8 05 84 00 00 00 1C 03 62 2E 63 "
            "F0 21 00 F1 CE 21 00 07 01 01 E2 CE 21 82 20 00 "
            "F9 "
            "F0 22 00 F1 CE 22 00 07 0C 01 E2 CE 22 82 10 04 "
            "F9");
}

// The limit works upwards only: 40000 becomes 32767, while -1 passes through in four bytes.
TEST(GenLine, LineNumbersAreLimitedTo32767) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "00"},           {32766, "82 7F FE"},     {32767, "82 7F FF"},    {40000, "82 7F FF"},
      {65535, "82 7F FF"}, {INT32_MAX, "82 7F FF"}, {-1, "84 FF FF FF FF"},
  };
  for (auto [line, want] : cases) {
    DbgRun d;
    // A nonzero `line_name` is reused, so no F0 record comes first and the output starts with F1
    // CE 28, 0x28 being 40.
    d.run.dbg.blk.line_name = 40;
    gen_line(d.run.dbg.blk, d.run.w, line, 0xFFFFFFFF);
    EXPECT_EQ(d.out(), std::string("F1 CE 28 00 07 ") + want + " 01 E2 CE 28 84 FF FF FF FF") << line;
  }
}

// The address is written before the amount, the reverse of the argument order. 0xFFFF stays a
// two-byte 65535 and is not taken as -1.
TEST(GenStackadj, WritesAmountUnconverted) {
  DbgRun d;
  gen_stackadj(d.run.dbg.blk, d.run.w, d.run.strict, 0xFFFF, 0x1000);
  EXPECT_EQ(d.out(), "F0 20 00 F1 CE 20 00 40 33 02 E2 CE 20 82 10 00 E2 CE 20 82 FF FF");
}

TEST(GenStackadj, OptionC2LeavesNoTrace) {
  DbgRun d;
  d.run.strict = 2;
  gen_stackadj(d.run.dbg.blk, d.run.w, d.run.strict, 4, 0x1000);
  EXPECT_EQ(d.out(), "");
  // Still zero, so no name index was used up and the next line record opens index 0x20 itself.
  EXPECT_EQ(d.run.dbg.blk.line_name, 0u);
  gen_line(d.run.dbg.blk, d.run.w, 1, 0);
  EXPECT_EQ(d.out(), "F0 20 00 F1 CE 20 00 07 01 01 E2 CE 20 00");
}

// The caller supplies the name index, 50 or 0x32, and every group repeats its empty F0 record,
// even for the same index twice running. The 03 announces the three E2 values: the address and the
// last two arguments.
TEST(GenLifetime, OneRecordGroup) {
  DbgRun d;
  gen_lifetime(d.run.w, 50, 0x200, 2, 6);
  EXPECT_EQ(d.out(), "F0 32 00 F1 CE 32 00 3F 46 03 E2 CE 32 82 02 00 E2 CE 32 02 E2 CE 32 06");
  size_t at = d.pos();
  gen_lifetime(d.run.w, 50, 0x80000000u, 9, -4);  // values go out unconverted, negative ones in 4 bytes
  EXPECT_EQ(d.out_from(at),
            "F0 32 00 F1 CE 32 00 3F 46 03 E2 CE 32 84 80 00 00 00 E2 CE 32 09 E2 CE 32 84 FF FF FF FC");
}
