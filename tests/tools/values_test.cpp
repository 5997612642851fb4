// ieeedump --values on a module that absform writes from one C unit whose
// variables cover every kind of type the translation writes, with a dump
// built here from known values in the module's byte order (both orders):
// every value read back exactly; --var, --diff, --json, raw dumps, missing
// bytes, and damaged dumps and modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/format.h"
#include "tests/debug/debug_units.h"
#include "tests/tools/ieeedump_fixture.h"
#include "tests/tools/query_units.h"
#include "tools/views/dumpfile.h"

namespace {

// Types: 1 int, 2 unsigned char, 3 char, 4 long, 5 unsigned long, 6 unsigned
// int, 7 signed char, 8 void; 10 on derived.
constexpr std::string_view kKinds = R"(
sym class=4 name=kinds.obj
sym class=80 value=16 name=kinds.c
sym class=82 value=1
sym class=45 desc=1 value=0x100000 name=int
sym class=45 desc=2 value=0x080000 name=unsigned char
sym class=45 desc=3 value=0x080000 name=char
sym class=45 desc=4 value=0x200000 name=long
sym class=45 desc=5 value=0x200000 name=unsigned long
sym class=45 desc=6 value=0x100000 name=unsigned int
sym class=45 desc=7 value=0x080000 name=signed char
sym class=45 desc=8 value=0 name=void
# enum colour { RED, GREEN = 2, BLUE = 7 }: gaps
sym class=14 desc=10 name=colour
sym class=33 value=0 name=RED
sym class=33 value=2 name=GREEN
sym class=33 value=7 name=BLUE
# struct point { int x, y; }
sym class=40 desc=11 name=point
sym class=23 desc=1 value=0 name=x
sym class=23 desc=1 value=16 name=y
sym class=18 value=32
# bit-field types: unsigned 3 bits, signed 5 bits
sym class=7 desc=12 value=0x00030000
sym class=7 desc=13 value=0x00050100
# struct flags { unsigned lo:3 (bits 0..2); int hi:5 (bits 11..15); unsigned char tag; }
sym class=40 desc=14 name=flags
sym class=23 desc=12 value=0 name=lo
sym class=23 desc=13 value=11 name=hi
sym class=23 desc=2 value=16 name=tag
sym class=18 value=24
# char[4]
sym class=5 desc=16 value=3
sym class=47 desc=16 value=1
sym class=30 value=0
sym class=49 value=3
# struct outer { struct point p; enum colour c; char name[4]; }
sym class=40 desc=17 name=outer
sym class=23 desc=11 value=0 name=p
sym class=23 desc=10 value=32 name=c
sym class=23 desc=16 value=48 name=name
sym class=18 value=80
# struct point[3]
sym class=5 desc=18 value=11
sym class=47 desc=18 value=1
sym class=30 value=0
sym class=49 value=2
# int[2], and int[3][2]
sym class=5 desc=19 value=1
sym class=47 desc=19 value=1
sym class=30 value=0
sym class=49 value=1
sym class=5 desc=20 value=19
sym class=47 desc=20 value=1
sym class=30 value=0
sym class=49 value=2
# union u { long l; unsigned char b; }
sym class=59 desc=21 name=u
sym class=43 desc=4 value=0 name=l
sym class=43 desc=2 value=0 name=b
sym class=26 value=32
# pointers to int, struct, char, enum, array, union, pointer
sym class=38 desc=22 value=1
sym class=38 desc=23 value=11
sym class=38 desc=24 value=3
sym class=38 desc=25 value=10
sym class=38 desc=26 value=18
sym class=38 desc=27 value=21
sym class=38 desc=28 value=22
# char[8], typedef unsigned int u16, int[64]
sym class=5 desc=30 value=3
sym class=47 desc=30 value=1
sym class=30 value=0
sym class=49 value=7
sym class=13 desc=31 value=6 name=u16
sym class=5 desc=32 value=1
sym class=47 desc=32 value=1
sym class=30 value=0
sym class=49 value=63
sym class=22 desc=1 value=0x4000 name=i16
sym class=22 desc=5 value=0x4002 name=u32
sym class=22 desc=4 value=0x4006 name=l32
sym class=22 desc=3 value=0x400A name=ch
sym class=22 desc=7 value=0x400B name=sc
sym class=22 desc=10 value=0x400C name=col
sym class=22 desc=10 value=0x400E name=col2
sym class=22 desc=11 value=0x4010 name=pt
sym class=22 desc=14 value=0x4014 name=fl
sym class=22 desc=17 value=0x4018 name=out
sym class=22 desc=18 value=0x4030 name=pts
sym class=22 desc=20 value=0x4040 name=grid
sym class=22 desc=21 value=0x4050 name=un
sym class=22 desc=22 value=0x4054 name=p_int
sym class=22 desc=23 value=0x4056 name=p_pt
sym class=22 desc=24 value=0x4058 name=p_chr
sym class=22 desc=25 value=0x4060 name=p_col
sym class=22 desc=26 value=0x4062 name=p_pts
sym class=22 desc=27 value=0x4064 name=p_un
sym class=22 desc=28 value=0x4066 name=p_p
sym class=22 desc=16 value=0x405A name=name4
sym class=22 desc=30 value=0x4068 name=name8
sym class=22 desc=32 value=0x4070 name=counts
sym class=22 desc=31 value=0x40F0 name=word
sym class=31 desc=1 value=0x40F2 name=hidden
sym class=22 desc=1 value=0x40F4 name=half
sym class=22 desc=4 value=0x40F6 name=edge
sym class=22 desc=1 value=0x4200 name=gone
)";

// A second unit with a static of the same name as one of kinds.
constexpr std::string_view kOther = R"(
sym class=4 name=other.obj
sym class=80 value=16 name=other.c
sym class=82 value=1
sym class=45 desc=1 value=0x100000 name=int
sym class=31 desc=1 value=0x40FC name=hidden
)";

// The publics that name what the pointers point into.
constexpr std::string_view kPublics = R"(
sym class=0 flags=0x80 value=0x4000 section=data name=_i16
sym class=0 flags=0x80 value=0x4010 section=data name=_pt
sym class=0 flags=0x80 value=0x4030 section=data name=_pts
)";

// The order of the pieces matters: c_main's records and the publics follow the types and variables
// of kinds, and kOther comes last because its own class=4 record opens the second unit. The type
// numbers start again there, so desc=1 is int in both. The two strings handed to c_main give main
// a stack variable b at -8 and a register variable k, which the listing shows without values.
std::string kinds_units() {
  return std::string(kKinds) +
         c_main("sym class=98 desc=1 value=3 name=b\nsym class=101 desc=3 value=0x1060 name=-8\n",
                "sym class=98 desc=1 value=4 name=k\nsym class=100 desc=4 value=0x1070 name=R5\n") +
         std::string(kPublics) + std::string(kOther);
}

// Builds the load file of one byte order from the same debug records, so a difference between the
// two modules comes from the flag alone. The data section runs to 0x42FF and so includes gone at
// 0x4200, an address the module knows but the dump of known_values does not hold.
AoutBuilder kinds_file(bool big) {
  AoutBuilder b;
  // Bit 0 of the flags picks big-endian; the heading test on the listing relies on the module
  // carrying this over.
  b.flags(big ? 1 : 0);
  b.section("code", 0x1000, 0x100).kind(0x78);
  b.section("data", 0x4000, 0x300);
  b.debug_text(kinds_units());
  return b;
}

// Memory laid out from known values in one byte order.
struct Mem {
  // put reads this at each call, so it has to be set before the first value goes in.
  bool big = false;
  // Keyed by address and kept sorted, which hex() needs to find runs of neighbouring bytes. An
  // address without an entry is a byte the dump does not hold, which is different from a byte of
  // 0.
  std::map<uint32_t, uint8_t> bytes;
  // Stores the low size bytes of v, least significant first or last as big says. The value
  // 0x12345678 at 0x4002 becomes 78 56 34 12 in little-endian order and 12 34 56 78 in big-endian
  // order. A later put over the same address replaces the byte.
  void put(uint32_t at, uint64_t v, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * (big ? size - 1 - i : i)));
  }
  // Characters go in address order whatever the byte order is. The view carries its length, so
  // NULs inside s are stored too.
  void text(uint32_t at, std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) bytes[at + static_cast<uint32_t>(i)] = static_cast<uint8_t>(s[i]);
  }
  // Intel hex, 16 data bytes a record at most, with 04 records.
  std::string hex() const {
    std::string s;
    // Appends one record: count, 16-bit address, type, data, checksum. Only the low 16 bits of
    // addr are written, so the caller has to send the upper half in a 04 record first.
    auto rec = [&](uint32_t addr, int type, const std::vector<uint8_t>& d) {
      std::vector<uint8_t> r = {static_cast<uint8_t>(d.size()), static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr),
                                static_cast<uint8_t>(type)};
      r.insert(r.end(), d.begin(), d.end());
      // Eight bits wide on purpose: the sum wraps at 256 and its negative, cut to a byte, makes
      // the whole record add up to 0. The end record sums to 01 and so ends in FF.
      uint8_t sum = 0;
      s += ':';
      // The comma keeps both the text and the sum inside the loop body; they must cover the same
      // bytes, the colon left out.
      for (uint8_t c : r) s += format("%02X", c), sum = static_cast<uint8_t>(sum + c);
      s += format("%02X\r\n", static_cast<uint8_t>(-sum));
    };
    // A reader starts with an upper half of 0, so addresses below 0x10000 need no 04 record.
    uint32_t upper = 0;
    // The step is in the inner loop, which takes at least one byte each time because d starts
    // empty and the first byte lies exactly at its own address.
    for (auto it = bytes.begin(); it != bytes.end();) {
      uint32_t at = it->first;
      // The upper half has to be announced before the data record that depends on it, and it stays
      // in force until the next 04 record.
      if (at >> 16 != upper) upper = at >> 16, rec(0, 4, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
      std::vector<uint8_t> d;
      // A record ends at a gap, at 16 bytes, or where the low 16 bits wrap. A run starting at
      // 0xFFFE therefore stops after 0xFFFF, since 0x10000 has the low half 0 and needs a new 04
      // record.
      while (it != bytes.end() && it->first == at + d.size() && d.size() < 16 && (it->first & 0xFFFF) >= (at & 0xFFFF))
        d.push_back(it++->second);
      rec(at & 0xFFFF, 0, d);
    }
    // Without this type 01 record the tool takes the dump as cut, which the damage test uses.
    rec(0, 1, {});
    return s;
  }
  // The bytes from first to last as a raw binary, gaps 0xFF.
  std::string raw(uint32_t first, uint32_t last) const {
    // Both ends are included, hence the + 1. A raw binary cannot say that a byte is missing, so a
    // gap filled with 0xFF reads back as held; callers pick ranges without gaps when that matters.
    std::string s(last - first + 1, '\xFF');
    for (auto [a, v] : bytes)
      if (a >= first && a <= last) s[a - first] = static_cast<char>(v);
    return s;
  }
};

// Each value here has its line in kExpected, so the two change together. The gaps matter as well:
// 0x4017 and the bytes after out, pts, grid and name4 stay unset, which gives the 224 bytes in 8
// areas that the heading test counts.
Mem known_values(bool big) {
  Mem m{big, {}};
  m.put(0x4000, 0xFFFE, 2);               // i16 = -2
  m.put(0x4002, 0x12345678, 4);           // u32: all bytes distinct
  // The top bit is set, so the long reads as 0x89ABCDEF - 0x100000000 = -1985229329, while u32
  // beside it stays unsigned.
  m.put(0x4006, 0x89ABCDEF, 4);           // l32 negative
  m.put(0x400A, 'A', 1);                  // ch
  m.put(0x400B, 0x80, 1);                 // sc = -128
  m.put(0x400C, 7, 2);                    // col = BLUE
  // The enumerators are 0, 2 and 7, so 5 falls in a gap and the listing gives the bare number.
  m.put(0x400E, 5, 2);                    // col2: no name
  m.put(0x4010, 1, 2);                    // pt.x
  m.put(0x4012, 0xFFFF, 2);               // pt.y = -1
  // fl: lo = 5 in bits 0..2, hi = -3 (0x1D) in bits 11..15, tag 0x7E
  if (big) {  // bit 0 is the first byte's most significant bit
    // The first byte 0xA0 is 1010 0000: its top three bits are 101 = 5. The second byte 0x1D holds
    // hi in its low five bits, 11101 = 29, which is 29 - 32 = -3 as a signed 5-bit number.
    m.put(0x4014, 0xA01D, 2);
  } else {  // bit 0 is the first byte's least significant bit
    // Stored as 05 E8. The low three bits of the word 0xE805 are 101 = 5, and its top five bits,
    // from 0xE8 = 1110 1000, are 11101 = -3.
    m.put(0x4014, 0xE805, 2);
  }
  m.put(0x4016, 0x7E, 1);
  m.put(0x4018, 2, 2);                    // out.p.x
  m.put(0x401A, 0x7FFF, 2);               // out.p.y
  m.put(0x401C, 2, 2);                    // out.c = GREEN
  // The length is given because a plain literal would end at the first NUL and leave the last two
  // bytes of the field unset.
  m.text(0x401E, std::string("ab\0\0", 4));  // out.name
  // Each point takes 4 bytes, x then y, so i = 2 puts 20 at 0x4038 and 21 at 0x403A.
  for (int i = 0; i < 3; ++i) m.put(0x4030 + 4 * i, 10 * i, 2), m.put(0x4032 + 4 * i, 10 * i + 1, 2);
  // Rows follow one another, so element [r][c] is i = 2 * r + c: grid[2][1] is i = 5, the value
  // 105 at 0x404A.
  for (int i = 0; i < 6; ++i) m.put(0x4040 + 2 * i, 100 + i, 2);
  // The four bytes differ so that member b, which shares the first address, tells the byte orders
  // apart: 4 in little-endian, 1 in big-endian.
  m.put(0x4050, 0x01020304, 4);           // un
  m.put(0x4054, 0x4000, 2);               // p_int -> i16
  m.put(0x4056, 0x4012, 2);               // p_pt -> pt.y
  m.put(0x4058, 0, 2);                    // p_chr: null
  m.text(0x405A, std::string("ab\0X", 4));  // name4: something after the NUL
  m.put(0x4060, 0x400C, 2);               // p_col: no public holds it but _pt's area... below _pt
  m.put(0x4062, 0x4034, 2);               // p_pts -> pts[1]
  // The last public below this address is _pts at 0x4030, so the listing names it _pts+32 although
  // pts itself ends at 0x403B. The pointer to p_int after it becomes _pts+36 in the same way.
  m.put(0x4064, 0x4050, 2);
  m.put(0x4066, 0x4054, 2);
  m.text(0x4068, "ABCDEFGH");             // name8: no NUL
  m.put(0x4070, 1, 2);
  m.put(0x4072, 2, 2);
  m.put(0x4074, 3, 2);
  // Elements 3 to 63 are zero, up to the end of counts at 0x40EF; equal neighbours are what the
  // listing folds into the one line [3..63].
  for (uint32_t a = 0x4076; a < 0x40F0; a += 2) m.put(a, 0, 2);
  m.put(0x40F0, 0xBEEF, 2);               // word
  m.put(0x40F2, 0x8000, 2);               // hidden = -32768
  m.put(0x40F4, 0x0102, 1);               // half: only its first byte
  m.bytes.erase(0x40F5);
  if (!big) m.bytes[0x40F4] = 0x02;
  m.put(0x40F6, 0x0A0B0C0D, 4);           // edge: cut below
  // Two of the four bytes of edge go away again, so it has a part of its value only. The listing
  // must then name 0x40F8..0x40F9 and show no number.
  m.bytes.erase(0x40F8);
  m.bytes.erase(0x40F9);
  m.put(0x40FC, 77, 2);                   // other's hidden
  return m;
}

// The module together with the path of the Intel hex file that matches its byte order; hex holds
// the path and not the text.
struct Built {
  QueryModule module;
  std::string hex;
};

// Both byte orders are built at the first call, whichever is asked for, and kept for the rest of
// the run. The tests share these files, so one that needs other contents writes a dump of its own.
const Built& built(bool big) {
  static const Built little{module_of(kinds_file(false).build()), write_temp_file("l.hex", known_values(false).hex())};
  static const Built big_one{module_of(kinds_file(true).build()), write_temp_file("b.hex", known_values(true).hex())};
  return big ? big_one : little;
}

// Puts --values and the shared module in front, so args holds just options and dumps, in the order
// the test wants. Tests on the position of the module or on a missing dump call ieeedump directly
// instead.
ToolResult values(std::vector<std::string> args, bool big = false) {
  args.insert(args.begin(), "--values");
  args.insert(args.begin() + 1, built(big).module.path);
  return ieeedump(args);
}

// The listing follows the order of declaration in kKinds and not the addresses: name4 at 0x405A
// comes after p_p at 0x4066. The text is the same for both byte orders except for LOWBYTE, which
// expected() fills in. A bit field shows the address of the byte it starts in, so hi, from bit 11,
// is at 0x4015.
const char* kExpected =
    "unit kinds\n"
    "0x00004000  i16: int = -2 (0xFFFE)\n"
    "0x00004002  u32: unsigned long = 305419896 (0x12345678)\n"
    "0x00004006  l32: long = -1985229329 (0x89ABCDEF)\n"
    "0x0000400A  ch: char = 'A' (0x41)\n"
    "0x0000400B  sc: signed char = -128 (0x80)\n"
    "0x0000400C  col: enum colour = BLUE (7)\n"
    "0x0000400E  col2: enum colour = 5\n"
    "0x00004010  pt: struct point\n"
    "0x00004010    .x (+0): int = 1 (0x0001)\n"
    "0x00004012    .y (+2): int = -1 (0xFFFF)\n"
    "0x00004014  fl: struct flags\n"
    "0x00004014    .lo (bits 0..2): unsigned:3 = 5 (0x5)\n"
    "0x00004015    .hi (bits 11..15): signed:5 = -3 (0x1D)\n"
    "0x00004016    .tag (+2): unsigned char = 126 (0x7E)\n"
    "0x00004018  out: struct outer\n"
    "0x00004018    .p (+0): struct point\n"
    "0x00004018      .x (+0): int = 2 (0x0002)\n"
    "0x0000401A      .y (+2): int = 32767 (0x7FFF)\n"
    "0x0000401C    .c (+4): enum colour = GREEN (2)\n"
    "0x0000401E    .name (+6): char[4] = \"ab\"\n"
    "0x00004030  pts: struct point[3]\n"
    "0x00004030    [0]\n"
    "0x00004030      .x (+0): int = 0 (0x0000)\n"
    "0x00004032      .y (+2): int = 1 (0x0001)\n"
    "0x00004034    [1]\n"
    "0x00004034      .x (+0): int = 10 (0x000A)\n"
    "0x00004036      .y (+2): int = 11 (0x000B)\n"
    "0x00004038    [2]\n"
    "0x00004038      .x (+0): int = 20 (0x0014)\n"
    "0x0000403A      .y (+2): int = 21 (0x0015)\n"
    "0x00004040  grid: int[3][2]\n"
    "0x00004040    [0]\n"
    "0x00004040      [0] = 100 (0x0064)\n"
    "0x00004042      [1] = 101 (0x0065)\n"
    "0x00004044    [1]\n"
    "0x00004044      [0] = 102 (0x0066)\n"
    "0x00004046      [1] = 103 (0x0067)\n"
    "0x00004048    [2]\n"
    "0x00004048      [0] = 104 (0x0068)\n"
    "0x0000404A      [1] = 105 (0x0069)\n"
    "0x00004050  un: union u\n"
    "0x00004050    .l (+0): long = 16909060 (0x01020304)\n"
    "0x00004050    .b (+0): unsigned char = LOWBYTE\n"
    "0x00004054  p_int: int * = 0x4000 <_i16>\n"
    "0x00004056  p_pt: struct point * = 0x4012 <_pt+2>\n"
    "0x00004058  p_chr: char * = 0x0000\n"
    "0x00004060  p_col: enum colour * = 0x400C <_i16+12>\n"
    "0x00004062  p_pts: struct point[3] * = 0x4034 <_pts+4>\n"
    "0x00004064  p_un: union u * = 0x4050 <_pts+32>\n"
    "0x00004066  p_p: int * * = 0x4054 <_pts+36>\n"
    "0x0000405A  name4: char[4] = \"ab\", after the NUL at [2]: 58\n"
    "0x00004068  name8: char[8] = \"ABCDEFGH\" (no NUL)\n"
    "0x00004070  counts: int[64]\n"
    "0x00004070    [0] = 1 (0x0001)\n"
    "0x00004072    [1] = 2 (0x0002)\n"
    "0x00004074    [2] = 3 (0x0003)\n"
    "0x00004076    [3..63] = 0 (0x0000)\n"
    "0x000040F0  word: u16 = 48879 (0xBEEF)\n"
    "0x000040F2  hidden: int = -32768 (0x8000)\n"
    "0x000040F4  half: int = ? (not in the dump: 0x40F5)\n"
    "0x000040F6  edge: long = ? (not in the dump: 0x40F8..0x40F9)\n"
    "0x00004200  gone: int = ? (not in the dump: 0x4200..0x4201)\n"
    "register    main.k: int, register 0x100A (no value: a dump holds no register)\n"
    "stack       main.b: int, frame offset -8 (no value: a dump holds no frame)\n"
    "unit other\n"
    "0x000040FC  hidden: int = 77 (0x004D)\n";

// Fills in the one value that depends on the byte order: un.b is the first byte of 0x01020304 in
// memory. The marker has to occur in kExpected, since replace throws when find gives npos.
std::string expected(bool big) {
  std::string s = kExpected;
  size_t at = s.find("LOWBYTE");
  s.replace(at, 7, big ? "1 (0x01)" : "4 (0x04)");
  return s;
}

// Cuts at the first "unit ", because the heading holds temp paths. When there is no such text the
// whole output comes back, so a failing comparison shows what the tool did print.
std::string body(const std::string& out) {  // without the heading (module and dump lines)
  size_t at = out.find("unit ");
  return at == std::string::npos ? out : out.substr(at);
}

TEST(IeeedumpValues, EveryKindOfTypeReadBackInBothByteOrders) {
  // One expected text serves both passes: the values are the same and only their bytes in the dump
  // and the module differ.
  for (bool big : {false, true}) {
    ToolResult r = values({built(big).hex}, big);
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(body(r.out), expected(big)) << (big ? "big-endian" : "little-endian");
    // The byte order stands in the heading, which body() cuts off, so it is looked for in the
    // whole output.
    EXPECT_NE(r.out.find(big ? "big-endian" : "little-endian"), std::string::npos);
  }
}

TEST(IeeedumpValues, HeadingSaysTheModulesFactsAndTheIntSizeOnce) {
  ToolResult r = values({built(false).hex});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string& dump = built(false).hex;
  // The heading is compared in full up to the first unit. Of the 8 areas only the first four are
  // listed, then dots; the 224 bytes are all of them together.
  EXPECT_EQ(r.out.substr(0, r.out.find("unit ")),
            "module " + built(false).module.path +
                ": 80166, little-endian, 8-bit MAUs, 2 MAUs per address\n"
                "int and unsigned: 16 bits, the processor's (the module does not give them; --int-bits)\n"
                "dump " + dump + ": 224 bytes in 8 areas: 0x4000..0x4016, 0x4018..0x4021, 0x4030..0x403B, 0x4040..0x404B, ...\n");
  // With 32-bit ints i16 also takes in the two bytes after it: FE FF 78 56 reads as 0x5678FFFE, so
  // the option changes how much is read and not just the heading.
  r = values({"--int-bits=32", "--var", "i16", built(false).hex});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("int and unsigned: 32 bits, from --int-bits (the module does not give them)\n"), std::string::npos);
  EXPECT_NE(r.out.find("i16: int = 1450770430 (0x5678FFFE)\n"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// One line of --var's answer: the part alone, under its unit.
TEST(IeeedumpValues, VarPicksAVariableOrAPartOfIt) {
  // A path is a variable with .field and [index] steps, with an optional unit and colon before it;
  // a local is written procedure.variable. The answer shows the full path at the part's own
  // address: pts[2].x is 0x4030 + 2 * 4 = 0x4038. A part that is an array, as grid[0], still lists
  // its elements.
  struct Case {
    const char* path;
    const char* shown;
  } cases[] = {
      {"i16", "unit kinds\n0x00004000  i16: int = -2 (0xFFFE)\n"},
      {"pt.y", "unit kinds\n0x00004012  pt.y: int = -1 (0xFFFF)\n"},
      {"out.p.y", "unit kinds\n0x0000401A  out.p.y: int = 32767 (0x7FFF)\n"},
      {"out.name", "unit kinds\n0x0000401E  out.name: char[4] = \"ab\"\n"},
      {"pts[2].x", "unit kinds\n0x00004038  pts[2].x: int = 20 (0x0014)\n"},
      {"grid[2][1]", "unit kinds\n0x0000404A  grid[2][1]: int = 105 (0x0069)\n"},
      {"grid[0]", "unit kinds\n0x00004040  grid[0]: int[2]\n0x00004040    [0] = 100 (0x0064)\n0x00004042    [1] = 101 (0x0065)\n"},
      {"counts[63]", "unit kinds\n0x000040EE  counts[63]: int = 0 (0x0000)\n"},
      {"fl.hi", "unit kinds\n0x00004015  fl.hi (bits 11..15): signed:5 = -3 (0x1D)\n"},
      {"kinds:hidden", "unit kinds\n0x000040F2  hidden: int = -32768 (0x8000)\n"},
      {"other:hidden", "unit other\n0x000040FC  hidden: int = 77 (0x004D)\n"},
      {"main.k", "unit kinds\nregister    main.k: int, register 0x100A (no value: a dump holds no register)\n"},
  };
  // The path is added to each message because all cases share these lines.
  for (const Case& c : cases) {
    ToolResult r = values({"--var", c.path, built(false).hex});
    ASSERT_EQ(r.rc, 0) << c.path << ": " << r.err;
    EXPECT_EQ(body(r.out), c.shown) << c.path;
  }
  // Covers both spellings, --var=X and --var X. pt.x at 0x4010 comes before i16 at 0x4000, so the
  // order is that of the options, and the unit is named once for both.
  ToolResult r = values({"--var=pt.x", "--var", "i16", built(false).hex});  // repeatable, in the order given
  EXPECT_EQ(body(r.out), "unit kinds\n0x00004010  pt.x: int = 1 (0x0001)\n0x00004000  i16: int = -2 (0xFFFE)\n");
}

TEST(IeeedumpValues, VarThatNamesNothingSaysWhy) {
  // Each path stops at a different step of the lookup: the variable, the unit, the field, the
  // index, or a part of something without parts. A static found in two units is an error that
  // lists the choices, not a pick of the first.
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"nothing", "ieeedump: no variable nothing\n"},
      {"hidden", "ieeedump: hidden is a variable of more than one unit or procedure: kinds:hidden other:hidden\n"},
      {"other:i16", "ieeedump: no variable i16 in unit other\n"},
      {"pt.z", "ieeedump: pt has no field z\n"},
      {"i16.x", "ieeedump: i16 is no structure or union: it has no field x\n"},
      {"pts[3]", "ieeedump: pts[3]: the index lies outside 0..2\n"},
      {"pts[-1]", "ieeedump: pts[-1]: the index lies outside 0..2\n"},
      {"pts[x]", "ieeedump: [x]: an index is a number\n"},
      {"i16[0]", "ieeedump: i16 is no array with bounds\n"},
      {"fl.lo.x", "ieeedump: fl.lo is a bit field: it has no parts\n"},
      {"main.b.x", "ieeedump: main.b has no address: its parts are not in a dump\n"},
  };
  for (const Case& c : cases) {
    ToolResult r = values({"--var", c.path, built(false).hex});
    // The whole of err is compared, so the message has to be the only line.
    EXPECT_EQ(r.rc, 1) << c.path;
    EXPECT_EQ(r.err, c.message) << c.path;
  }
}

// The dump after an interrupt: a counter, one element, one field and a bit
// field changed; the rest the same.
TEST(IeeedumpValues, DiffShowsOnlyWhatChangedUnderWhatHoldsIt) {
  // Starts from a copy of the shared dump, so the bytes set below are the only differences.
  Mem after = known_values(false);
  after.put(0x4000, 0xFFFF, 2);  // i16
  after.put(0x4044, 0x1234, 2);  // grid[1][0]
  after.put(0x401C, 0, 2);       // out.c
  // Only the first byte changes, from 0x05 to 0x06. It holds lo in its low three bits, while hi
  // lies in the byte at 0x4015, so hi must stay out of the answer.
  after.bytes[0x4014] = 0x06;    // fl.lo
  std::string later = write_temp_file("later.hex", after.hex());
  ToolResult r = values({"--diff", built(false).hex, later});
  ASSERT_EQ(r.rc, 0) << r.err;
  // A changed part appears under the lines of the variable and the elements that hold it, and its
  // unchanged neighbours are left out: grid shows [1] and [0], but not the other five numbers.
  EXPECT_EQ(body(r.out),
            "unit kinds\n"
            "0x00004000  i16: int = -2 (0xFFFE) -> -1 (0xFFFF)\n"
            "0x00004014  fl: struct flags\n"
            "0x00004014    .lo (bits 0..2): unsigned:3 = 5 (0x5) -> 6 (0x6)\n"
            "0x00004018  out: struct outer\n"
            "0x0000401C    .c (+4): enum colour = GREEN (2) -> RED (0)\n"
            "0x00004040  grid: int[3][2]\n"
            "0x00004044    [1]\n"
            "0x00004044      [0] = 102 (0x0066) -> 4660 (0x1234)\n");
  EXPECT_NE(r.out.find("before: dump "), std::string::npos);
  EXPECT_NE(r.out.find("after:  dump "), std::string::npos);
  // A variable that only the dump after holds shows as it does without --diff.
  std::string none = write_temp_file("none.hex", ":00000001FF\r\n");
  // The dump before holds an end record alone, which is a valid dump of no bytes, unlike an empty
  // file. The missing side shows as ? with its address range, and an array has {...} on the other
  // side with its elements below.
  r = values({"--diff", "--var", "counts", "--var", "i16", none, built(false).hex});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(body(r.out),
            "unit kinds\n"
            "0x00004070  counts: int[64] = ? (not in the dump: 0x4070..0x40EF) -> {...}\n"
            "0x00004070    [0] = 1 (0x0001)\n"
            "0x00004072    [1] = 2 (0x0002)\n"
            "0x00004074    [2] = 3 (0x0003)\n"
            "0x00004076    [3..63] = 0 (0x0000)\n"
            "0x00004000  i16: int = ? (not in the dump: 0x4000..0x4001) -> -2 (0xFFFE)\n");
  // half, edge and gone lack bytes in both dumps, and that counts as no difference.
  r = values({"--diff", built(false).hex, built(false).hex});
  EXPECT_TRUE(r.out.ends_with("\nno value differs\n")) << r.out;
  // JSON gives a flat list with one entry per changed value, under its full path with the unit;
  // 16452 is 0x4044. Only grid is asked for, so the other changes in later do not appear.
  r = values({"--diff", "--json", "--var", "grid", built(false).hex, later});
  EXPECT_NE(r.out.find("\"changes\": [\n  {\"path\": \"kinds:grid[1][0]\", \"address\": 16452, "
                       "\"before\": \"102 (0x0066)\", \"after\": \"4660 (0x1234)\"}\n]}\n"),
            std::string::npos)
      << r.out;
}

// The whole text is compared, so the order of the keys is fixed as well. Addresses are decimal:
// 16404 is 0x4014. In a folded run size is that of one element: 3 to 63 has size 2. half has
// "missing" in place of a value, and main.b a frame offset in place of an address.
TEST(IeeedumpValues, JsonGivesTheSameTree) {
  ToolResult r = values({"--json", "--var", "fl", "--var", "counts", "--var", "main.b", "--var", "half", built(false).hex});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"module\": \"" + built(false).module.path +
                "\", \"processor\": \"80166\", \"byte_order\": \"little\", \"bits_per_mau\": 8, \"maus_per_address\": 2, "
                "\"int_bits\": 16, \"variables\": [\n"
                "  {\"unit\": \"kinds\", \"kind\": \"global\", \"name\": \"fl\", \"type\": \"struct flags\", \"address\": 16404, "
                "\"size\": 3, \"fields\": [{\"name\": \"lo\", \"bits\": \"0..2\", \"type\": \"unsigned:3\", \"address\": 16404, "
                "\"size\": 1, \"value\": \"5 (0x5)\", \"number\": 5}, {\"name\": \"hi\", \"bits\": \"11..15\", \"type\": "
                "\"signed:5\", \"address\": 16405, \"size\": 1, \"value\": \"-3 (0x1D)\", \"number\": -3}, {\"name\": \"tag\", "
                "\"offset\": 2, \"type\": \"unsigned char\", \"address\": 16406, \"size\": 1, \"value\": \"126 (0x7E)\", "
                "\"number\": 126}]},\n"
                "  {\"unit\": \"kinds\", \"kind\": \"global\", \"name\": \"counts\", \"type\": \"int[64]\", \"address\": 16496, "
                "\"size\": 128, \"elements\": [{\"first\": 0, \"last\": 0, \"address\": 16496, \"size\": 2, \"value\": \"1 "
                "(0x0001)\", \"number\": 1}, {\"first\": 1, \"last\": 1, \"address\": 16498, \"size\": 2, \"value\": \"2 "
                "(0x0002)\", \"number\": 2}, {\"first\": 2, \"last\": 2, \"address\": 16500, \"size\": 2, \"value\": \"3 "
                "(0x0003)\", \"number\": 3}, {\"first\": 3, \"last\": 63, \"address\": 16502, \"size\": 2, \"value\": \"0 "
                "(0x0000)\", \"number\": 0}]},\n"
                "  {\"unit\": \"kinds\", \"name\": \"b\", \"procedure\": \"main\", \"kind\": \"stack\", \"type\": \"int\", "
                "\"frame_offset\": -8},\n"
                "  {\"unit\": \"kinds\", \"kind\": \"global\", \"name\": \"half\", \"type\": \"int\", \"address\": 16628, "
                "\"size\": 2, \"missing\": \"0x40F5\"}\n"
                "]}\n");
}

// A raw binary at --base and an Intel hex dump together: each covers its
// area; the later dump wins where they overlap.
TEST(IeeedumpValues, RawBinariesAtTheirBaseAndSeveralDumpsTogether) {
  // Bytes 0x4000..0x400F are all set in known_values, so this raw piece contains no filler.
  Mem m = known_values(true);
  std::string raw = write_temp_file("ram.bin", m.raw(0x4000, 0x400F));
  Mem high;
  // Must match the big-endian module used below; in the default order the two bytes of gone would
  // be swapped and read 0xB2A1.
  high.big = true;
  // 0xA1B2 is 41394, which as a signed 16-bit int is 41394 - 65536 = -24142.
  high.put(0x4200, 0xA1B2, 2);  // gone, from a second dump
  high.put(0x4000, 0x0102, 2);  // i16 again: the hex dump comes later and wins
  std::string hex = write_temp_file("high.hex", high.hex());
  // --base applies to the dump right after it, so ram.bin is read as raw bytes from 0x4000 and the
  // next file as Intel hex. i16 is in both; u32 and col come from the raw file and gone from the
  // hex file.
  ToolResult r = values({"--var", "u32", "--var", "col", "--var", "gone", "--var", "i16", "--base", "0x4000", raw, hex}, true);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(body(r.out),
            "unit kinds\n"
            "0x00004002  u32: unsigned long = 305419896 (0x12345678)\n"
            "0x0000400C  col: enum colour = BLUE (7)\n"
            "0x00004200  gone: int = -24142 (0xA1B2)\n"
            "0x00004000  i16: int = 258 (0x0102)\n");
  // The line in the heading counts the raw file by itself, before the other dump is laid over it.
  EXPECT_NE(r.out.find("ram.bin: 16 bytes in 1 area: 0x4000..0x400F\n"), std::string::npos) << r.out;
}

// Elements the dump does not hold fold into one run that names all their
// bytes; an element that misses a part of its bytes stands alone.
TEST(IeeedumpValues, MissingElementsSayWhichBytesAreMissing) {
  Mem m = known_values(false);
  // Six bytes give elements 0 to 2, and one more byte, 0x09 at 0x4076, is the first half of
  // element 3. The tool must not make a number of that half, and must name 0x4077 as the missing
  // byte.
  std::string raw = write_temp_file("part.bin", m.raw(0x4070, 0x4075) + std::string(1, '\x09'));
  // The base is hex with or without 0x: 4070 here means 0x4070.
  ToolResult r = values({"--var", "counts", "--base", "4070", raw});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(body(r.out),
            "unit kinds\n"
            "0x00004070  counts: int[64]\n"
            "0x00004070    [0] = 1 (0x0001)\n"
            "0x00004072    [1] = 2 (0x0002)\n"
            "0x00004074    [2] = 3 (0x0003)\n"
            "0x00004076    [3] = ? (not in the dump: 0x4077)\n"
            "0x00004078    [4..63] = ? (not in the dump: 0x4078..0x40EF)\n");
}

TEST(IeeedumpValues, DamagedDumpsAndModulesAndBadOptionsExitOne) {
  std::string good = known_values(false).hex();
  // Takes off the end record only. What is left consists of complete lines with right checksums,
  // so the missing end is the only fault and the line count in the message is the number of line
  // ends.
  std::string cut = good.substr(0, good.rfind(":00000001FF"));
  std::string bad_sum = good;
  // Changes the last digit of the first record's checksum. The bytes of that record add up to 0x1E
  // in the low byte, so the checksum is E2 and becomes E3: still hex digits, but a wrong sum.
  bad_sum[bad_sum.find("\r\n") - 1] ^= 1;
  // Each dump has one fault, so the message shows which check found it. In the short record the
  // count of 4 data bytes asks for 4 + 4 + 1 = 9 bytes and the line has 5; record type 06 has a
  // right checksum so that the type is what fails.
  struct Case {
    const char* name;
    std::string dump, message;
  } cases[] = {
      {"cut", cut,
       ": the dump ends after line " + std::to_string(std::count(cut.begin(), cut.end(), '\n')) +
           " without an end record (type 01): it is cut\n"},
      {"checksum", bad_sum, ": line 1: checksum 0x"},
      {"short record", ":0400000001\r\n", ": line 1: the record ends after 5 of its 9 bytes\n"},
      {"not hex digits", ":02000000GG00FE\r\n", ": line 1: a record holds hex digits only\n"},
      {"type", ":00000006FA\r\n", ": line 1: record type 06 is none of 00 to 05\n"},
      {"long", ":0000000100FF\r\n", ": line 1: the record is longer than its count of 0 data bytes says\n"},
      {"binary", std::string("\x01\x02", 2), ": not Intel hex (no ':' at its start); a raw binary goes after --base ADDRESS\n"},
      {"empty", "", ": the dump ends after line 0 without an end record (type 01): it is cut\n"},
  };
  for (const Case& c : cases) {
    // The file is written anew for each case and read at once, so one name is enough.
    std::string path = write_temp_file("d.hex", c.dump);
    ToolResult r = values({path});
    EXPECT_EQ(r.rc, 1) << c.name;
    // Tests that err begins with the tool name, the path and the message: "ieeedump: " is 10
    // characters, and the substring ends where the message does. Text after it is allowed, which
    // the checksum case needs because its message stops at 0x.
    EXPECT_EQ(r.err.substr(0, 10 + path.size() + c.message.size()).find("ieeedump: " + path + c.message), 0u)
        << c.name << ": " << r.err;
  }
  // A module cut short.
  std::string module = built(false).module.bytes;
  // Half of a good module: the beginning is right and the records break off later, so the fault is
  // met while reading. The offset depends on the module, so only the text before it is compared.
  std::string cut_module = write_temp_file("cut.ieee", module.substr(0, module.size() / 2));
  ToolResult r = ieeedump({"--values", cut_module, built(false).hex});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("ieeedump: " + cut_module + ": damaged module: offset 0x"), std::string::npos) << r.err;
  // These command lines are given whole, since what they test is which arguments are there and in
  // what order: a base with no dump after it, one dump for --diff, or no dump at all.
  struct Usage {
    std::vector<std::string> args;
    const char* first_line;
  } usages[] = {
      {{"--values", built(false).module.path}, "ieeedump: --values needs a dump: Intel hex, or a raw binary after --base ADDRESS\n"},
      {{"--values", "--diff", built(false).module.path, built(false).hex}, "ieeedump: --diff compares two dumps: BEFORE and AFTER\n"},
      {{"--values", built(false).module.path, "--base", "xyz", built(false).hex}, "ieeedump: --base takes a hex address, not xyz\n"},
      {{"--values", built(false).module.path, built(false).hex, "--base", "100"}, "ieeedump: --base names the address of the raw dump after it: no dump follows\n"},
      {{"--values", "--int-bits=12", built(false).module.path, built(false).hex}, "ieeedump: --int-bits is 8, 16, 32 or 64, not 12\n"},
      {{"--values", "--where", "100", built(false).module.path, built(false).hex}, "ieeedump: --where does not go with --values\n"},
  };
  for (const Usage& u : usages) {
    ToolResult r2 = ieeedump(u.args);
    EXPECT_EQ(r2.rc, 1) << u.first_line;
    // Compares the first line alone, with its line end, so more text may follow. If err had no
    // line end, find gives npos, the + 1 wraps to 0 and the empty string fails the comparison.
    EXPECT_EQ(r2.err.substr(0, r2.err.find('\n') + 1), u.first_line);
  }
}

}  // namespace

namespace {

// The three addressings of Intel hex place the same bytes: 16-bit offsets
// alone, 02 records (segment * 16) and 04 records (upper 16 bits); the
// start records 03 and 05 place nothing.
TEST(IeeedumpValues, IntelHexOfEachAddressingPlacesTheSameBytes) {
  // All four place FE FF at 0x4000. The segment case has 0x0300 * 16 = 0x3000 plus the offset
  // 0x1000; the linear case has an upper half of 0 plus the offset 0x4000. The last one has
  // lower-case digits and bare line feeds.
  struct Case {
    const char* name;
    const char* hex;
  } cases[] = {
      {"8-bit", ":02400000FEFFC1\r\n:00000001FF\r\n"},
      {"16-bit segments", ":020000020300F9\r\n:0400000300001234B3\r\n:02100000FEFFF1\r\n:00000001FF\r\n"},
      {"32-bit linear", ":020000040000FA\r\n:0400000500001234B1\r\n:02400000FEFFC1\r\n:00000001FF\r\n"},
      {"lower case, LF", ":02400000feffc1\n:00000001ff\n"},
  };
  for (const Case& c : cases) {
    std::string path = write_temp_file("a.hex", c.hex);
    // Asking for i16 alone keeps the answer short: the dumps hold just its two bytes, and the rest
    // would show as missing.
    ToolResult r = values({"--var", "i16", path});
    ASSERT_EQ(r.rc, 0) << c.name << ": " << r.err;
    EXPECT_EQ(body(r.out), "unit kinds\n0x00004000  i16: int = -2 (0xFFFE)\n") << c.name;
  }
}

}  // namespace

namespace {

// A module without debug information: the heading, and a line that says why
// nothing follows.
TEST(IeeedumpValues, AModuleWithoutDebugInformationHasNoVariables) {
  // The dump is still given because --values asks for one before anything else is shown. A module
  // with nothing to list is no error, hence rc 0.
  QueryModule m = module_of(one_code_section().build());
  ToolResult r = ieeedump({"--values", m.path, built(false).hex});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("\nno variables: the module holds no debug information on them\n")) << r.out;
}

}  // namespace

namespace {

// A structure that holds itself (a damaged or odd module) ends in a note, not
// in a recursion without end.
TEST(IeeedumpValues, AStructureThatHoldsItselfEndsInANote) {
  // Field again of type 10 is of type 10 itself, at offset 0, so each level lies at the same
  // address 0x4000 and no size or address would stop the descent.
  std::string units = std::string(R"(
sym class=4 name=self.obj
sym class=80 value=16 name=self.c
sym class=82 value=1
sym class=45 desc=1 value=0x100000 name=int
sym class=40 desc=10 name=loop
sym class=23 desc=10 value=0 name=again
sym class=18 value=16
sym class=22 desc=10 value=0x4000 name=knot
)");
  AoutBuilder b;
  b.section("data", 0x4000, 0x10);
  b.debug_text(units);
  QueryModule m = module_of(b.build());
  // The shared little-endian dump fits because knot lies at 0x4000, which it holds.
  ToolResult r = ieeedump({"--values", m.path, built(false).hex});
  ASSERT_EQ(r.rc, 0) << r.err;
  // The blanks before .again are the indentation, two for each level, so this text also fixes the
  // depth at which the tool gives up. A change of that limit needs a change here.
  EXPECT_NE(r.out.find("0x00004000                                    .again (+0): struct loop = (types nested too deep)\n"),
            std::string::npos)
      << r.out;
}

}  // namespace

namespace {

// The sparse memory of the dumps: stretches that touch or overlap become one
// area, the later bytes winning; a read says which bytes are held.
TEST(DumpMemoryTest, LaterBytesWinAndTouchingStretchesJoin) {
  DumpMemory m;
  auto put = [&](uint64_t at, std::string_view bytes) {
    m.put(at, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  };
  put(0x10, "abcd");
  put(0x14, "efgh");       // touches: one area
  put(0x20, "wxyz");       // apart
  // Seventeen characters cover 0x12..0x22. They replace "cd" and "efgh", fill the gap 0x18..0x1F
  // and replace "wxy", so only "ab" in front and "z" at 0x23 remain of the earlier bytes.
  put(0x12, "CDEFGHIJKLMNOPQRS");  // over the end of the first and into the second
  // An area is a pair of its first address and the address after its last byte: 0x10..0x23 is
  // {0x10, 0x24}.
  std::vector<std::pair<uint64_t, uint64_t>> want = {{0x10, 0x24}};
  EXPECT_EQ(m.areas(), want);
  // 0x16 bytes from 0x0F on: one before the area, its 0x14 bytes, and one after it, so both edges
  // are tested in one read.
  uint8_t got[0x16];
  std::vector<bool> held;
  // get returns how many of the bytes are held, 0x14 of the 0x16 asked for, and sets held to one
  // flag per byte asked for.
  EXPECT_EQ(m.get(0x0F, got, held, sizeof got), 0x14u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got) + 1, 0x14), "abCDEFGHIJKLMNOPQRSz");
  EXPECT_FALSE(held.front());
  EXPECT_TRUE(held[1]);
  // Index 0x14 is address 0x0F + 0x14 = 0x23, the last byte held.
  EXPECT_TRUE(held[0x14]);
  EXPECT_FALSE(held.back());
  EXPECT_EQ(got[0], 0);  // a byte not held reads 0 in the copy, and held says so
  uint8_t four[4];
  // get_all is true only when the whole stretch is held: 0x20..0x23 just fits, 0x21..0x24 runs
  // over the end, and 0x0F..0x12 starts before the area.
  EXPECT_TRUE(m.get_all(0x20, four, 4));
  EXPECT_FALSE(m.get_all(0x21, four, 4));
  EXPECT_FALSE(m.get_all(0x0F, four, 4));
  DumpMemory other;
  // The byte at 0x24 touches the end of the area in m, so merge has to join it as put does and
  // leave one area, now ending at 0x25.
  other.put(0x24, reinterpret_cast<const uint8_t*>("!"), 1);
  m.merge(other);
  want = {{0x10, 0x25}};
  EXPECT_EQ(m.areas(), want);
}

}  // namespace
