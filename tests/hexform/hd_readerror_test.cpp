// A read that fails is named as a read error with the system's reason, never
// taken for the end of the load file: in the header, and in the middle of
// the image, where the writer meets the missing bytes.
#include <gtest/gtest.h>

#include "tests/hexform/hex_test_util.h"

#ifdef __linux__
#include <sys/socket.h>
#endif

namespace {

// A load file without a range part, read in order from standard input.
[[maybe_unused]] AoutFile plain_file() {  // (the tests that use it run on Linux only)
  std::string bytes(0x300, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
  AoutBuilder b;
  b.processor(1).section("code", 0x1000, static_cast<uint32_t>(bytes.size())).stored_bytes(bytes);
  return b.build();
}

TEST(HexReadError, AFailedReadOfTheHeaderIsNamed) {
#ifndef __linux__
  GTEST_SKIP() << "a descriptor opened for writing only stands for a failing input on Linux";
#else
  const std::string path = plain_file().write_temp("in.out");
  const std::string out = make_temp_dir() + "/out.hex";
  const int in_fd = open(path.c_str(), O_WRONLY);  // every read fails with EBADF
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  HexResult r = run_hexform({}, HexStdio{in_fd, out_fd, false, {}, nullptr});
  close(in_fd);
  close(out_fd);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Fatal: error while reading \"stdin\": Bad file descriptor.\n");
#endif
}

// A stream socket whose peer goes away with data left unread: the reader
// gets the bytes sent, then ECONNRESET, in the middle of the image.
TEST(HexReadError, AFailedReadInTheImageIsNamedNotTakenForItsEnd) {
#ifndef __linux__
  GTEST_SKIP() << "a reset stream socket stands for a failing input on Linux";
#else
  const std::string whole = plain_file().bytes();
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ASSERT_EQ(write(fds[0], "x", 1), 1);  // unread by the peer, so its close resets the stream
  const size_t sent = whole.size() - 0x100;
  ASSERT_EQ(write(fds[1], whole.data(), sent), static_cast<ssize_t>(sent));
  close(fds[1]);
  const std::string out = make_temp_dir() + "/out.hex";
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  HexResult r = run_hexform({}, HexStdio{fds[0], out_fd, false, {}, nullptr});
  close(fds[0]);
  close(out_fd);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Fatal: error while reading \"stdin\": Connection reset by peer.\n");
  EXPECT_NE(read_hex(out).find(":20100000"), std::string::npos);  // the records before the failure stay
#endif
}

}  // namespace
