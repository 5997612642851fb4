// The revision of the build in the version header of both formatters. This
// program compiles their entries once more with the revision "5" (see
// tests/CMakeLists.txt): the ordinary build's revision is the version
// header's own default, so only a build that sets one shows that it
// reaches the header.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "absform/absform.h"
#include "hexform/hex.h"

namespace {

std::string version_header(int (*entry)(int, char**, std::ostream&, std::ostream&)) {
  unsetenv("COPYRIGHT");
  std::vector<std::string> args = {"prog", "-V"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  std::ostringstream out, err;
  EXPECT_EQ(entry(static_cast<int>(argv.size()), argv.data(), out, err), 0);
  EXPECT_EQ(out.str(), "");
  return err.str();
}

TEST(VersionRevision, AbsformShowsTheBuildsRevision) {
  static_assert(std::string_view(TOOL_REVISION) == "5", "built with the revision of this test");
  const std::string line = version_header(absform_main);
  EXPECT_TRUE(line.starts_with("C166/ST10 IEEE-695 formatter v" TOOL_VERSION " r5 ")) << line;
}

TEST(VersionRevision, HexformShowsTheBuildsRevision) {
  const std::string line =
      version_header([](int c, char** v, std::ostream& o, std::ostream& e) { return hexform_main(c, v, o, e); });
  EXPECT_TRUE(line.starts_with("80166 Intel hex formatter v" TOOL_VERSION " r5 ")) << line;
}

}  // namespace
