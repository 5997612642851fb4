// What every part of hexform shares: one HexRun holds everything of one
// conversion (the settings the options fill, the reader of the load file and
// the record writer), and the messages that end a run.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "aout/load.h"
#include "support/fileio.h"
#include "support/format.h"
#include "support/kvr.h"
#include "writers/intel_hex.h"

inline constexpr const char* kHexProgram = "hexform";

struct HexRun;

// hexform's messages for what the record writer cannot do.
struct HexFaults : IntelHexFaults {
  const HexRun* r = nullptr;
  [[noreturn]] void unreachable(uint64_t last_address) override;
  [[noreturn]] void record_too_long() override;
  [[noreturn]] void write_failed() override;
};

// Run settings filled by hex_options.
struct HexOpts {
  int kind = 8;         // record kind 8, 16 or 32; 32: an extended address record before every run
  bool hex16 = false;   // segment kinds (02, 03) for extended and start records; never cleared
  int64_t reclen = 32;  // data bytes in a full data record
  bool zeros = false;   // -z: records of zero bytes only are left out
  bool word = false;    // record addresses count 16-bit words (-w, or processor code 5)
  bool noseg = false;   // -w, -O: section addresses as they stand, even when marked segmented
  uint32_t offset = 0;  // -a: added to every data address
  uint32_t start_hi = 0, start_lo = 0;
  bool start_given = false;  // -c: a start address record before the end-of-file record
  uint32_t poffset = 0;      // -p: byte offset in the first converted section with contents
  bool ppending = false;
  uint32_t ecount = 0;  // -e: bytes still to convert
  bool egiven = false;
  std::vector<int> sections;  // -s: 0-based section numbers, sorted ascending
  bool slist_given = false;
  std::string in_name = "stdin", out_name = "stdout";
  bool in_named = false, out_named = false;
};

// The load-file input: the model (header, section records, range part) and
// its main cursor, which reads the image in order after the section records.
struct HexIn {
  aout::LoadFile f;
  uint64_t size = 0;  // file size when the input is seekable
  size_t use = 0;     // index of the next unused range record in f.ranges (aout::take_stretches); only grows
};

// The stored bytes of the section being converted, in order from the main
// input position: what the writer takes its bytes from (hex_write.cpp).
struct ImageSource {
  HexRun& r;
  const uint8_t* take(size_t n, uint8_t* buf);
};

// The output of one run: the sink, the writer over it, and where the
// selection stands.
struct HexOut {
  OutSink sink;
  HexFaults faults;
  std::unique_ptr<ImageWriter<ImageSource>> writer;  // made from the options on first use
  size_t list_pos = 0;                               // next entry of the -s list
  int section = 0;                                   // section being converted, for messages
};

// Descriptors that stand for the standard input and output when no file is
// named. With memory set (tests, fuzzers) the input is in_bytes and the
// records go to *out_bytes, whatever the command line names.
struct HexStdio {
  int in_fd = 0;
  int out_fd = 1;
  bool memory = false;
  std::string_view in_bytes;
  std::string* out_bytes = nullptr;
};

struct HexRun {
  HexRun(std::ostream& o, std::ostream& e, HexStdio io) : out(o), err(e), stdio(io) {}
  std::ostream& out;  // usage text of "-?"
  std::ostream& err;  // version header and messages
  HexStdio stdio;
  KvrState kvr;
  HexOpts opt;
  HexIn in;
  HexOut w;
};

void hex_usage(std::ostream& os);
[[noreturn]] void hex_fatal(const char* fmt, ...) PRINTF_FORMAT(1, 2);  // "Fatal: " + message, exit 1
[[noreturn]] void hex_optfail(const char* msg);                         // message + usage, exit 1

// Formatted from the input buffer when it holds a record: inline in the
// writer's loop.
inline const uint8_t* ImageSource::take(size_t n, uint8_t* buf) {
  const uint8_t* p = r.in.f.in.take(n);
  if (!p && r.in.f.in.read(buf, n) == n) p = buf;
  if (!p) hex_fatal("unexpected end of inputfile while reading contents of section %d.\n", r.w.section);
  return p;
}
