// The documented examples cannot drift from the programs: every example of
// README.md and of the manual pages that shows a command with "$ " is run,
// and what it prints is compared with the lines shown under it.
//
// The convention, for whoever writes an example:
// - A line "$ command" (in an indented block of README.md, or between .EX
//   and .EE in a manual page) is run by sh; the lines under it, up to the
//   next "$ " line, a blank line or the end of the block, are its output:
//   standard output and standard error as a terminal shows them, with the
//   version header switched off (COPYRIGHT=QUORVEL). The exit code is not
//   compared. An example whose command shows no output must print nothing.
// - A shown line "..." stands for any number of lines, none included.
//   Trailing blanks do not count.
// - The commands of one document run in order in one fresh folder, which
//   holds the shipped example as examples/demo.out, so later examples may
//   use the files that earlier ones write. The installed example,
//   /usr/share/doc/absform/examples/demo.out, is the same file.
// - Examples without "$ " (synopses, command lines to adapt) are not run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/host_shell.h"
#include "tests/support/temp_file.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kInstalled = "/usr/share/doc/absform/examples/";

struct Example {
  size_t line = 0;  // of the "$ " line in its document
  std::string command;
  std::vector<std::string> shown;
};

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

// The characters a manual page escapes in its examples.
std::string unroff(std::string s) {
  static const std::pair<const char*, const char*> kEscapes[] = {
      {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\&", ""}, {"\\e", "\\"}, {"\\\\", "\\"}};
  for (auto [from, to] : kEscapes)
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + std::string(to).size()))
      s.replace(at, std::string(from).size(), to);
  return s;
}

// The examples of a document. In a manual page only the lines between .EX
// and .EE count; in Markdown the indented lines.
std::vector<Example> examples_of(const std::string& text, bool roff) {
  std::vector<Example> out;
  std::istringstream in(text);
  std::string line;
  bool in_block = !roff, open = false;
  size_t number = 0, indent = 0;
  while (std::getline(in, line)) {
    ++number;
    line = rtrim(line);
    if (roff) {
      if (line == ".EX") in_block = true;
      if (line == ".EE") in_block = false, open = false;
      if (!in_block || (!line.empty() && line[0] == '.')) continue;
      line = unroff(line);
    }
    size_t lead = line.find_first_not_of(' ');
    if (lead != std::string::npos && line.compare(lead, 2, "$ ") == 0 && (roff || lead >= 4)) {
      out.push_back({number, line.substr(lead + 2), {}});
      open = true;
      indent = lead;
    } else if (open && (line.empty() || lead < indent)) {
      open = false;
    } else if (open) {
      out.back().shown.push_back(line.substr(indent));
    }
  }
  return out;
}

// Whether the printed lines are the shown ones, "..." standing for any run.
bool matches(const std::vector<std::string>& shown, size_t i, const std::vector<std::string>& got, size_t j) {
  if (i == shown.size()) return j == got.size();
  if (shown[i] == "...") {
    for (size_t k = j; k <= got.size(); ++k)
      if (matches(shown, i + 1, got, k)) return true;
    return false;
  }
  return j < got.size() && shown[i] == got[j] && matches(shown, i + 1, got, j + 1);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(rtrim(l));
  return v;
}

std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The folder of the programs: bin/ beside the test programs' tests/.
std::string programs() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  fs::path bin = self.parent_path().parent_path() / "bin";
  return fs::exists(bin / "absform") && fs::exists(bin / "aoutdump") ? bin.string() : "";
}

void run_document(const std::string& src, const std::string& doc, bool roff) {
  std::vector<Example> examples = examples_of(read_file(src + "/" + doc), roff);
  ASSERT_FALSE(examples.empty()) << doc << " shows no example with \"$ \"";
  std::string dir = make_temp_dir(), bin = programs();
  fs::create_directories(dir + "/examples");
  fs::copy_file(src + "/examples/demo.out", dir + "/examples/demo.out");
  for (const Example& e : examples) {
    std::string command = e.command;
    for (size_t at = command.find(kInstalled); at != std::string::npos; at = command.find(kInstalled, at))
      command.replace(at, std::string(kInstalled).size(), dir + "/examples/");
    std::string printed = dir + "/.printed";
    host_system("cd " + shell_quoted(dir) + " && PATH=" + shell_quoted(bin) + ":\"$PATH\" COPYRIGHT=QUORVEL sh -c " +
                shell_quoted(command) + " > " + shell_quoted(printed) + " 2>&1 < /dev/null");
    std::vector<std::string> got = lines_of(read_file(printed));
    std::string shown_text, got_text;
    for (const std::string& l : e.shown) shown_text += l + "\n";
    for (const std::string& l : got) got_text += l + "\n";
    EXPECT_TRUE(matches(e.shown, 0, got, 0))
        << doc << ":" << e.line << ": $ " << e.command << "\nshown:\n" << shown_text << "printed:\n" << got_text;
  }
}

class DocExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programs().empty()) GTEST_SKIP() << "the programs are not beside the tests (bin/)";
    ASSERT_NE(std::getenv("SRC_DIR"), nullptr);
  }
  std::string src() const { return std::getenv("SRC_DIR"); }
};

TEST_F(DocExamples, Readme) { run_document(src(), "README.md", false); }

// Every manual page, new ones included.
TEST_F(DocExamples, ManualPages) {
  size_t pages = 0;
  for (const fs::directory_entry& f : fs::directory_iterator(src() + "/man")) {
    if (f.path().extension() != ".1") continue;
    SCOPED_TRACE(f.path().filename().string());
    run_document(src(), "man/" + f.path().filename().string(), true);
    ++pages;
  }
  EXPECT_GE(pages, 4u);
}

// The convention itself: "..." for any run of lines, blocks that end.
TEST(DocExampleParser, BlocksAndEllipses) {
  std::vector<Example> md = examples_of("text\n    $ a x\n    one\n    ...\n\n    $ b\n  two\n", false);
  ASSERT_EQ(md.size(), 2u);
  EXPECT_EQ(md[0].command, "a x");
  EXPECT_EQ(md[0].shown, (std::vector<std::string>{"one", "..."}));
  EXPECT_TRUE(md[1].shown.empty());
  std::vector<Example> man = examples_of("$ not run\n.EX\n$ ieeedump \\-\\-map a\\e b\n.B x\nout \\(aq\n.EE\nno\n", true);
  ASSERT_EQ(man.size(), 1u);
  EXPECT_EQ(man[0].command, "ieeedump --map a\\ b");
  EXPECT_EQ(man[0].shown, (std::vector<std::string>{"out '"}));
  using V = std::vector<std::string>;
  EXPECT_TRUE(matches(V{"a", "...", "d"}, 0, V{"a", "b", "c", "d"}, 0));
  EXPECT_TRUE(matches(V{"a", "...", "b"}, 0, V{"a", "b"}, 0));
  EXPECT_FALSE(matches(V{"a", "...", "d"}, 0, V{"a", "b", "c"}, 0));
  EXPECT_FALSE(matches(V{"a"}, 0, V{"a", "b"}, 0));
  EXPECT_FALSE(matches(V{}, 0, V{"a"}, 0));
}

}  // namespace
