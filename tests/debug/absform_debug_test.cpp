// absform with debug information, whole modules: several units in one
// module, the tool number patched into the environment part, the shipped
// example, and load files cut short or damaged, which must end with a
// message and exit code 1 or 2, never a crash or a hang.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/debug/debug_units.h"
#include "tests/debug/e2e.h"
#include "tests/support/hexstr.h"

namespace {

// The blocks at the outermost level of a debug part, in order.
std::string outline(const std::string& listing) {
  std::istringstream in(listing);
  std::string line, out;
  int depth = 0;
  while (std::getline(in, line)) {
    if (line.starts_with("BB")) {
      if (depth++ == 0) out += line.substr(0, line.find(' ')) + " ";
    } else if (line.starts_with("BE")) {
      --depth;
    }
  }
  return out;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// An assembler unit: local symbols and a section block only.
constexpr std::string_view kStartup = R"(
sym class=4 name=startup.obj
sym class=0 value=0x1000 section=code name=__reset
sym class=0 value=0x1020 section=code name=__clear_bss
sym class=92 desc=1 value=0x1000 section=code
sym class=93 value=0x1040 section=code
)";

// A unit without a debug header whose line records are skipped.
constexpr std::string_view kNoHeader = R"(
sym class=4 name=lib.obj
sym class=2 desc=7 value=0x1100
sym class=0 value=0x1100 section=code name=memset
)";

std::string all_units() {
  return std::string(kStartup) + std::string(kBlink) + std::string(kCtl) + std::string(kNoHeader);
}

TEST(AbsformDebug, SeveralUnitsFormOneSoundModule) {
  Converted c = convert(all_units());
  ASSERT_EQ(c.rc, 0) << c.msg;
  EXPECT_EQ(c.msg, "Warning: symbol 11 is ignored\nWarning: Input file with old-style lifetime information\n");
  EXPECT_EQ(c.check, "");
  EXPECT_EQ(outline(c.debug), "BB10 BB1 BB3 BB5 BB10 BB1 BB3 BB5 BB10 BB10 ");
  // Each unit numbers its types from 256 again; name indices run on.
  EXPECT_EQ(count(c.debug, "\nTY 256 "), 2u);
  EXPECT_NE(c.debug.find("BB1 ctl\nNN 58 integer\nTY 256 58 I\n"), std::string::npos) << c.debug;
  // Scope tracking is on in every unit: 7 range entries of blink, 4 of ctl.
  EXPECT_EQ(count(c.debug, " 0 63 70 3\n"), 11u);
}

TEST(AbsformDebug, CompilerKind3PatchesTheToolNumberInPlace) {
  // After the compiler-kind record, passes 0 to 2 take only the class-4 and
  // class-80 records, of this unit and the next; passes 3 and 4 read them
  // whole. Its action runs before the next record is read: were the
  // procedure record after it delivered in pass 0, its list entry would be
  // left over when the next unit begins.
  Converted c = convert(R"(
sym class=4 name=m.obj
sym class=80 value=16 name=m.c
sym class=82 value=3
sym class=37 value=0x1000 name=f
sym class=45 desc=1 value=0x100000 name=int
sym class=13 desc=2 value=1 name=word
sym class=22 desc=2 value=0x4000 name=w
sym class=2 desc=3 value=0x1000
sym class=17 value=0x1010
sym class=0 value=0x1000 section=code name=lab
sym class=4 name=n.obj
sym class=80 value=16 name=n.c
)");
  ASSERT_EQ(c.rc, 0) << c.msg;
  EXPECT_EQ(c.msg, "");
  EXPECT_EQ(c.check, "");
  EXPECT_EQ(c.debug,
            "BB1 m\nBE\n"
            "BB3 m\nNN 34\nATN 34 0 64 50 3\nASN 34 407\nASN 34 1\nASN 34 2\nBE\n"
            "BB5 m.c\nNN 35\nATN 35 0 7 3 1\nASN 35 4096\nBE\n"
            "BB10 m [] 0\nNN 36 lab\nATN 36 15 19 1\nASN 36 4096\nBE\n"
            "BB1 n\nBE\n"
            "BB3 n\nNN 37\nATN 37 0 64 50 3\nASN 37 407\nASN 37 1\nASN 37 2\nBE\n"
            "BB10 n [] 0\nBE\n");
  // The environment part (name index 33) was written with tool number 0
  // before the debug pass; its fixed-width field now holds 407, and the
  // structural check above found every part where the header says.
  EXPECT_TRUE(contains_hex(c.module, "F0 21 00 F1 CE 21 00 35 02 F1 CE 21 00 36 84 00 00 01 97")) << hex(c.module);
}

// Bit 15 of the type word is not part of a record's class: every debug record
// with it set converts exactly as without it (labels, parameters, register
// bindings and ranges, based variables, frame records, the warning of a frame
// record before any procedure). Plain symbols and section type records are
// left alone: the external pass compares the whole high byte.
std::string with_bit15(std::string_view records) {
  static const std::regex kClass("class=(\\d+)");
  std::string text(records), out;
  std::sregex_iterator it(text.begin(), text.end(), kClass), end;
  size_t at = 0;
  for (; it != end; ++it) {
    const int cls = std::stoi((*it)[1]);
    out += text.substr(at, it->position() - at);
    out += "class=" + std::to_string(cls == 0 || cls == 1 || cls == 92 || cls == 93 ? cls : cls + 128);
    at = it->position() + it->length();
  }
  return out + text.substr(at);
}

TEST(AbsformDebug, Bit15OfTheTypeWordIsIgnored) {
  const std::string early_frame = "sym class=4 name=m\nsym class=80 value=16\nsym class=95 desc=1 value=2\n";
  const std::string dir = make_temp_dir();  // one path, so the module names agree
  auto run = [&](std::string_view records) { return convert_bytes(debug_file(records).build().bytes(), {}, dir); };
  for (std::string_view unit : {std::string_view(kBlink), kCtl, std::string_view(early_frame)}) {
    const std::string flipped = with_bit15(unit);
    ASSERT_NE(flipped, unit);
    Converted plain = run(unit), high = run(flipped);
    ASSERT_EQ(plain.rc, 0) << plain.msg;
    EXPECT_EQ(high.rc, 0) << high.msg;
    EXPECT_EQ(high.msg, plain.msg);
    EXPECT_EQ(high.debug, plain.debug);
    EXPECT_TRUE(high.module == plain.module);
  }
  EXPECT_EQ(run(early_frame).msg, "Warning: symbol 95 before the first procedure is ignored\n");
  std::filesystem::remove_all(dir);
}

TEST(AbsformDebug, ExampleLoadFileHasFullDebugInformation) {
  const char* src = std::getenv("SRC_DIR");  // set by CTest
  if (!src) GTEST_SKIP() << "SRC_DIR does not name the source tree";
  Converted c = convert_bytes(read_file(std::string(src) + "/examples/demo.out"));
  ASSERT_EQ(c.rc, 0) << c.msg;
  EXPECT_EQ(c.msg, "");
  EXPECT_EQ(c.check, "");
  for (const char* block : {"BB1 ", "BB3 ", "BB4 ", "BB5 ", "BB6 ", "BB10 ", "BB11 "})
    EXPECT_NE(c.debug.find(block), std::string::npos) << block << "\n" << c.debug;
}

// Runs absform on each damaged file; every run must end with exit code 0, 1
// or 2, and with a message unless it succeeded.
void expect_clean_ends(const std::vector<std::string>& files) {
  const std::string dir = make_temp_dir();
  for (size_t i = 0; i < files.size(); ++i) {
    Converted c = convert_bytes(files[i], {}, dir);
    ASSERT_TRUE(c.rc == 0 || c.rc == 1 || c.rc == 2) << "file " << i << ": exit code " << c.rc;
    if (c.rc != 0) {
      ASSERT_NE(c.msg, "") << "file " << i;
    }
  }
}

AoutFile two_units() { return debug_file(std::string(kBlink) + std::string(kStartup)).build(); }

TEST(AbsformDebug, EveryPrefixEndsCleanly) {
  std::string bytes = two_units().bytes();
  std::vector<std::string> files;
  for (size_t n = 0; n < bytes.size(); ++n) files.push_back(bytes.substr(0, n));
  expect_clean_ends(files);
}

TEST(AbsformDebug, DamagedRecordsEndCleanly) {
  const AoutFile good = two_units();
  std::mt19937 rng(695);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  // Values at the edges of the fields, and small ones that the grammar uses.
  const uint32_t edges[] = {0,    1,      2,      3,      15,      16,         0x7F,       0x80,
                            0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  auto value = [&]() { return pick(2) ? edges[pick(std::size(edges))] : static_cast<uint32_t>(rng()); };
  std::vector<std::string> files;
  for (int i = 0; i < 400; ++i) {
    AoutFile f = good;
    for (int k = 1 + pick(3); k > 0; --k) {
      aout::SymRec& s = f.symbols[pick(static_cast<uint32_t>(f.symbols.size()))];
      switch (pick(6)) {
        case 0: s.type = static_cast<uint16_t>(pick(130) << 8 | (s.type & 0xFF)); break;  // another class
        case 1: s.desc = static_cast<uint16_t>(value()); break;
        case 2: s.value = value(); break;
        case 3: s.section = static_cast<uint16_t>(pick(8)); break;
        case 4: s.name = value(); break;
        default: std::swap(s, f.symbols[pick(static_cast<uint32_t>(f.symbols.size()))]); break;
      }
    }
    files.push_back(f.bytes());
  }
  // And bytes changed anywhere in the file.
  const std::string bytes = good.bytes();
  for (int i = 0; i < 200; ++i) {
    std::string b = bytes;
    for (int k = 1 + pick(4); k > 0; --k) b[pick(static_cast<uint32_t>(b.size()))] = static_cast<char>(value());
    files.push_back(b);
  }
  expect_clean_ends(files);
}

}  // namespace
