// The dump tools at the edges: an output that names the input is refused
// however it is spelt, a failed write is never a success, and a file that is
// no load file shows nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>

#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// Runs ieeedump and aoutdump on small inputs and compares exit code, standard output and the exact
// error text. two_sections() describes the load file, and absform_module turns the same builder
// into the module that ieeedump reads, so both tools work from one program. The tests cover output
// paths that lead back to the input, files that cannot be created, writes that fail after a
// successful open, and input that is no load file. Each input gets its own temporary directory,
// which lets fixed names such as "hard" and "sub" be used for both.
AoutBuilder two_sections() {
  AoutBuilder b;
  b.section("code", 0x200, 0x20).hole(0x210, 0x218).kind(0x78);
  b.section("data", 0x1000, 4);
  b.symbol("_main", {.cls = 0, .flags = 0xC0, .value = 0x200, .section = "code"});
  return b;
}

TEST(DumpOutput, TheInputIsNeverOverwrittenHoweverTheOutputIsSpelt) {
  const std::string load = two_sections().build().write_temp("in.out");
  const std::string module = write_temp_file("m.ieee", absform_module(two_sections().build()));
  ASSERT_FALSE(module.empty());
  for (const std::string& input : {module, load}) {
    const fs::path in(input), dir = in.parent_path();
    // The bytes are kept to prove after every run that a refused output left the input unchanged.
    const std::string before = read_file(input);
    // The directory has to exist, or the spelling "sub/.." would not resolve on POSIX systems.
    fs::create_directory(dir / "sub");
    // A hard link is a second name of equal rank, so comparing paths, even resolved ones, cannot
    // tell that it is the input; the identity of the file must be compared.
    fs::create_hard_link(in, dir / "hard");
    std::vector<std::string> spellings = {input, (dir / "sub" / ".." / in.filename()).string(),
                                          (dir / "hard").string()};
    std::error_code no_link;  // Windows programs may not create symbolic links
    fs::create_symlink(in, dir / "soft", no_link);
    if (!no_link) spellings.push_back((dir / "soft").string());
#ifdef _WIN32
    // File names on Windows ignore case by default, so the upper-case path still names the input.
    std::string upper = input;
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    spellings.push_back(upper);
#endif
    const bool is_module = input == module;
    for (const std::string& out : spellings) {
      std::vector<std::vector<std::string>> runs = {{"--map=svg", "-o", out, input}, {"--map", "-o", out, input}};
      // Only ieeedump is run with --image, so a module gets four runs per spelling and a load file
      // two.
      if (is_module) runs.push_back({"--image", "-o", out, input}), runs.push_back({"--image=bin", "-o", out, input});
      for (const auto& args : runs) {
        ToolResult r = is_module ? ieeedump(args) : aoutdump(args);
        EXPECT_EQ(r.rc, 1) << out;
        EXPECT_EQ(r.err, std::string(is_module ? "ieeedump" : "aoutdump") + ": cannot create " + out +
                             ": it is the input file\n");
        EXPECT_EQ(r.out, "");
        // Checked inside the loop, so a failure names the spelling that let the input be changed.
        EXPECT_EQ(read_file(input), before) << out;
      }
    }
    fs::remove(dir / "hard");
    fs::remove(dir / "soft", no_link);
  }
}

TEST(DumpOutput, CreateErrorsGiveTheSystemsReason) {
  const std::string module = write_temp_file("m.ieee", absform_module(two_sections().build()));
  // The parent directories are missing, so creating the file fails before anything is written.
  const std::string out = make_temp_dir() + "/no/such/dir/x.hex";
  ToolResult r = ieeedump({"--image", "-o", out, module});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "ieeedump: cannot create " + out + ": No such file or directory\n");
  r = aoutdump({"/nonexistent/f.out"});
  EXPECT_EQ(r.err, "aoutdump: cannot read /nonexistent/f.out: No such file or directory\n");
#ifndef _WIN32  // Windows refuses to open a directory as a file: access denied
  r = aoutdump({make_temp_dir()});
  // The path is not kept, so only the part from the last ": " on is compared, which is the
  // system's reason.
  EXPECT_EQ(r.err.substr(r.err.rfind(": ")), ": Is a directory\n");
#endif
}

// A stream whose every write fails stands for a full standard output.
TEST(DumpOutput, AFailedStandardOutputIsAnErrorInEveryMode) {
  const std::string load = two_sections().build().write_temp("in.out");
  const std::string module = write_temp_file("m.ieee", absform_module(two_sections().build()));
  struct Case {
    ToolMain entry;
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {ieeedump_main, "ieeedump", {module}},
      {ieeedump_main, "ieeedump", {"--check", module}},
      {ieeedump_main, "ieeedump", {"--summary", module}},
      {ieeedump_main, "ieeedump", {"--image", module}},
      {ieeedump_main, "ieeedump", {"--image=bin", module}},
      {ieeedump_main, "ieeedump", {"--map=svg", module}},
      {ieeedump_main, "ieeedump", {"--help"}},
      {ieeedump_main, "ieeedump", {"--version"}},
      {aoutdump_main, "aoutdump", {load}},
      {aoutdump_main, "aoutdump", {"--check", load}},
      {aoutdump_main, "aoutdump", {"--map", load}},
      {aoutdump_main, "aoutdump", {"--help"}},
      {aoutdump_main, "aoutdump", {"--version"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The entry points take arguments as main does, with the program name first; args[1] is
    // therefore the first real argument.
    args.insert(args.begin(), c.name);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not be changed or destroyed before the
    // call.
    for (std::string& a : args) argv.push_back(a.data());
    // A stream without a buffer has badbit set from the start, so nothing can be written to it.
    std::ostream broken(nullptr);
    std::ostringstream err;
    EXPECT_EQ(c.entry(static_cast<int>(argv.size()), argv.data(), broken, err), 1) << args[1];
    // Only the start is compared; the reason after the colon is left open.
    EXPECT_EQ(err.str().rfind(std::string(c.name) + ": cannot write standard output: ", 0), 0u) << err.str();
  }
}

TEST(DumpOutput, AFullDeviceAsTheOutputFileIsAnError) {
#ifdef _WIN32
  const std::string full = "Z:\\dev\\full";  // Wine's drive Z: is the Linux root
#else
  // This Linux device can be opened, but every write to it fails for lack of space. The error
  // therefore comes from writing or flushing, and the message says "cannot write" rather than
  // "cannot create".
  const std::string full = "/dev/full";
#endif
  const std::string load = two_sections().build().write_temp("in.out");
  const std::string module = write_temp_file("m.ieee", absform_module(two_sections().build()));
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--image", "-o", full, module}, {"--image=bin", "-o", full, module}, {"--map=svg", "-o", full, module}}) {
    ToolResult r = ieeedump(args);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "ieeedump: cannot write " + full + ": No space left on device\n");
  }
  ToolResult r = aoutdump({"--map", "-o", full, load});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "aoutdump: cannot write " + full + ": No space left on device\n");
}

// A text file is refused by its first two bytes in every mode, as --check
// refuses it, and nothing of it is shown.
TEST(AoutDump, AFileThatIsNoLoadFileShowsNothing) {
  const std::string text = write_temp_file("README.md", "# absform and hexform\n\nTwo command-line converters.\n");
  // The text starts with '#' (0x23) and a space (0x20); read low byte first, they give 0x2023.
  const std::string expect = "aoutdump: " + text + ": offset 0x0: magic word 0x2023 is not an a.out load file's\n";
  for (const auto& args :
       std::vector<std::vector<std::string>>{{text}, {"--check", text}, {"--map", text}, {"--map=svg", text}}) {
    ToolResult r = aoutdump(args);
    EXPECT_EQ(r.rc, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, expect) << args[0];
  }
  // Magic words 1 and 2, with the flag bits 9 and 10, are load files'.
  for (uint16_t magic : {0x0001, 0x0602}) {
    // 0x0602 is magic word 2 plus 0x0200 and 0x0400, so the flag bits must be masked off before
    // the word is judged.
    ToolResult r = aoutdump({two_sections().magic(magic).build().write_temp("m.out")});
    EXPECT_EQ(r.rc, 0) << magic << r.err;
  }
}

}  // namespace
