// The arguments of a Windows command line, split by the C runtime's rules.
#include "support/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

TEST(HostSplitCommandLine, FollowsTheRuntimesQuotingRules) {
  const struct {
    std::u16string line;
    Args args;
  } cases[] = {
      {u"absform a.out b.ieee", {"absform", "a.out", "b.ieee"}},
      {u"hexform \t x  ", {"hexform", "x"}},
      {u"\"C:\\Program Files\\x\\absform.exe\" -V", {"C:\\Program Files\\x\\absform.exe", "-V"}},
      {u"C:\\dir\\a\\\"b c", {"C:\\dir\\a\\\"b", "c"}},  // no escapes in the program's name
      {u"p \"a b\"c d", {"p", "a bc", "d"}},
      {u"p \"\" x", {"p", "", "x"}},
      {u"p a\\\\b \\x\\", {"p", "a\\\\b", "\\x\\"}},  // backslashes before no quote stay
      {u"p \\\\\"a b\"", {"p", "\\a b"}},             // 2n: n backslashes, the quote opens
      {u"p \\\"a b", {"p", "\"a", "b"}},              // 2n+1: a literal quote
      {u"p \\\\\\\"x", {"p", "\\\"x"}},
      {u"p \"C:\\dir\\\\\" y", {"p", "C:\\dir\\", "y"}},
      {u"p \"a \"\"b\"\" c\"", {"p", "a \"b\" c"}},  // "" inside quotes
      {u"p \"open to the end", {"p", "open to the end"}},
      {u"p 'a b'", {"p", "'a", "b'"}},  // single quotes are ordinary
      {u"abs Δοκιμή.out Проверка\\файл.out 漢字.out \U0001F600",
       {"abs", "Δοκιμή.out", "Проверка\\файл.out", "漢字.out", "\U0001F600"}},
      {u"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(host_split_command_line(c.line), c.args);
}

// On POSIX hosts main's arguments as they are; on Windows the program's own
// command line, whatever main was given. Both end in a null pointer.
TEST(HostProgram, ArgumentsEndInANullPointer) {
  char a0[] = "prog", a1[] = "\xCE\x94 x", a2[] = "";
  char* argv[] = {a0, a1, a2, nullptr};
  HostProgram host(3, argv);
#ifdef _WIN32
  ASSERT_GE(host.argc(), 1);
  EXPECT_NE(std::string(host.argv()[0]).find("host_test"), std::string::npos);
#else
  ASSERT_EQ(host.argc(), 3);
  EXPECT_EQ(std::string(host.argv()[1]), "\xCE\x94 x");
  EXPECT_EQ(std::string(host.argv()[2]), "");
#endif
  EXPECT_EQ(host.argv()[host.argc()], nullptr);
}

}  // namespace
