// Command files: expansion passes, word reading, quoting, hooks and errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fatal.h"
#include "support/format.h"
#include "support/kvr.h"
#include "tests/support/fatal_text.h"

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {

std::string utf16_file(std::u16string_view text, bool little_endian);

class ArgFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "kvr_argfile_XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    state_.out = &out_;
    state_.err = &err_;
    state_.in = &in_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // The words that a command file with this content contributes.
  Args words_of(const std::string& content) {
    Args args{"prog", "-f", file("words.cmd", content)};
    kvr_argfile(state_, args);
    return Args(args.begin() + 1, args.end());
  }
  Args expand(Args args) {
    EXPECT_TRUE(kvr_argfile(state_, args));
    return args;
  }

  fs::path dir_;
  KvrState state_;
  std::ostringstream out_, err_;
  std::istringstream in_;
};

TEST_F(ArgFile, OptionWithSeparateOrAttachedNameIsTheSame) {
  std::string opts = file("opts", "-s100 in.out\n  out.ieee\n");
  const Args want{"absform", "-c1", "-s100", "in.out", "out.ieee", "-h"};
  EXPECT_EQ(expand({"absform", "-c1", "-f", opts, "-h"}), want);
  EXPECT_EQ(expand({"absform", "-c1", "-f" + opts, "-h"}), want);
}

TEST_F(ArgFile, ArgumentsWithoutCommandFilesStayAsTheyAre) {
  const Args args{"absform", "-V", "a b", "", "-?"};
  EXPECT_EQ(expand(args), args);
}

TEST_F(ArgFile, OptionAsLastArgumentIsAnError) {
  EXPECT_EQ(front_end_fatal_text([&] {
              expand({"absform", "x", "-f"});
            }),
            "kvr_argfile: option -f used without file\n");
}

TEST_F(ArgFile, MissingFileIsAnError) {
  std::string path = (dir_ / "none.cmd").string();
  EXPECT_EQ(front_end_fatal_text([&] {
              expand({"absform", "-f", path});
            }),
            "kvr_argfile: error for file \"" + path + "\": No such file or directory\n");
}

// A folder is refused when opened, on every host alike (Windows cannot open
// one as a file; a POSIX host would fail only when reading it).
TEST_F(ArgFile, FolderIsAnErrorNotAnEmptyFile) {
  fs::create_directory(dir_ / "sub");
  std::string path = (dir_ / "sub").string();
  EXPECT_EQ(front_end_fatal_text([&] {
              expand({"absform", "-f", path});
            }),
            "kvr_argfile: error for file \"" + path + "\": Is a directory\n");
}

// Command files are short texts: up to 4 MiB, and no NUL byte (a UTF-16
// file holds NUL bytes in its characters, not as characters).
TEST_F(ArgFile, FileTooLargeOrHoldingANulIsRefused) {
  constexpr size_t kMax = 4u << 20;
  const std::string too_large = ": larger than 4 MiB, too large for a command file\n";
  const std::string nul = ": it holds a NUL byte, which a command file (a text) cannot hold\n";
  struct Case {
    std::string content, fault;
  } const cases[] = {
      {std::string(kMax - 1, ' ') + "x", ""},  // the largest file read
      {std::string(kMax, ' ') + "x", too_large},
      {std::string(kMax + 1, 'w'), too_large},
      {std::string("a\0b", 3), nul},
      {std::string("'quoted \0", 10), nul},  // not taken for a quote left open
      {std::string(1, '\0'), nul},
      {utf16_file(std::u16string_view(u"x\0", 2), true), nul},
  };
  for (const Case& c : cases) {
    const std::string path = file("big.cmd", c.content);
    if (c.fault.empty()) {
      EXPECT_EQ(expand({"absform", "-f", path}), (Args{"absform", "x"}));
    } else {
      EXPECT_EQ(front_end_fatal_text([&] { expand({"absform", "-f", path}); }),
                "kvr_argfile: error while reading file \"" + path + "\"" + c.fault)
          << c.content.size();
    }
  }
  EXPECT_EQ(words_of(utf16_file(u"\x4E00 y", false)), (Args{"\u4E00", "y"}));
  // The standard input the same.
  in_.str(std::string(kMax + 1, ' '));
  EXPECT_EQ(front_end_fatal_text([&] { expand({"absform", "-f", "-"}); }),
            "kvr_argfile: error while reading file \"-\"" + too_large);
}

TEST_F(ArgFile, EmptyCommandFileLeavesNoTrace) {
  std::string empty = file("empty", "");
  std::string blank = file("blank", " \n\t\r\n");
  EXPECT_EQ(expand({"absform", "-f", empty, "a", "-f" + blank, "b"}), (Args{"absform", "a", "b"}));
}

TEST_F(ArgFile, NestedFilesExpandInPlaceInLaterPasses) {
  std::string inner = file("inner", "i1 i2");
  std::string outer = file("outer", "o1 -f " + inner + " o2");
  EXPECT_EQ(expand({"prog", "a", "-f", outer, "b", "-f" + inner}),
            (Args{"prog", "a", "o1", "i1", "i2", "o2", "b", "i1", "i2"}));
}

TEST_F(ArgFile, SelfNamingFileStopsAfterTwentyFivePasses) {
  std::string self = (dir_ / "self").string();
  file("self", "-f " + self + "\n");
  int passes = 0;
  kvr_argfile_sethook(state_, [&](std::string& arg, std::string*) {
    if (arg == "prog") ++passes;
    return 0;
  });
  EXPECT_EQ(front_end_fatal_text([&] {
              expand({"prog", "-f", self});
            }),
            "kvr_argfile: maximum nesting of command files reached\n");
  EXPECT_EQ(passes, 25);
}

// Named twice, the file would double the arguments with every pass; the
// run ends long before the twenty-fifth.
TEST_F(ArgFile, FileNamingItselfTwiceStopsAfterAHundredReads) {
  std::string self = (dir_ / "twice").string();
  file("twice", "-f " + self + " -f" + self + "\n");
  int reads = 0;
  kvr_argfile_sethook(state_, [&](std::string& arg, std::string*) {
    if (arg == "-f" || arg == "-f" + self) ++reads;
    return 0;
  });
  EXPECT_EQ(front_end_fatal_text([&] {
              expand({"prog", "-f", self});
            }),
            "kvr_argfile: maximum nesting of command files reached\n");
  EXPECT_EQ(reads, 101);
  // Wide but finite: a hundred reads are allowed.
  std::string leaf = file("leaf", "x");
  std::string wide = file("wide", [&] {
    std::string text;
    for (int i = 0; i < 99; ++i) text += "-f " + leaf + "\n";
    return text;
  }());
  EXPECT_EQ(expand({"prog", "-f", wide}).size(), 100u);
}

TEST_F(ArgFile, TwentyFourNestedFilesAreTheDeepestChain) {
  // File k names file k+1; the last holds a word. Each level needs one pass,
  // and one more pass finds nothing left to expand.
  auto chain = [&](int depth) {
    for (int k = depth; k >= 1; --k) {
      std::string next = (dir_ / format("n%d_%d", depth, k + 1)).string();
      file(format("n%d_%d", depth, k), k == depth ? "deep" : format("-f%s", next.c_str()));
    }
    return (dir_ / format("n%d_1", depth)).string();
  };
  EXPECT_EQ(expand({"prog", "-f", chain(24)}), (Args{"prog", "deep"}));
  EXPECT_EQ(front_end_fatal_text([&] {
              expand({"prog", "-f", chain(25)});
            }),
            "kvr_argfile: maximum nesting of command files reached\n");
}

struct WordCase {
  const char* content;
  Args words;
};

TEST_F(ArgFile, WordsFollowTheQuotingRules) {
  const WordCase cases[] = {
      {"'a b'\nx\n", {"a b", "x"}},
      {"'a b'c d", {"a bc", "d"}},  // the word goes on after the quote
      {"x\"a 'b' c\"y", {"xa 'b' cy"}},
      {"'C:\\dir\\' next", {"C:\\dir\\", "next"}},  // backslash before the closing quote kept
      {"\"a\\\"b c", {"a\\b", "c"}},                // ... and the quote still closes the part
      {"'a\\nb\\'", {"a\\nb\\"}},                   // backslash before another character kept
      {"'one\ntwo'", {"one two"}},                  // line feed in quotes: one space
      {"'one\r\ntwo\rthree'", {"one twothree"}},    // carriage return in quotes: dropped
      {"'one\\\ntwo'", {"onetwo"}},                 // backslash-newline in quotes: dropped
      {"'\ttab kept'", {"\ttab kept"}},
      {"ab\\\n   \t cd ef", {"abcd", "ef"}},  // continued line, indentation dropped
      {"ab\\\r\n  cd", {"abcd"}},             // same with a CR LF line end
      {"ab\\\n\ncd", {"ab", "cd"}},           // continued onto an empty line
      {"a\\b \\\\x", {"a\\b", "\\\\x"}},      // backslash before other characters kept
      {"a\\'b c'", {"a\\b c"}},               // ... and a quote after it still opens
      {"end\\", {"end\\"}},                   // backslash at the end of the file kept
      {"#no comment\r\n\tx", {"#no", "comment", "x"}},
      {"''", {""}},  // an empty quoted part is a word
  };
  for (const WordCase& c : cases) EXPECT_EQ(words_of(c.content), c.words) << c.content;
}

// UTF-16 text with its byte-order mark, in either byte order.
std::string utf16_file(std::u16string_view text, bool little_endian) {
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    bytes += little_endian ? std::string{lo, hi} : std::string{hi, lo};
  }
  return bytes;
}

// Editors on Windows save UTF-8 with a byte-order mark, or UTF-16 with one.
// The mark is dropped and UTF-16 is read as UTF-8; a file without a mark is
// read byte for byte, whatever it holds.
TEST_F(ArgFile, ByteOrderMarkTellsTheEncoding) {
  const std::u16string text = u"-s0 'Δοκιμή Пр\U0001F600.out'\r\n\x6F22\x5B57";  // a pair of surrogates, CJK
  const Args words{"-s0", "Δοκιμή Пр\U0001F600.out", "漢字"};
  const WordCase cases[] = {
      {"\xEF\xBB\xBF-s0 Pr\xC3\xBC" "f.out", {"-s0", "Pr\xC3\xBC" "f.out"}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", {"\xEF\xBB\xBFx"}},  // only the first mark is one
      {"\xEF\xBBx \xEF", {"\xEF\xBBx", "\xEF"}},         // no mark: bytes as they are
      {"x\xEF\xBB\xBF", {"x\xEF\xBB\xBF"}},
      {"\xFF\xFF\xFEz", {"\xFF\xFF\xFEz"}},
      {"\xFE", {"\xFE"}},
      {"Pr\xFC" "f", {"Pr\xFC" "f"}},  // a legacy code page stays as it was
  };
  for (const WordCase& c : cases) EXPECT_EQ(words_of(c.content), c.words) << c.content;
  EXPECT_EQ(words_of(utf16_file(text, true)), words);
  EXPECT_EQ(words_of(utf16_file(text, false)), words);
  // Faulty UTF-16: a high surrogate without its low half, a lone low half,
  // an odd last byte; each becomes U+FFFD.
  EXPECT_EQ(words_of(utf16_file(u"a\xD83Dz \xDE00", true) + "q"), (Args{"a\uFFFDz", "\uFFFD\uFFFD"}));
  EXPECT_EQ(words_of(utf16_file(u"\xD83D", false)), (Args{"\uFFFD"}));
  // Standard input the same.
  in_.str("\xEF\xBB\xBF" "a b");
  EXPECT_EQ(expand({"absform", "-f", "-"}), (Args{"absform", "a", "b"}));
}

TEST_F(ArgFile, QuoteOpenAtEndOfFileIsAnError) {
  for (const char* content : {"ok 'never closed\n", "\"x\\", "'x\\"}) {
    EXPECT_EQ(front_end_fatal_text([&] { words_of(content); }), "kvr_argfile: missing terminating quote\n") << content;
  }
}

TEST_F(ArgFile, LongWordsAreKeptWhole) {
  std::string plain(5000, 'p'), quoted(4096, 'q');
  quoted[2000] = ' ';
  EXPECT_EQ(words_of(plain + "\n'" + quoted + "' x"), (Args{plain, quoted, "x"}));
}

TEST_F(ArgFile, StandardInputPromptsOnlyInAbsform) {
  in_.str("-s1 'a b'\n");
  EXPECT_EQ(expand({"absform", "-f", "-", "z"}), (Args{"absform", "-s1", "a b", "z"}));
  EXPECT_EQ(out_.str(), "Enter command line options:          \n");

  out_.str("");
  in_.clear();
  in_.str("w");
  state_.program = KvrProgram::hexform;
  EXPECT_EQ(expand({"hexform", "-f-"}), (Args{"hexform", "w"}));
  EXPECT_EQ(out_.str(), "");
}

TEST_F(ArgFile, HookDecidesBeforeTheCommandFileTest) {
  std::string cmd = file("c", "w");
  kvr_argfile_sethook(state_, [](std::string& arg, std::string* next) {
    if (arg == "-fkeep") return 1;
    if (arg == "-o") {
      if (next && *next == "-f") *next = "-f!";
      return 2;
    }
    return 0;
  });
  EXPECT_EQ(expand({"prog", "-fkeep", "-o", "-f", "-f", cmd, "-o"}), (Args{"prog", "-fkeep", "-o", "-f!", "w", "-o"}));
}

TEST_F(ArgFile, OptionTextCanBeChangedOrSwitchedOff) {
  std::string cmd = file("c", "w");
  EXPECT_EQ(kvr_argfile_setopt(state_, "@"), '@');
  EXPECT_EQ(expand({"prog", "-f", "@" + cmd}), (Args{"prog", "-f", "w"}));
  // The message keeps naming -f, whatever the option text.
  EXPECT_EQ(front_end_fatal_text([&] { expand({"prog", "@"}); }), "kvr_argfile: option -f used without file\n");

  EXPECT_EQ(kvr_argfile_setopt(state_, ""), '\0');
  EXPECT_EQ(expand({"prog", "-f", "@" + cmd}), (Args{"prog", "-f", "@" + cmd}));
}

TEST_F(ArgFile, InstalledErrorRoutineReplacesTheMessage) {
  EXPECT_EQ(kvr_argfile_seterr(state_, "cmdfile"), "cmdfile");
  EXPECT_EQ(front_end_fatal_text([&] { expand({"prog", "-f"}); }), "cmdfile: option -f used without file\n");

  std::vector<std::pair<int, std::string>> calls;
  EXPECT_EQ(
      kvr_argfile_seterr(state_, nullptr, [&](int kind, const std::string& name) { calls.emplace_back(kind, name); }),
      "cmdfile");
  // The routine returns, yet the run must not go on with a file that is not there.
  std::string missing = (dir_ / "missing").string();
  EXPECT_EQ(front_end_fatal_text([&] { expand({"prog", "-f", missing}); }), "");
  EXPECT_EQ(calls, (std::vector<std::pair<int, std::string>>{{kKvrOpen, missing}}));
}

TEST(KvrErrorText, MessagesOfEveryKind) {
  EXPECT_EQ(kvr_errortext(0, ""), "");
  EXPECT_EQ(kvr_errortext(1, "a.cmd"), "error for file \"a.cmd\"");
  EXPECT_EQ(kvr_errortext(2, ""), "missing terminating quote");
  EXPECT_EQ(kvr_errortext(3, ""), "not enough memory available");
  EXPECT_EQ(kvr_errortext(4, ""), "option -f used without file");
  EXPECT_EQ(kvr_errortext(5, "a.cmd"), "error while reading file \"a.cmd\"");
  EXPECT_EQ(kvr_errortext(6, ""), "maximum nesting of command files reached");
  EXPECT_EQ(kvr_errortext(7, ""), "unknown error");
  kvr_fail("p", nullptr, 0);  // kind 0 returns quietly
  EXPECT_EQ(front_end_fatal_text([] { kvr_fail("p", nullptr, 9); }), "p: unknown error\n");
}

TEST(KvrQuote, PicksTheQuoteKindThatKeepsTheTextOneWord) {
  EXPECT_EQ(kvr_quote(""), "");
  EXPECT_EQ(kvr_quote("a b"), "'a b'");
  EXPECT_EQ(kvr_quote("it's"), "\"it's\"");
  EXPECT_EQ(kvr_quote("a'b\"c"), "\"a'b\"'\"c'");
  EXPECT_EQ(kvr_quote("\"x\" 'y'"), "'\"x\" '\"'y'\"");
}

TEST_F(ArgFile, QuotedTextsReadBackAsTheSameWord) {
  const std::string texts[] = {"a b", "it's", "say \"hi\"", "a'b\"c", "'\"'\"mixed\" 'quotes'"};
  std::string content;
  Args want;
  for (const std::string& t : texts) {
    content += kvr_quote(t) + "\n";
    want.push_back(t);
  }
  EXPECT_EQ(words_of(content), want);
}

TEST_F(ArgFile, DumpListsEveryArgument) {
  EXPECT_EQ(kvr_argfile_dump(state_, {"prog", "-V"}), 2u);
  EXPECT_EQ(err_.str(), "argv[  0] = prog\nargv[  1] = -V\n");
}

}  // namespace
