// Fuzz harness: the command-file reader. The input is a command file named
// on a command line ("prog -f <file>"); its words are expanded pass after pass
// by kvr_argfile, and the resulting words are then re-formed as hexform's
// front end re-forms its arguments (kvr_reform).
//
// Command files named inside the fuzzed file are mapped by an argument hook
// onto three harmless files: the fuzzed file itself (nesting), a fixed small
// command file, or a path that does not exist; "-" reads a fixed standard
// input. No other path is ever opened. A failure must be the front end's own
// (FatalError with exit code 1 and a message).
#include <sstream>

#include "fuzz/harness.h"
#include "support/fatal.h"
#include "support/kvr.h"

static constexpr std::string_view kFixedFile = "-c1 'two words' \"x\\\"y\" -f-\nlast\\\n   word\n";
static constexpr std::string_view kStdin = "-V 'a b'\n-s0x100 \\\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ScratchFile self("cmd"), fixed("fixed");
  static const bool fixed_written = (fixed.write(kFixedFile), true);
  (void)fixed_written;
  self.write(std::string_view(reinterpret_cast<const char*>(data), size));

  static const std::string kMissing = "/nonexistent/absform-fuzz/cmd";
  // The name's length modulo 8 picks the file; "-" and the three paths stay.
  // The fuzzed file itself only for one length in eight: nesting it reads
  // it up to a thousand times, and most inputs should run fast.
  auto map_name = [](std::string& name) {
    if (name == "-" || name == self.path() || name == fixed.path() || name == kMissing) return;
    switch (name.size() % 8) {
      case 0: name = self.path(); break;
      case 7: name = kMissing; break;
      default: name = fixed.path(); break;
    }
  };
  std::istringstream in{std::string(kStdin)};
  std::ostringstream out, err;
  KvrState s;
  s.program = size > 0 && data[0] & 1 ? KvrProgram::hexform : KvrProgram::absform;
  s.in = &in;
  s.out = &out;
  s.err = &err;
  s.hook = [&](std::string& arg, std::string* next) {
    if (!arg.starts_with(s.option)) return 0;
    if (arg.size() > s.option.size()) {
      std::string name = arg.substr(s.option.size());
      map_name(name);
      arg = s.option + name;
    } else if (next) {
      map_name(*next);
    }
    return 0;
  };
  std::vector<std::string> args{"prog", "-f", self.path()};
  try {
    kvr_argfile(s, args);
    if (args.empty() || args[0] != "prog") fuzz::fail("the program name was not kept first");
    kvr_reform(s, args);
  } catch (const FatalError& e) {
    if (e.exit_code() != 1 || e.text().empty()) fuzz::fail("front-end error without exit code 1 and a message");
  }
  return 0;
}
