// Scopes and lifetimes: range entries per location change, the main location
// of a variable, the record groups written at scope close, nested scopes,
// warnings, and the release of every frame, record and range entry.
#include "debug/scp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "debug/gen.h"
#include "debug/typ.h"
#include "support/fatal.h"
#include "tests/debug/dbg_fixture.h"
#include "tests/support/hexstr.h"

namespace {

using Entry = std::tuple<uint32_t, int32_t, int32_t>;  // address, attribute, value

// A range entry holds this code as its value when the variable is in a register; in the written
// records it shows up as 82 10 08.
constexpr int32_t kR4 = 0x1008;  // register code of R4
constexpr int32_t kR5 = 0x100A;

// A run with scope tracking on, compiler type 7 = IEEE type 0x101.
struct ScpRun : DbgRun {
  // The order matters: scp_init leaves tracking off until scp_enable, and typ_init empties the
  // type map, so typ_map has to come after it.
  explicit ScpRun(std::string_view records = "") : DbgRun(records) {
    scp_init(run.dbg.scp);
    typ_init(run.dbg.typ);
    typ_map(run.dbg.typ, 7, 0x101);
    scp_enable(run.dbg.scp);
  }
  ScpState& scp() { return run.dbg.scp; }
  // Feeds records first..last (inclusive) to lft_bind or lft_range by class.
  void feed(size_t first, size_t last) {
    for (size_t i = first; i <= last; ++i) {
      aout::SymRec s = sym(i);
      // Classes 98 and 99 introduce a variable and carry its key in value. The other classes refer
      // back to that key through desc, so a binding must be fed before its ranges.
      if (s.cls() == 98 || s.cls() == 99)
        lft_bind(run.dbg.scp, run.dbg.typ, run.msg, s, name(i));
      else
        lft_range(run.dbg.scp, run.msg, s, name(i));
    }
  }
  // Walks the list from its head, so the newest entry comes first. An unknown key fails the
  // expectation and gives an empty vector instead of following a null pointer.
  std::vector<Entry> entries(int32_t key) {
    std::vector<Entry> v;
    LftRec* rec = lft_find(scp(), key);
    EXPECT_NE(rec, nullptr) << key;
    for (const LftRange* e = rec ? rec->ranges : nullptr; e; e = e->next)
      v.emplace_back(e->address, e->attribute, e->value);
    return v;
  }
  // Nothing of the scope machinery is still handed out.
  void expect_all_released() {
    // Holds only once the last open scope has been closed. A pool keeps its first block even when
    // nothing is in use, so the check is for one block with nothing allocated, not for no blocks.
    EXPECT_EQ(scp().current, nullptr);
    for (Pool* p : {scp().frames, scp().records, scp().ranges}) {
      ASSERT_NE(p, nullptr);
      ASSERT_NE(p->blocks, nullptr);
      EXPECT_EQ(p->blocks->next, nullptr);  // growth blocks went back
      EXPECT_EQ(p->blocks->allocated, 0);
    }
    EXPECT_EQ(scp().lookup->count, 0u);
  }
};

// The record group of one range entry, as gen_lifetime writes it for name index 0x20.
std::string group20(const char* address, const char* attribute, const char* value) {
  // The arguments are numbers already in their written form: small values are one byte (09), 0x140
  // is 82 01 40, and -4 is 84 FF FF FF FC.
  return std::string("F0 20 00 F1 CE 20 00 3F 46 03 E2 CE 20 ") + address + " E2 CE 20 " + attribute + " E2 CE 20 " +
         value;
}

}  // namespace

TEST(LftRange, RegisterThenMemoryThenEndWritesEveryEntryNewestFirst) {
  ScpRun d(
      "sym class=98 desc=7 value=1 name=v\n"
      "sym class=100 desc=1 value=0x100 name=R4\n"
      "sym class=101 desc=1 value=0x120 name=-4\n"
      "sym class=102 desc=1 value=0x140\n");
  scp_open(d.run.dbg.scp);
  d.feed(0, 3);
  // An end entry has the attribute of its start plus 8, so memory is 1 and 9, register 2 and 10.
  // The move at 0x120 adds two entries, first the end of R4 and then the start of memory; the end
  // record at 0x140 adds the 9.
  EXPECT_EQ(d.entries(1), (std::vector<Entry>{{0x140, 9, -4}, {0x120, 1, -4}, {0x120, 10, kR4}, {0x100, 2, kR4}}));
  EXPECT_EQ(lft_find(d.scp(), 1)->state, kLftNowhere);
  // Remembers the output position so that the comparison covers just the bytes written by the
  // scope close.
  size_t at = d.pos();
  // Closing writes the variable's main record first and then one group per range entry, in list
  // order.
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  // No location at the end: the main location is the one of the lowest address, R4.
  EXPECT_EQ(d.out_from(at), "F0 20 01 76 F1 CE 20 82 01 01 0A 82 10 08 02 " +
                                group20("82 01 40", "09", "84 FF FF FF FC") + " " +
                                group20("82 01 20", "01", "84 FF FF FF FC") + " " +
                                group20("82 01 20", "0A", "82 10 08") + " " + group20("82 01 00", "02", "82 10 08"));
  EXPECT_EQ(d.msg.str(), "");
  d.expect_all_released();
}

TEST(GenLocal, VariableThatMovedWithoutEndRecordKeepsItsFirstLocationKind) {
  // Register first, then memory with no end record between: the main location
  // is R4 as a register, not R4's code taken as a frame offset.
  ScpRun d(
      "sym class=98 desc=7 value=2 name=w\n"
      "sym class=100 desc=2 value=0x100 name=R4\n"
      "sym class=101 desc=2 value=0x120 name=-4\n"
      "sym class=99 desc=7 value=3 name=p\n"
      "sym class=101 desc=3 value=0x100 name=-1c\n"
      "sym class=100 desc=3 value=0x110 name=R5\n");
  scp_open(d.run.dbg.scp);
  d.feed(0, 5);
  EXPECT_EQ(d.entries(2), (std::vector<Entry>{{0x120, 1, -4}, {0x120, 10, kR4}, {0x100, 2, kR4}}));
  // The name -1c is a hex offset, so p starts at -28. Its move to R5 closes that range with
  // attribute 9 at 0x110, the address where the register range starts.
  EXPECT_EQ(d.entries(3), (std::vector<Entry>{{0x110, 2, kR5}, {0x110, 9, -28}, {0x100, 1, -28}}));
  size_t at = d.pos();
  // By now w is in memory and p in a register, the reverse of how they began. The main records
  // must pair the first kind with the first value, or w would be written with 0x1008 as an offset.
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  std::string out = d.out_from(at);
  EXPECT_EQ(out.substr(0, 35), "F0 20 01 77 F1 CE 20 82 01 01 0A 82");  // w: register variable
  // The F0 20 00 at the end starts the first range group, which pins down that the main record
  // stops right after the class number 02.
  EXPECT_TRUE(contains_hex(unhex(out), "F0 20 01 77 F1 CE 20 82 01 01 0A 82 10 08 02 F0 20 00"));
  // p (a parameter) began in memory at -0x1c and ends in R5: memory -28 it is.
  EXPECT_TRUE(contains_hex(unhex(out), "F0 21 01 70 F1 CE 21 82 01 01 01 84 FF FF FF E4 F0 21 00"));
  d.expect_all_released();
}

TEST(GenLocal, StrictDropsTheBindingClassNumber) {
  const struct {
    uint32_t strict;
    const char* binding;
    const char* want;
  } cases[] = {
      {0, "98", "F0 20 01 61 F1 CE 20 82 01 01 0A 82 10 08 02 F0 20 00"},
      {0, "99", "F0 20 01 61 F1 CE 20 82 01 01 0A 82 10 08 01 F0 20 00"},
      {1, "98", "F0 20 01 61 F1 CE 20 82 01 01 0A 82 10 08 F0 20 00"},
      {1, "99", "F0 20 01 61 F1 CE 20 82 01 01 0A 82 10 08 F0 20 00"},
  };
  for (const auto& c : cases) {
    ScpRun d(std::string("sym class=") + c.binding +
             " desc=7 value=4 name=a\nsym class=100 desc=4 value=0x10 name=R4\n");
    // The flag is handed to scp_close, so setting it before the close is early enough. With 1, the
    // last number of a register variable's record (02 for class 98, 01 for class 99) is left out.
    d.run.strict = c.strict;
    scp_open(d.run.dbg.scp);
    d.feed(0, 1);
    size_t at = d.pos();
    scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
    // Compares a prefix as long as the wanted text, because the rest of the range group follows
    // it.
    EXPECT_EQ(d.out_from(at).substr(0, std::string(c.want).size()), c.want) << c.strict << " " << c.binding;
  }
}

TEST(GenLocal, NowhereTakesTheLocationOfTheLowestAddress) {
  ScpRun d;
  LftRec rec{};
  char name[] = "v";
  rec.name = name;
  rec.name_length = 1;
  rec.type = 0x101;
  rec.cls = 98;
  // With both the current state and the first kind set to nowhere, gen_local has no location of
  // its own to use and must search the range entries.
  rec.state = rec.first_kind = kLftNowhere;
  lft_addrange(d.scp(), rec, 0x80, kLftMemory, -4);
  // The entry at 0x80 has the lower address, so memory at -4 wins over this register at 0x100.
  lft_addrange(d.scp(), rec, 0x100, kLftRegister, 4);
  gen_local(d.run.w, d.run.strict, rec);
  EXPECT_EQ(d.out(), "F0 20 01 76 F1 CE 20 82 01 01 01 84 FF FF FF FC");
  // gen_local stores the location it chose and the new name index back into the record, so a
  // record that is used again needs its state reset.
  EXPECT_EQ(rec.state, kLftMemory);
  EXPECT_EQ(rec.start, -4);
  EXPECT_EQ(rec.name_index, 0x20);

  // Among equal addresses the oldest entry wins; addresses compare unsigned.
  LftRec tie = rec;
  // The copy still points at rec's entries; without this line the new ones would be linked in
  // front of them and the old ones would take part in the search.
  tie.ranges = nullptr;
  tie.state = kLftNowhere;
  // Read as a signed number this address would be the lowest and memory at 8 would win; as
  // unsigned it lies far above 0x40.
  lft_addrange(d.scp(), tie, 0x80000000u, kLftMemory, 8);
  // Three entries share address 0x40. This one was added first, so it beats the later memory
  // start, and the end entry between them is passed over.
  lft_addrange(d.scp(), tie, 0x40, kLftRegister, kR5);
  lft_addrange(d.scp(), tie, 0x40, kLftMemory + kLftEnd, 2);  // end entries never count
  lft_addrange(d.scp(), tie, 0x40, kLftMemory, 2);
  gen_local(d.run.w, d.run.strict, tie);
  EXPECT_EQ(tie.state, kLftRegister);
  EXPECT_EQ(tie.start, kR5);

  // Only end entries: memory at offset 0.
  LftRec none = rec;
  none.ranges = nullptr;
  none.state = kLftNowhere;
  lft_addrange(d.scp(), none, 0x40, kLftMemory + kLftEnd, 0);
  size_t at = d.pos();
  gen_local(d.run.w, d.run.strict, none);
  // The name index is 0x22 because the two gen_local calls before this one used 0x20 and 0x21.
  EXPECT_EQ(d.out_from(at), "F0 22 01 76 F1 CE 22 82 01 01 01 00");
}

TEST(LftRange, FirstRecordNowhereAndRepeatedEnds) {
  ScpRun d(
      "sym class=98 desc=7 value=5 name=n\n"
      "sym class=102 desc=5 value=0x100\n"
      "sym class=98 desc=7 value=6 name=m\n"
      "sym class=101 desc=6 value=0x100 name=10\n"
      "sym class=102 desc=6 value=0x120\n"
      "sym class=102 desc=6 value=0x130\n"
      "sym class=101 desc=6 value=0x140 name=-2\n");
  scp_open(d.run.dbg.scp);
  d.feed(0, 1);
  // An end record for a variable that was never placed still leaves an entry: a memory end with
  // value 0.
  EXPECT_EQ(d.entries(5), (std::vector<Entry>{{0x100, 9, 0}}));
  EXPECT_EQ(lft_find(d.scp(), 5)->state, kLftNowhere);
  d.feed(2, 6);
  // The second end, at 0x130, adds nothing because m is already nowhere. For the same reason the
  // start at 0x140 has no end entry before it.
  EXPECT_EQ(d.entries(6), (std::vector<Entry>{{0x140, 1, -2}, {0x120, 9, 16}, {0x100, 1, 16}}));
  size_t at = d.pos();
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  std::string out = unhex(d.out_from(at));
  // n was never anywhere: memory at offset 0.
  EXPECT_TRUE(contains_hex(out, "F0 20 01 6E F1 CE 20 82 01 01 01 00 F0 20 00"));
  // The main location is 0x10, the offset at the lowest address 0x100, and not the later -2.
  EXPECT_TRUE(contains_hex(out, "F0 21 01 6D F1 CE 21 82 01 01 01 10 F0 21 00"));
}

TEST(LftRange, BeganNowhereThenPlacedUsesTheLowestPlacedAddress) {
  ScpRun d(
      "sym class=98 desc=7 value=5 name=n\n"
      "sym class=102 desc=5 value=0x100\n"
      "sym class=100 desc=5 value=0x120 name=R5\n");
  scp_open(d.run.dbg.scp);
  d.feed(0, 2);
  EXPECT_EQ(d.entries(5), (std::vector<Entry>{{0x120, 2, kR5}, {0x100, 9, 0}}));
  size_t at = d.pos();
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  // The entry at 0x100 is lower but is an end entry, so the search settles on 0x120 and writes R5
  // as 82 10 0A.
  EXPECT_EQ(d.out_from(at).substr(0, 47), "F0 20 01 6E F1 CE 20 82 01 01 0A 82 10 0A 02 F0");
}

TEST(ScpClose, BindingWithoutRangesWritesNothing) {
  ScpRun d("sym class=98 desc=7 value=1 name=v\n");
  scp_open(d.run.dbg.scp);
  d.feed(0, 0);
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  EXPECT_EQ(d.out(), "");
  // The count stays at its starting value of 31, so a variable without ranges does not use up a
  // name index; the next name would get 32, which is 0x20.
  EXPECT_EQ(d.run.w.name_count, 31u);
  d.expect_all_released();
}

TEST(ScpClose, NestedBindingsOfOneKeyHideTheOuterUntilTheInnerScopeCloses) {
  ScpRun d(
      "sym class=98 desc=7 value=9 name=outer\n"
      "sym class=98 desc=7 value=9 name=inner\n"
      "sym class=101 desc=9 value=0x100 name=4\n"
      "sym class=101 desc=9 value=0x200 name=8\n");
  scp_open(d.run.dbg.scp);
  d.feed(0, 0);
  scp_open(d.run.dbg.scp);
  d.feed(1, 2);
  EXPECT_STREQ(lft_find(d.scp(), 9)->name, "inner");
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  EXPECT_STREQ(lft_find(d.scp(), 9)->name, "outer");
  // The range record fed while the inner scope was open went to the inner variable, so the outer
  // one has no location yet.
  EXPECT_EQ(lft_find(d.scp(), 9)->state, kLftNone);
  d.feed(3, 3);
  EXPECT_EQ(d.entries(9), (std::vector<Entry>{{0x200, 1, 8}}));
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  std::string out = unhex(d.out());
  // Name indices are given out at scope close, so the inner variable gets 0x20 and the outer one
  // 0x21, although the outer was bound first.
  EXPECT_TRUE(contains_hex(out, "F0 20 05 69 6E 6E 65 72 F1 CE 20 82 01 01 01 04"));
  EXPECT_TRUE(contains_hex(out, "F0 21 05 6F 75 74 65 72 F1 CE 21 82 01 01 01 08"));
  d.expect_all_released();
}

TEST(ScpClose, RecordsOfAFrameAreWrittenInBindingOrder) {
  ScpRun d(
      "sym class=98 desc=7 value=1 name=a\n"
      "sym class=98 desc=7 value=2 name=b\n"
      "sym class=101 desc=2 value=0x10 name=2\n"
      "sym class=101 desc=1 value=0x10 name=4\n");
  scp_open(d.run.dbg.scp);
  // The range for b arrives before the one for a, yet a is written first: the order follows the
  // bindings, not the ranges.
  d.feed(0, 3);
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  std::string out = d.out();
  EXPECT_EQ(out.substr(0, 11), "F0 20 01 61");
  EXPECT_TRUE(contains_hex(unhex(out), "F0 21 01 62 F1 CE 21"));
}

TEST(LftBind, KeyBeyondSixteenBitsIsNeverFound) {
  ScpRun d(
      "sym class=98 desc=7 value=0x10001 name=v\n"
      "sym class=101 desc=1 value=0x10 name=4\n");
  scp_open(d.run.dbg.scp);
  d.feed(0, 1);
  EXPECT_NE(lft_find(d.scp(), 0x10001), nullptr);
  // The key is kept whole. The range record's desc 1 equals its low 16 bits, but the lookup does
  // not match on those alone, so the record warns and the variable ends up with no ranges to
  // write.
  EXPECT_EQ(d.msg.str(), "Warning: missing \"sdc_lia\" or \"sdc_lip\" lifetime record\n");
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  EXPECT_EQ(d.out(), "");
}

TEST(LftBind, KeepsTypeClassAndAnOwnCopyOfTheName) {
  ScpRun d(
      "sym class=99 desc=7 value=-3 name=param\n"
      "sym class=98 desc=8 value=4 name=other\n");
  scp_open(d.run.dbg.scp);
  d.feed(0, 1);
  LftRec* p = lft_find(d.scp(), -3);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "param");  // the reader's name buffer has moved on to "other"
  EXPECT_EQ(p->type, 0x101);
  EXPECT_EQ(p->cls, 99);
  // Until a range record arrives, the start, the current value and the name index are all -1.
  EXPECT_EQ(p->start, -1);
  EXPECT_EQ(p->current, -1);
  EXPECT_EQ(p->name_index, -1);
  EXPECT_EQ(lft_find(d.scp(), 4)->type, 0);  // unmapped compiler type
  EXPECT_EQ(lft_find(d.scp(), 7), nullptr);
}

// Names up to 23 characters are kept in the record, longer ones (up to the
// reader's 127) on the heap:
// both come back whole in the NN record written at scope close.
TEST(LftBind, ShortAndLongNamesAreWrittenWhole) {
  // The lengths 23 and 24 sit on either side of the limit for names kept in the record, and 127 is
  // the longest the reader delivers.
  const std::string names[] = {"a", std::string(23, 'b'), std::string(24, 'c'), std::string(127, 'd')};
  std::string records;
  for (int i = 0; i < 4; ++i)
    records += "sym class=98 desc=7 value=" + std::to_string(i) + " name=" + names[i] + "\n" +
               "sym class=101 desc=" + std::to_string(i) + " value=0x10 name=4\n";
  ScpRun d(records);
  scp_open(d.run.dbg.scp);
  d.feed(0, 7);
  for (int i = 0; i < 4; ++i) {
    const LftRec* r = lft_find(d.scp(), i);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, names[i]);
    EXPECT_EQ(r->name_length, names[i].size());
  }
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  const std::string out = d.out();
  for (int i = 0; i < 4; ++i) {
    char head[16];
    // A length of 127 is 7F, still one byte, so the head is nine characters at the longest and
    // fits the buffer.
    std::snprintf(head, sizeof head, "F0 %02X %02zX ", 0x20 + i, names[i].size());
    EXPECT_NE(out.find(head + hex(names[i]) + " F1 CE"), std::string::npos) << i;
  }
  d.expect_all_released();
}

TEST(LftWarnings, OutsideScopesBadNamesAndStrayEnds) {
  ScpRun d(
      "sym class=98 desc=7 value=1 name=v\n"
      "sym class=100 desc=1 value=0x10 name=R99\n"
      "sym class=101 desc=1 value=0x20 name=\n");
  // With no frame open the binding is dropped with a warning, which is why the same record is fed
  // again after scp_open.
  lft_bind(d.run.dbg.scp, d.run.dbg.typ, d.run.msg, d.sym(0), d.name(0));  // no frame open
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  scp_open(d.run.dbg.scp);
  d.feed(0, 2);
  // Bad names do not drop the range: the unknown register is stored as code -1 and the missing
  // offset as 0, both with a warning.
  EXPECT_EQ(d.entries(1), (std::vector<Entry>{{0x20, 1, 0}, {0x20, 10, -1}, {0x10, 2, -1}}));
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  EXPECT_EQ(d.msg.str(),
            "Warning: lifetime binding (sdc_li[ap]) outside scope block\n"
            "Warning: End of block (sdc_eob) or end of procedure (sdc_eop) outside scope block\n"
            "Warning: invalid register name \"R99\" in lifetime info\n"
            "Warning: missing hex offset in lifetime ?SYMB record\n");
  // The negative code is written as it is.
  EXPECT_TRUE(contains_hex(unhex(d.out()), "F0 20 01 76 F1 CE 20 82 01 01 0A 84 FF FF FF FF 02"));
  d.expect_all_released();
}

TEST(LftBind, NamelessBindingIsFatal) {
  // The record has no name at all. A range record with a missing offset is just warned about, but
  // a binding cannot go on without a variable name.
  ScpRun d("sym class=98 desc=7 value=1\n");
  scp_open(d.run.dbg.scp);
  try {
    lft_bind(d.run.dbg.scp, d.run.dbg.typ, d.run.msg, d.sym(0), d.name(0));
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.text(), "Fatal error: lifetime record sdc_lia or sdc_lip without valid variable name\n");
  }
}

TEST(ScpSwitch, TrackingOffOpensNoFramesAndCloseIsSilent) {
  // Uses DbgRun because the constructor of ScpRun would already switch tracking on.
  DbgRun d("sym class=98 desc=7 value=1 name=v\n");
  scp_init(d.run.dbg.scp);
  scp_open(d.run.dbg.scp);
  EXPECT_EQ(d.run.dbg.scp.current, nullptr);
  lft_bind(d.run.dbg.scp, d.run.dbg.typ, d.run.msg, d.sym(0), d.name(0));
  // While tracking is off, a close without a matching open gives no warning, unlike the same call
  // on an enabled run.
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  EXPECT_EQ(d.msg.str(), "Warning: lifetime binding (sdc_li[ap]) outside scope block\n");
  scp_enable(d.run.dbg.scp);
  scp_open(d.run.dbg.scp);
  EXPECT_NE(d.run.dbg.scp.current, nullptr);
  scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
}

TEST(ScpInit, PoolFailuresAreFatalAndRegisterNamesAreBuilt) {
  DbgRun d;
  scp_init(d.run.dbg.scp);
  ScpState& s = d.run.dbg.scp;
  EXPECT_EQ(reg_codeof(s.names, "R3R4"), 0x4086);
  EXPECT_EQ(s.lookup->bucket_count, 511u);
  // The first block has room for ten frames, so an eleventh open scope makes the pool grow.
  EXPECT_EQ(s.frames->blocks->total, 10 * s.frames->words);
  EXPECT_EQ(s.records->grow, 1000);
  EXPECT_EQ(s.ranges->grow, 1000);
  try {
    pmm_alloc(s.mm, nullptr);  // any pool error
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.text(), "Fatal error: not enough memory available -- sorry!\n");
  }
}

TEST(LftHexoff, Texts) {
  DbgRun d;
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"-1c", -28}, {"10", 16}, {"0x1F", 31},     {"-0X10", -16},          {" 7", 7}, {"12z", 18}, {"zz", 0},
               {"-", 0},     {"0x", 0},  {"FFFFFFFF", -1}, {"-80000000", INT32_MIN}};
  // Parsing stops at the first character that is not a hex digit: 12z gives 0x12, which is 18, and
  // zz gives 0. Eight digits fill 32 bits, so FFFFFFFF comes out as -1.
  for (const auto& c : cases) EXPECT_EQ(lft_hexoff(d.run.msg, c.text), c.value) << c.text;
  EXPECT_EQ(d.msg.str(), "");
  EXPECT_EQ(lft_hexoff(d.run.msg, ""), 0);
  EXPECT_EQ(d.msg.str(), "Warning: missing hex offset in lifetime ?SYMB record\n");
}

TEST(ScpClose, ThousandsOfBindingsGrowThePoolsAndGiveEverythingBack) {
  std::string text;
  for (int i = 1; i <= 1100; ++i) {
    text += "sym class=98 desc=7 value=" + std::to_string(i) + " name=v" + std::to_string(i) + "\n";
    text += "sym class=101 desc=" + std::to_string(i) + " value=0x10 name=2\n";
  }
  ScpRun d(text);
  // The bindings below go into the innermost of these twelve frames, so the other eleven close
  // without writing anything.
  for (int depth = 0; depth < 12; ++depth) scp_open(d.run.dbg.scp);  // a second block of frames
  d.feed(0, 2 * 1100 - 1);
  EXPECT_NE(d.scp().records->blocks->next, nullptr);
  EXPECT_NE(d.scp().ranges->blocks->next, nullptr);
  EXPECT_NE(d.scp().frames->blocks->next, nullptr);
  for (int depth = 0; depth < 12; ++depth) scp_close(d.run.dbg.scp, d.run.w, d.run.strict);
  // One name index was used per variable: 31 at the start plus 1100.
  EXPECT_EQ(d.run.w.name_count, 31u + 1100u);
  d.expect_all_released();
}

TEST(ScpState, OpenFramesAreReleasedWithTheRun) {
  // Sanitizers check that the name copies and pools go with the run.
  ScpRun d(
      "sym class=98 desc=7 value=1 name=v\n"
      "sym class=101 desc=1 value=0x10 name=2\n");
  // The test ends with both scopes open, so the destruction of d has to release the frames, the
  // record and its range entry.
  scp_open(d.run.dbg.scp);
  scp_open(d.run.dbg.scp);
  d.feed(0, 1);
}
