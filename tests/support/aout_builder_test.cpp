// The test builder itself: where its arithmetic could silently mislead every
// other test (block positions, name offsets, stored sizes, the narrow layout).
#include "tests/support/aout_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/hexstr.h"
#include "tests/support/temp_file.h"

namespace {

// Decodes symbol record i from the serialised bytes at the position that the
// header of those bytes gives (the readers' formula), not the builder's own.
aout::SymRec symbol_from_bytes(const std::string& bytes, const AoutFile& f, uint64_t i) {
  // The record position comes from f's layout while the data comes from bytes, so bytes must be
  // what f serialises to at that moment. Nothing checks i against the record count.
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + f.layout().symbol_at(i);
  aout::SymRec s;
  s.name = aout::get_u32le(p);
  s.type = aout::get_u16le(p + 4);
  s.desc = aout::get_u16le(p + 6);
  s.value = aout::get_u32le(p + 8);
  // A wide record is 14 bytes with the section in its last two. A narrow one is 12 bytes and packs
  // the section into the low bits of type, so reading at p + 12 would run into whatever follows
  // the record.
  if (f.wide) s.section = aout::get_u16le(p + 12);
  return s;
}

// "n<i>", built by appending: g++ 12 at -O2 warns falsely (-Wrestrict) about
// a literal + std::string temporary.
std::string numbered(int i) {
  std::string s = "n";
  s += std::to_string(i);
  return s;
}

// Offsets count from the start of the file, not of the name area. A name without a closing NUL
// runs to the end of bytes, and an offset beyond the end makes substr throw std::out_of_range.
std::string cstring_at(const std::string& bytes, uint32_t offset) {
  return bytes.substr(offset, bytes.find('\0', offset) - offset);
}

TEST(AoutBuilder, SmallFileBytesArePinned) {
  // stored, hole, align and kind apply to the section added last. The symbol refers to its section
  // by name, which build() turns into a number; the first section gets number 2.
  AoutFile f = AoutBuilder()
                   .section("code", 0x1000, 4)
                   .stored("01 02")
                   .hole(0x1002, 0x1004)
                   .align(2)
                   .kind(0x78)
                   .symbol("_main", {.cls = 0, .flags = 0xC0, .value = 0x1000, .section = "code"})
                   .build();
  // The name offset 0x48 is 22 (header) + 20 (section) + 2 (image) + 2 * 14 (symbols) = 72. The
  // second name follows "_main" and its NUL, 6 bytes on, at 0x4E.
  EXPECT_EQ(hex(f.bytes()),
            // header: magic, version 4, processor 6, flags, 1 section, 0 skipped, 2 symbols,
            // image 2, names 11, count extension
            "01 00 04 06 00 00 01 00 00 00 02 00 02 00 00 00 0B 00 00 00 00 00 "
            // section: start 0x1000, size 4, unused, stored 2, align 2
            "00 10 00 00 04 00 00 00 00 00 00 00 02 00 00 00 02 00 00 00 "
            "01 02 "  // image
            // _main: name at 0x48, class 0 flags C0, value 0x1000, section 2
            "48 00 00 00 C0 00 00 00 00 10 00 00 02 00 "
            // own record: name at 0x4E, class 1, desc 0x7800, value 0x1000, section 2
            "4E 00 00 00 00 01 00 78 00 10 00 00 02 00 "
            "5F 6D 61 69 6E 00 63 6F 64 65 00 "  // "_main\0code\0"
            // range header (count 1), hole 0x1002..0x1004 of section 2
            "00 00 00 00 01 00 00 00 00 00 00 00 02 10 00 00 04 10 00 00 02 00");
}

// bytes() serialises the fields as they stand at the call and does not derive them again, so a
// test can build a valid file and then make single fields disagree with the contents.
TEST(AoutBuilder, OverriddenFieldsAreWrittenAsTheyStand) {
  AoutFile f = AoutBuilder().magic(0x0401).section("a", 0, 2).build();
  std::string before = f.bytes();
  f.header.image_size += 1;
  f.sections[0].stored = 7;
  // The section has no holes, so the range part consists of its header alone and dropping it
  // shortens the file by exactly kRangeHeader.
  f.range_part = false;
  std::string after = f.bytes();
  ASSERT_EQ(after.size(), before.size() - aout::kRangeHeader);
  EXPECT_EQ(hex(before.substr(0, 2)), "01 04");
  // The image size goes from 2 to 3, so only its low byte changes and comparing one byte is
  // enough.
  EXPECT_EQ(after[aout::kOffImage], before[aout::kOffImage] + 1);
  // The stored size is the fourth 32-bit field of a section record, hence 12 bytes into the first
  // record after the header.
  EXPECT_EQ(after[aout::kHeaderWide + 12], 7);
  EXPECT_EQ(f.truncated(5), after.substr(0, 5));
}

TEST(AoutBuilder, CountExtensionCarriesTheHighBitsAndBlocksLieWhereReadersLook) {
  AoutBuilder b;
  b.section("s", 0x100, 3).skipped(0x10001);
  const int n = 0x10005;  // plus the section's own record
  for (int i = 0; i < n; ++i) {
    // Only every thousandth symbol and those from 0x10000 up get a name; the others have an empty
    // one. The indices checked below must be among the named ones.
    b.symbol({.cls = 0, .value = i, .name = i % 1000 == 0 || i >= 0x10000 ? numbered(i) : ""});
  }
  AoutFile f = b.build();
  // With the own record there are 0x10006 symbols: 0x0006 stays in the 16-bit field and the 1
  // above it goes to the extension. The 0x10001 skipped records split the same way, and each high
  // part takes one byte of 0x0101.
  EXPECT_EQ(f.header.symbols, 0x0006);
  EXPECT_EQ(f.header.skipped, 0x0001);
  EXPECT_EQ(f.header.count_ext, 0x0101);

  std::string bytes = f.bytes();
  aout::Layout lay = f.layout();
  EXPECT_EQ(lay.symbols, n + 1u);
  // Header 22, one section record 20, image 3, then 10 bytes for each skipped record.
  EXPECT_EQ(lay.symbols_at, 22u + 20 + 3 + 10u * 0x10001);
  // Without holes the range header is the last thing in the file, so its end must meet the end of
  // the bytes.
  EXPECT_EQ(lay.ranges_at + aout::kRangeHeader, bytes.size());
  // The first record, one in the middle, the first whose index needs more than 16 bits, and the
  // last before the own record.
  for (int i : {0, 1000, 0x10000, n - 1}) {
    aout::SymRec s = symbol_from_bytes(bytes, f, i);
    EXPECT_EQ(s.value, static_cast<uint32_t>(i));
    EXPECT_EQ(cstring_at(bytes, s.name), numbered(i));
  }
  // An empty name is stored as offset 0, not as the offset of an empty string.
  EXPECT_EQ(symbol_from_bytes(bytes, f, 1).name, 0u);
  aout::SymRec own = symbol_from_bytes(bytes, f, n);
  EXPECT_EQ(cstring_at(bytes, own.name), "s");
  EXPECT_EQ(own.section, 2);
}

// Symbols added by symbol() and debug() share one list in call order, and the section's own record
// comes after them, here at index 4.
TEST(AoutBuilder, NamesAreAbsoluteOffsetsIntoTheNameArea) {
  std::string long_name(200, 'L');
  AoutFile f = AoutBuilder()
                   .section("code", 0, 8)
                   .symbol(long_name, {})
                   .symbol("", {.cls = 36})
                   .symbol("x", {.name_offset = 0xFFFFFF00})
                   .debug({.cls = 45, .name = "unsigned int"})
                   .build();
  std::string bytes = f.bytes();
  EXPECT_EQ(f.layout().names_at, bytes.size() - aout::kRangeHeader - f.names.size());
  EXPECT_EQ(cstring_at(bytes, f.symbols[0].name), long_name);
  EXPECT_EQ(f.symbols[1].name, 0u);
  // An explicit name_offset is written unchanged, even where it points far outside the file.
  EXPECT_EQ(f.symbols[2].name, 0xFFFFFF00u);
  EXPECT_EQ(cstring_at(bytes, f.symbols[3].name), "unsigned int");
  EXPECT_EQ(f.name_at(f.symbols[4].name), "code");
  EXPECT_EQ(f.find_symbol("unsigned int"), 3);
  EXPECT_EQ(f.find_symbol("x"), -1);  // its name lies outside the name area
}

TEST(AoutBuilder, StoredSizesFollowHolesKindsAndExplicitContents) {
  AoutFile f = AoutBuilder()
                   .section("text", 0x100, 0x40)
                   .hole(0x110, 0x120)
                   .hole(0x130, 0x138)  // 0x40 - 0x18
                   .section("bss", 0x200, 0x20)
                   .hole(0x200, 0x220)  // all hole
                   .section("vec", 0, 8)
                   .kind(aout::kKindNoRanges)
                   .fill(0xAA)
                   .section("given", 0x300, 4)
                   .stored("11 22 33")  // length wins
                   .range({.section = "text", .start = 0x1000, .end = 0x1010})
                   .build();
  ASSERT_EQ(f.sections.size(), 4u);
  // Without explicit contents the stored size is the section size less its holes: 0x40 - 0x10 -
  // 0x08 = 0x28.
  EXPECT_EQ(f.sections[0].stored, 0x28u);
  EXPECT_EQ(f.sections[1].stored, 0u);
  EXPECT_EQ(f.sections[2].stored, 8u);
  EXPECT_EQ(f.sections[3].stored, 3u);
  EXPECT_EQ(f.header.image_size, 0x28u + 8 + 3);
  EXPECT_EQ(f.image.size(), f.header.image_size);
  EXPECT_EQ(hex(f.image.substr(0, 3)), "00 01 02");  // section 0's pattern
  // The all-hole section adds nothing to the image, so the 8 fill bytes of "vec" start right at
  // 0x28 and the first given byte follows them.
  EXPECT_EQ(hex(f.image.substr(0x28, 9)), "AA AA AA AA AA AA AA AA 11");

  // Holes grouped by section in section order, then the explicit record.
  ASSERT_EQ(f.ranges.size(), 4u);
  EXPECT_EQ(f.range_header[2], 4);
  EXPECT_EQ(f.ranges[0].section, 2);
  EXPECT_EQ(f.ranges[1].end, 0x138u);
  EXPECT_EQ(f.ranges[2].section, 3);
  EXPECT_EQ(f.ranges[3].start, 0x1000u);
  EXPECT_EQ(f.ranges[3].section, 2);

  // Own records: the last four, in section order.
  ASSERT_EQ(f.symbols.size(), 4u);
  EXPECT_EQ(f.name_at(f.symbols[2].name), "vec");
  EXPECT_EQ(f.symbols[2].type, 0x0100);
  // The kind sits in the high byte of desc, as class 1 sits in the high byte of type.
  EXPECT_EQ(f.symbols[2].desc, 0x7900);
  EXPECT_EQ(f.symbols[2].section, 4);
  EXPECT_EQ(f.symbols[3].value, 0x300u);
}

TEST(AoutBuilder, OwnRecordsCanBeReplacedOrLeftOut) {
  AoutFile f = AoutBuilder()
                   .section("a", 0, 0)
                   .no_own_record()
                   .section("b", 0, 0)
                   .own_record({.cls = 0, .desc = 0x7800, .name = "bee"})
                   .build();
  ASSERT_EQ(f.symbols.size(), 1u);
  EXPECT_EQ(f.symbols[0].type, 0);
  // The replacement record gives no section, so the builder fills in the number of the section it
  // belongs to. That number is still 3, although the first section has no record.
  EXPECT_EQ(f.symbols[0].section, 3);
  EXPECT_EQ(f.name_at(f.symbols[0].name), "bee");
}

// The narrow header is 20 bytes because it has no count extension.
TEST(AoutBuilder, NarrowLayoutBytesArePinned) {
  AoutFile f = AoutBuilder()
                   .narrow()
                   .magic(0x0401)
                   .section("s", 0x20, 3)
                   .stored("AB CD")
                   .hole(0x21, 0x22)
                   .symbol({.cls = 0x24, .flags = 0xC0, .desc = 5, .value = -1, .section = 2})
                   .build();
  EXPECT_FALSE(f.count_ext);
  EXPECT_EQ(hex(f.bytes()),
            // header: magic 0x0401, version 1, processor 1, 1 section, 2 symbols, image 2, names 2
            "01 04 01 01 00 00 01 00 00 00 02 00 02 00 00 00 02 00 00 00 "
            "20 00 00 00 03 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 "
            "AB CD "
            // class 0x24, flags C0 with section 2 in bits 0-5
            "00 00 00 00 C2 24 05 00 FF FF FF FF "
            // own record: name at 0x42 (20 + 20 + 2 + 24), class 1 with section 2
            "42 00 00 00 02 01 00 00 20 00 00 00 "
            "73 00 "
            // range header, then section 2 in bits 0-5 of the first field
            "00 00 00 00 01 00 00 00 02 00 00 00 21 00 00 00 22 00 00 00");
}

// In the text form, # starts a comment, blank lines are skipped, and name= takes the rest of the
// line, so a name may hold spaces. Class 128 and type 0x8000 describe the same type field, as 128
// * 256 = 0x8000.
TEST(AoutBuilder, TextFormMakesTheSameRecordsAsTheStructForm) {
  AoutFile text = AoutBuilder()
                      .section("code", 0x1000, 2)
                      .debug_text(R"(
                          # a unit
                          sym class=4 name=main.c
                          sym class=37 flags=0x80 desc=0x101 value=0x1000 section=code name=_main
                          sym class=6 value=-4   # frame
                          sym class=45 desc=5 section=2 name=unsigned int
                          sym class=128 type=0x8000 name_offset=0x10
                      )")
                      .build();
  AoutFile structs =
      AoutBuilder()
          .section("code", 0x1000, 2)
          .debug({.cls = 4, .name = "main.c"})
          .debug({.cls = 37, .flags = 0x80, .desc = 0x101, .value = 0x1000, .section = "code", .name = "_main"})
          .debug({.cls = 6, .value = -4})
          .debug({.cls = 45, .desc = 5, .section = 2, .name = "unsigned int"})
          .debug({.type = 0x8000, .name_offset = 0x10})
          .build();
  EXPECT_EQ(hex(text.bytes()), hex(structs.bytes()));
  EXPECT_EQ(text.symbols[2].value, 0xFFFFFFFCu);
}

// In order: no class, a class that is no number, an unknown key, an unknown record word, and a key
// without a value.
TEST(AoutBuilder, TextFormErrorsNameTheLine) {
  for (const char* bad : {"sym desc=1", "sym class=x", "sym class=1 colour=2", "symbol class=1", "sym class=1 desc"}) {
    try {
      AoutBuilder().debug_text(std::string("\n") + bad);
      ADD_FAILURE() << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
  }
}

TEST(AoutBuilder, RefusesWhatTheLayoutCannotHold) {
  EXPECT_THROW(AoutBuilder().symbol({.section = "none"}).build(), std::invalid_argument);
  // The narrow layout has six bits for the section, so 63 is the highest number that fits.
  EXPECT_THROW(AoutBuilder().narrow().symbol({.section = 64}).build(), std::invalid_argument);
  EXPECT_THROW(AoutBuilder().section("s", 0, 4).hole(0, 8).build(), std::invalid_argument);
  // A hole needs a section before it; this throws in the call itself, without build().
  EXPECT_THROW(AoutBuilder().hole(0, 8), std::invalid_argument);
  // The class has one byte, so 255 is its limit.
  EXPECT_THROW(AoutBuilder().symbol({.cls = 256}).build(), std::invalid_argument);
}

TEST(AoutBuilder, WriteTempWritesTheBytesToAFreshPath) {
  AoutFile f = AoutBuilder().section("s", 0, 4).build();
  std::string p1 = f.write_temp("x.out"), p2 = f.write_temp("x.out");
  EXPECT_NE(p1, p2);
  EXPECT_EQ(read_file(p1), f.bytes());
  // This deletes the whole folder around each file, so write_temp must give every file a folder of
  // its own.
  for (const std::string& p : {p1, p2}) std::filesystem::remove_all(std::filesystem::path(p).parent_path());
}

}  // namespace
