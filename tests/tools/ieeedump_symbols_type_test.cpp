// --symbols sizes a variable by its type, which its own unit defines: a type
// index past the unit's last type is unknown ("?"), even where an earlier
// unit, with more types, had one of that index.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/query_units.h"

namespace {

TEST(IeeedumpSymbols, ATypeIndexPastTheUnitsLastTypeIsUnknown) {
  // delta has one type (256, pair); alpha before it has four, 257 its 16-byte bytes16.
  const std::string delta = c_unit("delta") + R"(sym class=40 desc=12 name=pair
sym class=23 desc=1 value=0 name=a
sym class=18 value=16
sym class=22 desc=12 value=0x4050 name=pv
)";
  QueryModule m = module_of(query_file(std::string(kStart) + kAlpha + delta).build());
  ASSERT_FALSE(m.bytes.empty());
  const std::string pv = "0x00004050         2       -  var           data        delta       pv\n";
  EXPECT_NE(query({"--symbols"}, m).out.find(pv), std::string::npos) << query({"--symbols"}, m).out;
  // pv's ATN record, after its NN record: F1 CE, its name index, type 256
  // (82 01 00), attribute 8. It now names type 257.
  size_t at = m.bytes.find(std::string("\x02pv", 3));
  ASSERT_NE(at, std::string::npos);
  at = m.bytes.find(std::string("\xF1\xCE", 2), at);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(m.bytes.substr(at + 3, 4), std::string("\x82\x01\x00\x08", 4));
  m.bytes[at + 5] = 0x01;
  const QueryModule patched{write_temp_file("p.ieee", m.bytes), m.bytes};
  ToolResult r = query({"--symbols"}, patched);
  EXPECT_NE(r.out.find("0x00004050         ?       -  var           data        delta       pv\n"), std::string::npos)
      << r.out;
}

}  // namespace
