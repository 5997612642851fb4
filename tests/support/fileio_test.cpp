// Buffered file output and input: patches behind the write position, whether
// the bytes are still buffered or already written, and the record fast path
// of the input cursor.
#include "support/fileio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/temp_file.h"

namespace {

// The bytes i % 251 for positions from..to, so a misplaced byte shows.
std::string pattern(size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to; ++i) s += static_cast<char>(i % 251);
  return s;
}

// Writes `before` bytes, a 4-byte placeholder, `after` bytes, patches the
// placeholder with "PTCH", goes back to the end and writes a tail; the file
// must read as if the patch had been written in order.
void write_patched(OutSink& s, size_t before, size_t after) {
  std::string a = pattern(0, before), b = pattern(before + 4, before + 4 + after);
  s.write(a.data(), a.size());
  uint64_t at = s.tell();
  s.write("\0\0\0\0", 4);
  s.write(b.data(), b.size());
  uint64_t end = s.tell();
  s.seek(at);
  s.write("PTCH", 4);
  EXPECT_EQ(s.tell(), at + 4);
  s.seek(end);
  s.write("tail", 4);
}

std::string expected(size_t before, size_t after) {
  return pattern(0, before) + "PTCH" + pattern(before + 4, before + 4 + after) + "tail";
}

TEST(OutSink, PatchBehindTheWritePositionLandsInPlace) {
  // Patch and end in one buffer; the patch already written; the buffer
  // filled and written between placeholder and end.
  const std::pair<size_t, size_t> cases[] = {
      {10, 20}, {OutSink::kBufSize - 2, 100}, {1000, 3 * OutSink::kBufSize + 7}, {0, 0}};
  for (auto [before, after] : cases) {
    std::string path = make_temp_dir() + "/patched";
    OutSink file;
    ASSERT_TRUE(file.open(path));
    write_patched(file, before, after);
    ASSERT_TRUE(file.close());
    EXPECT_EQ(read_file(path), expected(before, after)) << before << " " << after;

    std::string mem;
    OutSink memory;
    memory.open_memory(&mem);
    write_patched(memory, before, after);
    memory.flush();
    EXPECT_EQ(mem, expected(before, after)) << before << " " << after;
  }
}

TEST(OutSink, BytesBeyondAPatchStillGoOutWhenTheFileEndsThere) {
  std::string path = make_temp_dir() + "/short";
  OutSink s;
  ASSERT_TRUE(s.open(path));
  s.write("0123456789", 10);
  s.seek(2);
  s.write("ab", 2);  // closed here, behind the furthest byte written
  ASSERT_TRUE(s.close());
  EXPECT_EQ(read_file(path), "01ab456789");
}

TEST(OutSink, WritesPastTheOldEndAfterAPatchExtendTheFile) {
  std::string path = make_temp_dir() + "/extend";
  OutSink s;
  ASSERT_TRUE(s.open(path));
  s.write("0123456789", 10);
  s.seek(8);
  s.write("abcdef", 6);
  EXPECT_EQ(s.tell(), 14u);
  ASSERT_TRUE(s.close());
  EXPECT_EQ(read_file(path), "01234567abcdef");
}

TEST(OutSink, RoomIsFilledInPlaceAndCommittedByWhatWasUsed) {
  std::string mem;
  OutSink s;
  s.open_memory(&mem);
  std::string head(OutSink::kBufSize - 3, 'h');
  s.write(head.data(), head.size());
  uint8_t* p = s.room(8);  // more than the buffer has left: what it holds goes out first
  std::memcpy(p, "12345678", 8);
  s.commit(5);
  s.write("z", 1);
  EXPECT_EQ(s.tell(), head.size() + 6);
  s.flush();
  EXPECT_EQ(mem, head + "12345z");
}

TEST(OutSink, AnAdoptedDescriptorCannotGoBackEvenWhileTheBytesAreBuffered) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  OutSink s;
  s.adopt(fds[1]);
  s.write("0123", 4);
  s.seek(1);
  EXPECT_TRUE(s.failed());
  s.close();
  ::close(fds[1]);
  char buf[8] = {};
  EXPECT_EQ(::read(fds[0], buf, sizeof buf), 4);
  ::close(fds[0]);
  EXPECT_EQ(std::string(buf, 4), "0123");
}

TEST(InStream, TakeHandsOutOnlyWhatTheBufferHoldsWhole) {
  const size_t size = InStream::kBufSize + 10;
  std::string path = write_temp_file("in", pattern(0, size));
  InFile f;
  ASSERT_TRUE(f.open(path));
  InStream s;
  s.attach(&f);
  EXPECT_EQ(s.take(4), nullptr);  // nothing buffered yet
  EXPECT_EQ(s.get(), 0);
  const uint8_t* p = s.take(3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 3), pattern(1, 4));
  EXPECT_EQ(s.tell(), 4u);
  ASSERT_TRUE(s.seek(InStream::kBufSize - 2));
  EXPECT_EQ(s.take(4), nullptr);  // crosses the end of the buffer: nothing moves
  EXPECT_EQ(s.tell(), InStream::kBufSize - 2);
  uint8_t rest[4];
  EXPECT_EQ(s.read(rest, 4), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rest), 4),
            pattern(InStream::kBufSize - 2, InStream::kBufSize + 2));
}

}  // namespace
