// absform at the module's 32-bit limits, end to end: a module past 4 GiB,
// even by one byte, fails before its data part is written, and sections end
// at the top of the 32-bit address space.
// The large load files are sparse: their images are holes in the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "absform/absform.h"
#include "tests/oracles/oracles.h"
#include "tests/support/aout_builder.h"
#include "tests/support/temp_file.h"
#include "tests/tools/tool_run.h"

namespace {

const std::string kTooLarge = "Fatal error: module exceeds 4 GiB, the limit of its 32-bit file offsets\n";

// One section of size bytes at address 0, all stored, no holes. Name
// offsets count from the start of the file, so the section's name now lies
// in the image: it is empty, whatever the size.
AoutFile one_section(uint32_t size) {
  AoutFile f = AoutBuilder().section("big", 0, 1).kind(0x20).build();
  f.sections[0].size = f.sections[0].stored = size;
  f.header.image_size = size;
  f.image.clear();
  return f;
}

// Writes the load file with its image left as a hole: only the blocks
// around it take room. False when the file system cannot hold the file.
bool write_sparse(const AoutFile& f, const std::string& path) {
  const std::string bytes = f.bytes();  // without the image
  const uint64_t image_at = f.layout().image_at;
  std::ofstream os(path, std::ios::binary | std::ios::trunc);
  os.write(bytes.data(), static_cast<std::streamsize>(image_at));
  os.seekp(static_cast<std::streamoff>(image_at + f.header.image_size));
  os.write(bytes.data() + image_at, static_cast<std::streamsize>(bytes.size() - image_at));
  os.close();
  return !os.fail();
}

uint64_t file_size(const std::string& path) {
  std::ifstream is(path, std::ios::binary | std::ios::ate);
  return static_cast<uint64_t>(is.tellg());
}

// The value of ASW n in a module's header; the MB record holds the name.
uint32_t asw(const std::string& module, int n) {
  const size_t at = module.find(std::string("\xE2\xD7", 2) + static_cast<char>(n) + '\x84');
  uint32_t v = 0;
  for (size_t i = 0; at != std::string::npos && i < 4; ++i) v = v << 8 | static_cast<uint8_t>(module[at + 4 + i]);
  return v;
}

// The largest image a load file can have makes a module of 4.03 GiB: refused
// from the section sizes, before any image byte is read or written.
TEST(AbsformLimits, ModulePast4GiBFailsBeforeItsDataIsWritten) {
  const std::string dir = make_temp_dir();
  const std::string in = dir + "/big.out", outp = dir + "/big.ieee";
  if (!write_sparse(one_section(0xFFFFFFFF), in)) GTEST_SKIP() << "the file system cannot hold a 4 GiB load file";
  const ToolResult r = run_absform({in, outp});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, kTooLarge);
  EXPECT_LT(file_size(outp), 4096u);  // the parts before the data part
  std::remove(in.c_str());
}

// The module end record at offset 0xFFFFFFFF ends the largest module; one
// byte more is refused before the data part. A small module with the same
// parts in front of its data gives where the data part begins; the start
// address's width (1 to 5 bytes in ASG) then moves the end record by single
// bytes. (Converting the largest module reads and writes 4 GiB: the limit
// itself is checked where the module's size is computed.)
TEST(AbsformLimits, OneBytePastTheLastOffsetIsRefused) {
  const std::string dir = make_temp_dir();
  const std::string in = dir + "/m.out", outp = dir + "/m.ieee";
  ASSERT_TRUE(write_sparse(one_section(0x1000000), in));  // sizes take the 5-byte number form, as below
  ASSERT_EQ(run_absform({in, outp}).rc, 0);
  const uint64_t data_at = asw(read_file(outp), 5);
  ASSERT_GT(data_at, 0u);

  auto data_part = [](uint64_t s) { return 6 + s + 2 * ((s + 126) / 127); };  // SB, ASP at 0, LD records
  const char* starts[] = {"-s0", "-s80", "-s100", "-s10000", "-s1000000"};    // ASG numbers of 1 to 5 bytes
  uint64_t size = (0xFFFFFFFFull - data_at) * 127 / 129;
  uint64_t room = 0;  // bytes from the end of a trailer without its number to offset 0xFFFFFFFF
  for (; size > 0; --size) {
    const uint64_t me_without_number = data_at + data_part(size) + 4;
    if (me_without_number < 0xFFFFFFFF && 0xFFFFFFFF - me_without_number <= 4) {
      room = 0xFFFFFFFF - me_without_number;
      break;
    }
  }
  ASSERT_GE(room, 1u);
  if (!write_sparse(one_section(static_cast<uint32_t>(size)), in))
    GTEST_SKIP() << "the file system cannot hold a 4 GiB load file";
  const ToolResult past = run_absform({starts[room], in, outp});  // a number one byte longer than the room
  EXPECT_EQ(past.rc, 1);
  EXPECT_EQ(past.out, kTooLarge);
  EXPECT_LT(file_size(outp), 4096u);
  std::remove(in.c_str());
}

// A section may end at the top of the 32-bit address space, not beyond it.
TEST(AbsformLimits, SectionsEndAtTheTopOfTheAddressSpace) {
  for (uint32_t size : {0x100u, 0x101u}) {
    const std::string in = AoutBuilder().section("top", 0xFFFFFF00, size).kind(0x78).build().write_temp("top.out");
    const std::string outp = in + ".ieee";
    const ToolResult r = run_absform({in, outp});
    if (size == 0x100) {
      ASSERT_EQ(r.rc, 0) << r.out;
      EXPECT_EQ(ieee_check(read_file(outp)), "");
    } else {
      EXPECT_EQ(r.rc, 1);
      EXPECT_EQ(r.out, "Fatal error: Section top: reaches beyond address 0xFFFFFFFF, the limit of 32-bit addresses\n");
    }
  }
}

}  // namespace
