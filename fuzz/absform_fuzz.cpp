// Fuzz harness: one whole absform conversion of a fuzzed load file (with an
// optional line of options, see harness.h), in-process.
//
// Besides what the sanitizers catch, a run must end with exit code 0, 1 or 2;
// a failure must say why; and success means the input held everything its
// header announces, up to the end of the range part: a cut file never passes.
// With the dump tools (tools/), a module written on success must decode, load
// the bytes that the load file holds, and pass their structural check unless
// the run warned of a broken block nesting.
#include <cstdlib>
#include <sstream>

#include "absform/absform.h"
#include "fuzz/harness.h"
#ifdef FUZZ_WITH_DUMPTOOLS
#include "tests/oracles/oracles.h"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("COPYRIGHT", "QUORVEL", 1);  // no version header on every run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in = fuzz::split_input(data, size);
  // The files stay in memory; their names only name them.
  std::string written;
  std::vector<std::string> args{"absform"};
  args.insert(args.end(), in.options.begin(), in.options.end());
  args.push_back("in.out");
  args.push_back("out.ieee");
  std::vector<char*> argv = fuzz::argv_of(args);
  std::ostringstream msg, err;
  const int rc = absform_main(static_cast<int>(args.size()), argv.data(), msg, err, MemoryFiles{in.file, &written});

  if (rc < 0 || rc > 2) fuzz::fail("exit code " + std::to_string(rc));
  if (rc != 0 && msg.str().empty() && err.str().empty())
    fuzz::fail("exit code " + std::to_string(rc) + " without a message");
  if (rc == 0 && !in.version_or_help) {
    const std::string_view f = in.file;
    if (f.size() < aout::kHeaderWide) fuzz::fail("success on a file shorter than the header");
    fuzz::check_range_part_whole(f, aout::shape_of(fuzz::bytes_at(f, 0)).lay);
#ifdef FUZZ_WITH_DUMPTOOLS
    const std::string& module = written;
    std::string load_error, module_error;
    const std::vector<ImageChunk> load = aout_image(f, load_error), loaded = ieee_image(module, module_error);
    // Only the warning of a broken block nesting announces a module that the
    // structural check may refuse (a block end without an open block).
    if (!module_error.empty()) fuzz::fail("the module's image cannot be read: " + module_error);
    const bool nesting_warned = msg.str().find("invalid BB<n> block nesting") != std::string::npos;
    if (std::string fault = nesting_warned ? "" : ieee_check(module); !fault.empty())
      fuzz::fail("the module fails its check: " + fault);
    // Range records out of section order stay unread by absform; the dump
    // tools place them all, so only sound files are compared.
    if (load_error.empty() && module_error.empty() && aout_check(f).empty() && load != loaded)
      fuzz::fail("the module loads other bytes than the load file holds");
#endif
  }
  return 0;
}
