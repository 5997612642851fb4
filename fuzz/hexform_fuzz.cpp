// Fuzz harness: one whole hexform conversion of a fuzzed load file, in-process.
// The options come from the input's first line (see harness.h); seeds carry
// the interesting sets (-l, -z, -s, -p/-e, -i8/16/32, -c, -a, -w, -O).
//
// Checks besides the sanitizers: exit code 0 or 1; a failure says why;
// success means the input held everything its header announces (a cut file
// never passes) and the output is whole Intel hex: every line a record with
// a correct checksum, the last one the end-of-file record. With the dump
// tools (tools/), a sound 80166 file converted without options must give the
// bytes of its sections between their holes, each at its address.

#include <cstdlib>
#include <map>
#include <sstream>

#include "fuzz/harness.h"
#include "hexform/hex.h"
#ifdef FUZZ_WITH_DUMPTOOLS
#include "tests/oracles/oracles.h"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("COPYRIGHT", "QUORVEL", 1);
  return 0;
}

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // the writer uses upper case only
}

static int byte_at(std::string_view line, size_t i) {
  return hex_digit(line[1 + 2 * i]) * 16 + hex_digit(line[2 + 2 * i]);
}

#ifdef FUZZ_WITH_DUMPTOOLS
// The bytes that checked Intel hex text loads, as address-ordered chunks.
static std::vector<ImageChunk> hex_image(std::string_view text) {
  std::map<uint64_t, char> bytes;
  uint64_t base = 0;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    std::string_view line = text.substr(at, nl - at);
    at = nl + 1;
    const int count = byte_at(line, 0), type = byte_at(line, 3);
    const uint64_t addr = static_cast<uint64_t>(byte_at(line, 1) << 8 | byte_at(line, 2));
    if (type == 2 || type == 4)
      base = static_cast<uint64_t>(byte_at(line, 4) << 8 | byte_at(line, 5)) << (type == 2 ? 4 : 16);
    if (type != 0) continue;
    for (int i = 0; i < count; ++i) bytes[base + ((addr + i) & 0xFFFF)] = static_cast<char>(byte_at(line, 4 + i));
  }
  std::vector<ImageChunk> chunks;
  for (auto [a, b] : bytes) {
    if (chunks.empty() || chunks.back().address + chunks.back().bytes.size() != a) chunks.push_back({a, {}});
    chunks.back().bytes += b;
  }
  return chunks;
}
#endif

static void check_hex_output(std::string_view text) {
  const std::string_view eof = ":00000001FF\n";
  if (text.size() < eof.size() || text.substr(text.size() - eof.size()) != eof)
    fuzz::fail("success without the end-of-file record last");
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) fuzz::fail("output ends inside a line");
    std::string_view line = text.substr(at, nl - at);
    if (line.size() < 11 || line[0] != ':' || line.size() % 2 == 0) fuzz::fail("malformed record line");
    unsigned sum = 0;
    for (size_t i = 1; i < line.size(); i += 2) {
      int hi = hex_digit(line[i]), lo = hex_digit(line[i + 1]);
      if (hi < 0 || lo < 0) fuzz::fail("record line with a character that is no hex digit");
      sum += static_cast<unsigned>(hi * 16 + lo);
    }
    if ((sum & 0xFF) != 0) fuzz::fail("record with a wrong checksum");
    if (static_cast<size_t>(byte_at(line, 0)) * 2 + 11 != line.size())
      fuzz::fail("record whose length byte does not match its data");
    at = nl + 1;
  }
}

// Where a load file must at least reach for hexform to convert it: the range
// part, which a file with range records needs whole, and which must be whole
// in any file that has begun it.
static void check_whole(std::string_view f) {
  if (f.size() < aout::kHeaderNarrow) fuzz::fail("success on a file shorter than its header");
  if (f.size() < aout::header_size_of(fuzz::header_of(f)))
    fuzz::fail("success on a file shorter than its header");
  const aout::Shape shape = aout::shape_of(fuzz::bytes_at(f, 0));
  if (!shape.has_ranges && f.size() == shape.lay.ranges_at) return;
  fuzz::check_range_part_whole(f, shape.lay);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The files stay in memory, named or not: no run reads or writes the
  // real standard input and output.
  fuzz::Input in = fuzz::split_input(data, size);
  std::string written;

  std::vector<std::string> args{"hexform"};
  args.insert(args.end(), in.options.begin(), in.options.end());
  args.push_back("in.out");
  args.push_back("out.hex");
  std::vector<char*> argv = fuzz::argv_of(args);
  std::ostringstream out, err;
  const int rc = hexform_main(static_cast<int>(args.size()), argv.data(), out, err, HexStdio{.memory = true, .in_bytes = in.file, .out_bytes = &written});

  if (rc != 0 && rc != 1) fuzz::fail("exit code " + std::to_string(rc));
  if (rc == 1 && err.str().empty()) fuzz::fail("exit code 1 without a message");
  if (rc == 0 && !in.version_or_help) {
    check_whole(in.file);
    const std::string& text = written;
    check_hex_output(text);
#ifdef FUZZ_WITH_DUMPTOOLS
    const aout::Header h = fuzz::header_of(in.file);
    if (in.options.empty() && h.processor == aout::kProc80166 && !(h.flags & aout::kFlagSegmented) && aout_check(in.file).empty()) {
      std::string error;
      std::vector<ImageChunk> load = aout_image(in.file, error);
      if (error.empty() && load != hex_image(text))
        fuzz::fail("the records hold other bytes than the load file's sections");
    }
#endif
  }
  return 0;
}
