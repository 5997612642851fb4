// Fuzz harness: ieeedump --values over a fuzzed module and a fuzzed dump,
// in-process. The input is "<module>" kMark "<dump>"; without the mark the
// whole input is tried twice: as a module with an empty dump, and as a dump
// of the module that the regression corpus's first part gives none (the hex
// reader alone). A first byte below 8 chooses options and is no part of the
// module: bit 0 --json, bit 1 --diff of the dump with itself, bit 2 a raw
// dump at --base 0.
//
// Checks besides the sanitizers: exit code 0 or 1; exit code 1 says why on
// the standard error, exit code 0 leaves it empty; --diff of a dump with
// itself finds nothing that differs.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/harness.h"
#include "support/fileio.h"
#include "tools/idump.h"
#include "tools/views/dumpfile.h"

namespace {

constexpr std::string_view kMark = "\xFF" "DUMP\n";

void run(std::string_view module, std::string_view dump, uint8_t flags) {
  fuzz::ScratchFile m("values.ieee"), d("values.dump");
  m.write(module);
  d.write(dump);
  std::vector<std::string> args{"ieeedump", "--values"};
  if (flags & 1) args.push_back("--json");
  if (flags & 2) args.push_back("--diff");
  args.push_back(m.path());
  for (int i = 0; i < ((flags & 2) ? 2 : 1); ++i) {
    if (flags & 4) args.insert(args.end(), {"--base", "0"});
    args.push_back(d.path());
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::ostringstream out, err;
  int rc = ieeedump_main(static_cast<int>(argv.size()), argv.data(), out, err);
  if (rc != 0 && rc != 1) fuzz::fail("exit code " + std::to_string(rc));
  if (rc == 1 && err.str().empty()) fuzz::fail("exit code 1 without a message");
  if (rc == 0 && !err.str().empty()) fuzz::fail("success with a message: " + err.str());
  if (rc == 0 && (flags & 2) && !(flags & 1) && out.str().find("\nno value differs\n") == std::string::npos)
    fuzz::fail("a dump differs from itself:\n" + out.str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  uint8_t flags = 0;
  if (!in.empty() && static_cast<uint8_t>(in[0]) < 8) {
    flags = static_cast<uint8_t>(in[0]);
    in.remove_prefix(1);
  }
  size_t mark = in.find(kMark);
  if (mark != std::string_view::npos) {
    run(in.substr(0, mark), in.substr(mark + kMark.size()), flags);
    return 0;
  }
  run(in, ":00000001FF\n", flags);
  // The dump reader alone, over the same bytes as Intel hex and as raw.
  SeekableInput src;
  src.open_memory(in);
  DumpMemory memory;
  std::string why;
  if (!dumpfile_read(src, false, 0, memory, why) && why.empty()) fuzz::fail("a damaged dump without a reason");
  DumpMemory raw;
  if (!dumpfile_read(src, true, 0x10000, raw, why)) fuzz::fail("a raw dump refused: " + why);
  uint64_t held = 0;
  for (auto [start, end] : raw.areas()) held += end - start;
  if (held != in.size()) fuzz::fail("a raw dump of " + std::to_string(in.size()) + " bytes holds " + std::to_string(held));
  return 0;
}
