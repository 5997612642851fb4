// The token reader over the debug records (units, passes, markers, filters)
// and the node chains and lists of the grammar actions.
#include "debug/lex.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "absform_shared/tgt.h"
#include "aout/aout_classes.h"
#include "tests/debug/dbg_fixture.h"

namespace {

constexpr int E = kTokEnd;

// Every token up to the end of input. Like the grammar's action, a class-82
// record in pass 0 sets the compiler kind before the next record is read.
std::vector<int> tokens(DbgRun& d) {
  std::vector<int> out;
  const DbgRec* v = nullptr;
  for (int i = 0; i < 1000; ++i) {
    int t = d.lex(v);
    out.push_back(t);
    if (t == E) break;
    if (t == 82 && d.run.dbg.lex.pass == 0) tgt_setcompiler(d.run.tgt, static_cast<int>(v->value));
  }
  return out;
}

// The five passes over a unit that holds only its class-4 record.
const std::vector<int> kBareUnit = {200, 4, 201, 4, 202, 4, 203, 4, 204, 4};

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(DbgLex, ClassOneFirstEndsAtOnce) {
  DbgRun d("sym class=1 section=code\nsym class=4 name=m");
  EXPECT_EQ(tokens(d), std::vector<int>{E});
  DbgRun empty("", AoutBuilder());  // no symbol records at all
  EXPECT_EQ(tokens(empty), std::vector<int>{E});
}

TEST(DbgLex, UnitOfTwoRecords) {
  DbgRun d("sym class=4 name=m");  // then the section's own class-1 record
  EXPECT_EQ(tokens(d), kBareUnit + std::vector<int>{E});
  EXPECT_EQ(d.msg.str(), "");
}

TEST(DbgLex, RecordsBeforeTheFirstUnitAreSkippedSilently) {
  DbgRun d("sym class=45\nsym class=11\nsym class=2\nsym class=0\nsym class=4 name=m");
  EXPECT_EQ(tokens(d), kBareUnit + std::vector<int>{E});
  EXPECT_EQ(d.msg.str(), "");
}

TEST(DbgLex, IgnoredClassWarnsOncePerRecordInPassZero) {
  DbgRun d("sym class=4\nsym class=11\nsym class=80\nsym class=11");
  EXPECT_EQ(tokens(d), (std::vector<int>{200, 4, 80, 201, 4, 80, 202, 4, 80, 203, 4, 80, 204, 4, E}));
  EXPECT_EQ(d.msg.str(), "Warning: symbol 11 is ignored\nWarning: symbol 11 is ignored\n");
}

TEST(DbgLex, PlainSymbolsByPublicity) {
  struct Case {
    uint16_t magic;
    const char* type;
    bool local;  // token 128, delivered in pass 4
  };
  const Case cases[] = {
      {0x0001, "0x40", false}, {0x0001, "0x00", true},  {0x0001, "0x80", false},
      {0x0401, "0x80", true},  {0x0401, "0xC0", false}, {0x0001, "0x8000", true},  // bit 15 is not the class
  };
  for (const Case& c : cases) {
    DbgRun d(std::string("sym class=4\nsym class=0 type=") + c.type,
             AoutBuilder().magic(c.magic).section("code", 0, 1));
    std::vector<int> want = kBareUnit;
    if (c.local) want.push_back(kTokLocal);
    want.push_back(E);
    EXPECT_EQ(tokens(d), want) << c.magic << " " << c.type;
  }
}

TEST(DbgLex, BitFifteenIsNotPartOfTheClass) {
  DbgRun d("sym class=4\nsym class=0 type=0xAD00");  // class 45 with bit 15
  EXPECT_EQ(tokens(d), (std::vector<int>{200, 4, 45, 201, 4, 45, 202, 4, 203, 4, 204, 4, E}));
}

TEST(DbgLex, EveryUnitIsReadFiveTimes) {
  DbgRun d("sym class=4 name=a\nsym class=45\nsym class=2\nsym class=4 name=b\nsym class=92 section=code");
  EXPECT_EQ(tokens(d), (std::vector<int>{200, 4, 45,  201, 4,   45, 202, 4, 203, 4, 2,  204, 4,  //
                                         200, 4, 201, 4,   202, 4,  203, 4, 204, 4, 92, E}));
}

TEST(DbgLex, CompilerKindRecordDropsTheFirstThreePasses) {
  DbgRun d(
      "sym class=4\nsym class=80\nsym class=45\nsym class=82 value=3\nsym class=45\nsym class=13\n"
      "sym class=2\nsym class=92 section=code\n"
      "sym class=4\nsym class=80\nsym class=45\nsym class=2");
  EXPECT_EQ(tokens(d),
            (std::vector<int>{200, 4, 80, 45,  82, 201, 4,   80, 202, 4,   80, 203, 4, 80,  2, 204, 4, 92,  //
                              200, 4, 80, 201, 4,  80,  202, 4,  80,  203, 4,  80,  2, 204, 4, E}));
  EXPECT_TRUE(d.run.tgt.compiler_flag);
}

TEST(DbgLex, OldStyleParameterRecordsNeedCompilerKindTwoInPassOne) {
  for (int compiler : {0, 1, 2}) {
    DbgRun d("sym class=4\nsym class=80\nsym class=34");
    tgt_setcompiler(d.run.tgt, compiler);
    std::vector<int> pass1 = compiler == 2 ? std::vector<int>{201, 4, 80, 34} : std::vector<int>{201, 4, 80};
    std::vector<int> want =
        std::vector<int>{200, 4, 80} + pass1 + std::vector<int>{202, 4, 80, 34, 203, 4, 80, 204, 4, E};
    EXPECT_EQ(tokens(d), want) << compiler;
  }
}

TEST(DbgLex, TableWithoutClosingRecordEndsInsidePassZero) {
  DbgRun d("sym class=4\nsym class=45", AoutBuilder());
  EXPECT_EQ(tokens(d), (std::vector<int>{200, 4, 45, E}));
}

// Units of as many records as a block holds, one more or fewer, two blocks,
// and short ones after long ones (whose masks stay behind in the blocks):
// each pass delivers the records of its classes, and nothing past its unit,
// the marker included at every place around a block's end; pass 0 warns of
// every record of an ignored class.
TEST(DbgLex, UnitsAroundTheBlockSize) {
  const size_t sizes[] = {4095, 4096, 4097, 3, 8192, 8193, 1, 4100, 2};
  const int pattern[] = {2, 45, 2, 2, 11, 2, 80, 13, 2, 2, 2, 34, 2};  // classes after the class-4 record
  std::string text;
  std::vector<std::vector<int>> units;
  for (size_t n : sizes) {
    std::vector<int> classes = {4};
    for (size_t k = 1; k < n; ++k) classes.push_back(pattern[(k * 5 + n) % std::size(pattern)]);
    for (int c : classes) text += "sym class=" + std::to_string(c) + "\n";
    units.push_back(classes);
  }
  DbgRun d(text);
  tgt_setcompiler(d.run.tgt, 2);  // class 34 in pass 1 too
  std::vector<int> want;
  size_t ignored = 0;
  for (const std::vector<int>& classes : units)
    for (int p = 0; p < 5; ++p) {
      want.push_back(kTokPass0 + p);
      for (int c : classes) {
        if (dbg_passmask(c) & (1 << p)) want.push_back(c);
        if (p == 0 && dbg_passmask(c) == kMaskIgnored) ++ignored;
      }
    }
  want.push_back(E);
  std::vector<int> got;
  const DbgRec* v = nullptr;
  for (size_t i = 0; i <= want.size() && (got.empty() || got.back() != E); ++i) {
    got.push_back(d.lex(v));
    if (got.back() != E && got.back() < kTokPass0) {
      ASSERT_EQ(v->cls(), got.back()) << i;  // the token's own record
    }
  }
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << i;
  std::string warnings;
  for (size_t i = 0; i < ignored; ++i) warnings += "Warning: symbol 11 is ignored\n";
  EXPECT_EQ(d.msg.str(), warnings);
}

TEST(DbgLex, ValuesAndRecordNumbers) {
  DbgRun d("sym class=2 desc=9\nsym class=4 name=m\nsym class=45 desc=7");
  const DbgRec* v = nullptr;
  EXPECT_EQ(d.lex(v), 200);
  EXPECT_EQ(v->cls(), 4);  // the record at which the marker was raised
  EXPECT_EQ(d.run.dbg.lex.last, 1);
  EXPECT_EQ(d.lex(v), 4);
  EXPECT_EQ(d.lex(v), 45);
  EXPECT_EQ(v->desc, 7);
  EXPECT_EQ(d.run.dbg.lex.last, 2);
  EXPECT_EQ(d.lex(v), 201);
  EXPECT_EQ(d.run.dbg.lex.last, 3);  // the class-1 record that ends the unit
  while (d.lex(v) != E) {
  }
  EXPECT_EQ(d.lex(v), E);  // and so on, without reading again
  EXPECT_EQ(d.run.dbg.lex.pass, 0);
}

TEST(DbgPassmask, GroupsAndBounds) {
  const std::pair<int, uint8_t> cases[] = {
      {0, 0},     {1, 0x1f},  {4, 0x1f},  {37, 0x0f}, {80, 0x0f},  {69, 0x03}, {6, 0x05},
      {95, 0x01}, {17, 0x0e}, {34, 0x06}, {43, 0x02}, {102, 0x04}, {97, 0x08}, {128, 0x10},
      {129, 0},   {87, 0x40}, {3, 0},     {127, 0},   {130, 0},    {-1, 0},    {200, 0},
  };
  for (auto [token, mask] : cases) EXPECT_EQ(dbg_passmask(token), mask) << token;
}

// The grammar's records and the class table agree: every class that the
// grammar (the comment at the head of debug/parse.cpp, whose productions the
// parser is written from) names as Cn is read in some pass, and every class
// that some pass reads (class 1 only ends units) stands in the grammar, so a
// class added to one of them alone fails here.
TEST(DbgPassmask, GrammarTokensAreTheClassesThePassesRead) {
  const char* src = std::getenv("SRC_DIR");  // set by CTest
  if (!src) GTEST_SKIP() << "SRC_DIR does not name the source tree";
  std::ifstream in(std::string(src) + "/debug/parse.cpp");
  ASSERT_TRUE(in) << "cannot read debug/parse.cpp";
  std::set<int> classes;
  std::set<std::string> passes;
  for (std::string line; std::getline(in, line) && line.rfind("//", 0) == 0;) {
    for (size_t at = line.find_first_of("CP"); at != std::string::npos; at = line.find_first_of("CP", at + 1)) {
      size_t end = at + 1;
      while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
      if (end == at + 1 || (at > 0 && std::isalnum(static_cast<unsigned char>(line[at - 1])))) continue;
      if (line[at] == 'C')
        classes.insert(std::stoi(line.substr(at + 1, end - at - 1)));
      else
        passes.insert(line.substr(at, end - at));
    }
  }
  EXPECT_EQ(passes, (std::set<std::string>{"P0", "P1", "P2", "P3", "P4"}));
  ASSERT_EQ(classes.count(kTokLocal), 1u);
  classes.erase(kTokLocal);
  std::set<int> read;
  for (const aout::ClassRow& c : aout::kClasses)
    if (c.passes != aout::kPassIgnored && c.passes != aout::kPassNone && c.cls != aout::kClassSecType)
      read.insert(c.cls);
  EXPECT_EQ(classes, read);
  EXPECT_EQ(*read.begin(), 2);     // the first class a pass reads
  EXPECT_EQ(*read.rbegin(), 102);  // and the last
}

TEST(Nod, ChainsPushReverseAndDrop) {
  DbgRun d;
  Node* c = nullptr;
  for (uint16_t i = 1; i <= 3; ++i) c = nod_push(nod_new(d.run.dbg.lex, DbgRun::with_name(rec(23, i, 0)), nullptr), c);
  EXPECT_EQ(nod_push(nullptr, c), c);
  c = nod_reverse(c);
  std::vector<int> order;
  for (Node* n = c; n; n = n->next) order.push_back(n->value.desc);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(nod_reverse(nullptr), nullptr);
  Node* second = c->next;
  EXPECT_EQ(nod_drop(d.run.dbg.lex, c), second);
  Node* again = nod_new(d.run.dbg.lex, DbgRun::with_name(rec(23, 9, 0)), second);
  EXPECT_EQ(again, c);  // the released node is used again
  EXPECT_EQ(again->value.desc, 9);
  EXPECT_EQ(again->next, second);
}

std::vector<int32_t> as(const List& l) {
  std::vector<int32_t> v;
  for (ListEntry* e = l.first; e; e = e->next) v.push_back(e->type_index);
  return v;
}

TEST(Lis, AppendNthAndDrop) {
  List l;
  lis_init(l);
  EXPECT_EQ(lis_first(l), nullptr);
  EXPECT_EQ(lis_last(l), nullptr);
  ListEntry* e = lis_append(l, 1, -1);
  e->frame_high = 7;
  lis_append(l, 2, 0);
  lis_append(l, 3, 0);
  EXPECT_EQ(lis_first(l), e);
  EXPECT_EQ(lis_last(l)->type_index, 3);
  EXPECT_EQ(lis_last(l)->frame_high, 0);
  EXPECT_EQ(lis_nth(l, -5), e);
  EXPECT_EQ(lis_nth(l, 1), e);
  EXPECT_EQ(lis_nth(l, 2)->type_index, 2);
  EXPECT_EQ(lis_nth(l, 4), nullptr);
  lis_drop_last(l, 2);
  EXPECT_EQ(as(l), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(lis_last(l)->type_index, 2);
  lis_drop_first(l);
  EXPECT_EQ(as(l), (std::vector<int32_t>{2}));
  lis_drop_last(l, 0);  // one entry: the list becomes empty
  EXPECT_EQ(l.first, nullptr);
  EXPECT_EQ(l.last, nullptr);
  lis_append(l, 4, 0);
  lis_drop_first(l);
  EXPECT_EQ(l.last, nullptr);
}

TEST(Lis, FatalErrors) {
  List l;
  EXPECT_EQ(fatal_text([&] { lis_drop_first(l); }), "Fatal error: cannot remove from empty list\n");
  EXPECT_EQ(fatal_text([&] { lis_drop_last(l, 0); }), "Fatal error: cannot remove from empty list\n");
  lis_append(l, 1, 1);
  EXPECT_EQ(fatal_text([&] { lis_init(l); }), "Fatal error: lis_init() on non-empty list\n");
}

}  // namespace
