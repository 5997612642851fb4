// Buffered file output and input: patches behind the write position, whether
// the bytes are still buffered or already written, and the record fast path
// of the input cursor.
#include "support/fileio.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

void write_file_at(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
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

// A regular file is read as it was when opened, through positioned reads
// and through cursors alike: bytes appended later are not part of it. A path
// that is no regular file is refused with that reason.
TEST(SeekableInput, ReadsAFileAsItWasWhenOpened) {
  const std::string path = write_temp_file("grows.bin", pattern(0, 10));
  SeekableInput in;
  std::string why;
  ASSERT_TRUE(in.open(path, why)) << why;
  std::ofstream(path, std::ios::binary | std::ios::app) << pattern(10, 15);
  EXPECT_EQ(in.size(), 10u);
  uint8_t b[16];
  EXPECT_EQ(in.read_at(0, b, sizeof b), 10u);
  EXPECT_EQ(in.read_at(9, b, sizeof b), 1u);
  EXPECT_EQ(in.read_at(10, b, sizeof b), 0u);
  InStream s(in.file(), 4);  // a buffer smaller than the file: it refills up to the end and no further
  EXPECT_EQ(s.read(b, sizeof b), 10u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 10), pattern(0, 10));
  EXPECT_EQ(in.read_error(), 0);
  EXPECT_TRUE(in.same_file(path));
  EXPECT_FALSE(in.stopped());

  SeekableInput dir;
  EXPECT_FALSE(dir.open(make_temp_dir(), why));
  EXPECT_EQ(why, std::strerror(EISDIR));
}

// peek shows the next byte without moving, also across a buffer's end, and
// -1 at the end of the input.
TEST(InStream, PeekLooksWithoutMoving) {
  const std::string bytes = pattern(0, 5);
  InFile f;
  f.open_memory(bytes);
  InStream s(f, 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(s.peek(), static_cast<uint8_t>(bytes[i])) << i;
    EXPECT_EQ(s.tell(), i);
    EXPECT_EQ(s.get(), static_cast<uint8_t>(bytes[i])) << i;
  }
  EXPECT_EQ(s.peek(), -1);
  EXPECT_EQ(s.tell(), bytes.size());
}

// Bytes that a text stream would change (CR LF, a lone CR, Ctrl-Z) come
// through as they are, from a named file and from an adopted descriptor
// (standard input), even one the C runtime opened in text mode.
// Bytes in memory read like a regular file: positioned, across buffer
// edges, to their end and no further, with no file of its own.
TEST(InFile, MemoryBuffersReadLikeAFile) {
  const std::string bytes = pattern(0, InStream::kBufSize + 300);
  InFile f;
  f.open_memory(bytes);
  EXPECT_TRUE(f.is_open() && f.seekable() && f.regular());
  EXPECT_EQ(f.size(), bytes.size());
  EXPECT_FALSE(f.same_file(make_temp_dir()));
  InStream a, b;
  a.attach(&f);
  b.attach(&f);
  std::string got(bytes.size() + 10, '\0');
  EXPECT_EQ(a.read(reinterpret_cast<uint8_t*>(got.data()), got.size()), bytes.size());
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(got.substr(0, bytes.size()), bytes);
  ASSERT_TRUE(b.seek(InStream::kBufSize - 1));  // the other cursor is untouched by the first one's end
  EXPECT_EQ(b.get(), static_cast<uint8_t>(bytes[InStream::kBufSize - 1]));
  EXPECT_EQ(b.get(), static_cast<uint8_t>(bytes[InStream::kBufSize]));
  InFile empty;
  empty.open_memory("");
  InStream e;
  e.attach(&empty);
  EXPECT_TRUE(empty.is_open());
  EXPECT_EQ(e.get(), -1);
}

TEST(InFile, ReadsEveryByteAsItIs) {
  const std::string bytes("a\r\nb\x1a" "c\n\r\x1a", 8);
  const std::string path = write_temp_file("text.bin", bytes);
#ifdef O_TEXT
  constexpr int kTextMode = O_TEXT;
#else
  constexpr int kTextMode = 0;
#endif
  for (bool adopted : {false, true}) {
    InFile f;
    int fd = -1;
    if (adopted) {
      fd = ::open(path.c_str(), O_RDONLY | kTextMode);
      ASSERT_GE(fd, 0);
      f.adopt(fd);
    } else {
      ASSERT_TRUE(f.open(path));
    }
    InStream s;
    s.attach(&f);
    std::string got;
    for (int c; (c = s.get()) >= 0;) got += static_cast<char>(c);
    EXPECT_EQ(got, bytes) << (adopted ? "adopted" : "named");
    if (fd >= 0) ::close(fd);
  }
}

// Positions and sizes beyond 32 bits (and beyond 31): a sparse file with
// bytes past 6 GiB, written through the sink and read back through the
// cursor; nothing in between is written.
TEST(LargeFiles, PositionsBeyond32BitsWriteAndRead) {
  const uint64_t far = (uint64_t{3} << 31) + 5;  // 6 GiB + 5
  const std::string path = make_temp_dir() + "/large.bin";
  OutSink out;
  ASSERT_TRUE(out.open(path));
  out.write("head", 4);
  out.seek(far);
  out.write("tail", 4);
  EXPECT_EQ(out.tell(), far + 4);
  out.seek(far + 1);  // a patch inside the buffered window, beyond 32 bits
  out.write("A", 1);
  out.seek(far + 4);
  ASSERT_TRUE(out.close());

  InFile in;
  ASSERT_TRUE(in.open(path));
  EXPECT_EQ(in.size(), far + 4);
  InStream s;
  s.attach(&in);
  ASSERT_TRUE(s.seek(far));
  EXPECT_EQ(s.tell(), far);
  uint8_t b[8];
  EXPECT_EQ(s.read(b, sizeof b), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 4), "tAil");
  EXPECT_TRUE(s.eof());
  s.clear_eof();
  ASSERT_TRUE(s.seek(0));
  EXPECT_EQ(s.read(b, 4), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 4), "head");
  ASSERT_TRUE(s.seek((uint64_t{1} << 32) - 2));  // zeros across the 4 GiB line
  EXPECT_EQ(s.read(b, 4), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 4), std::string(4, '\0'));
  std::remove(path.c_str());
}

// The same file is recognised by its identity, whatever the spelling of its
// path: "." components and a relative path everywhere; on Windows also
// backslashes and another case. Another file, a folder or a missing path is
// not the same file.
TEST(InFile, SameFileWhateverTheSpelling) {
  const std::string dir = make_temp_dir();
  const std::string path = dir + "/Same.bin";
  write_file_at(path, "same");
  write_file_at(dir + "/other.bin", "same");
  InFile f;
  ASSERT_TRUE(f.open(path));
  std::string upper = path, back = path;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::replace(back.begin(), back.end(), '/', '\\');
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::vector<std::string> same = {path, dir + "/./Same.bin", "Same.bin", "./Same.bin"};
  std::vector<std::string> other = {dir + "/other.bin", dir, dir + "/missing.bin", "other.bin"};
#ifdef _WIN32
  same.insert(same.end(), {upper, back, "SAME.BIN", ".\\same.bin"});
#endif
  for (const std::string& p : same) EXPECT_TRUE(f.same_file(p)) << p;
  for (const std::string& p : other) EXPECT_FALSE(f.same_file(p)) << p;
  ASSERT_EQ(chdir(old_cwd), 0);
}

// A folder is no input file; every host says why in the same words.
TEST(InFile, FolderIsRefusedAsADirectory) {
  const std::string dir = make_temp_dir();
  InFile f;
  errno = 0;
  EXPECT_FALSE(f.open(dir));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(f.is_open());
}

// A descriptor is the same file as the input when it is open on it (a
// standard output redirected with ">> input"), not when it is open on
// another file or the input is not open.
TEST(InFile, SameFileAsADescriptorOpenOnIt) {
  const std::string dir = make_temp_dir();
  write_file_at(dir + "/in.bin", "input");
  write_file_at(dir + "/other.bin", "input");
  InFile f;
  ASSERT_TRUE(f.open(dir + "/in.bin"));
  const int same = ::open((dir + "/in.bin").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const int other = ::open((dir + "/other.bin").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(same, 0);
  ASSERT_GE(other, 0);
  EXPECT_TRUE(f.same_file_as(same));
  EXPECT_FALSE(f.same_file_as(other));
  ::close(other);
  ::close(same);
  EXPECT_FALSE(InFile().same_file_as(0));
}

}  // namespace
