// The entry of absform: front end, options, the pass sequence and the
// in-place rewrite of the header, environment and section parts.
#include "absform/absform.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "aout/hd.h"
#include "debug/dbg.h"
#include "absform/run.h"
#include "ieee/parts.h"
#include "support/fatal.h"
#include "support/format.h"
#include "support/kvr.h"
#include "absform_shared/msg.h"

static constexpr const char* kProgram = "absform";

void abs_usage(std::ostream& os) {
  const char* p = kProgram;
  os << format("Usage: %s [-s<startaddr>] [-c<num>] infile outfile\n", p) << format("       %s -V\n", p)
     << format("       %s -?\n", p)
     << "\n"
        "Explanation of options:\n"
        "       -?            : Display explanation of options\n"
        "       -V            : Display version header\n"
        "       -c1           : no distinction between register parameters and automatics\n"
        "       -c2           : no distinction between stack parameters and automatics\n"
        "                     :   and no stack adjustments\n"
        "       -s<startaddr> : Define (hex) execution start address of IEEE file\n"
        "\n"
        "  Note: default all IEEE-695 extensions are generated.\n"
        "        Use all -c<num> options for strict IEEE-695 output.\n";
}

// A number at the start of text, as scanf's %lx or %d reads it: leading
// white space, a sign, an optional 0x for hex; the rest of the word is
// ignored. False when no digit is there or the value does not fit.
static bool scan_number(const char* text, int base, long long lo, long long hi, long long& v) {
  char* end = nullptr;
  errno = 0;
  long long x = std::strtoll(text, &end, base);
  if (end == text || errno == ERANGE || x < lo || x > hi) return false;
  v = x;
  return true;
}

[[noreturn]] static void usage_error() {
  std::ostringstream os;
  abs_usage(os);
  throw FatalError(1, FatalError::To::out, os.str());
}

void abs_options(Run& r, const std::vector<std::string>& args) {
  Options& o = r.opt;
  bool have_in = false, have_out = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& w = args[i];
    const char* a = w.c_str();
    long long v;
    if (a[0] != '-') {
      if (!have_in) {
        o.in_path = w;
        have_in = true;
      } else if (!have_out) {
        o.out_path = w;
        have_out = true;
      } else {
        usage_error();
      }
    } else if (a[1] == 's' && scan_number(a + 2, 16, 0, UINT32_MAX, v)) {
      o.start_address = static_cast<uint32_t>(v);
    } else if (a[1] == 'h' && scan_number(a + 2, 10, INT32_MIN, INT32_MAX, v)) {
      o.host_value = static_cast<int32_t>(v);
    } else if (a[1] == 'c' && scan_number(a + 2, 10, INT32_MIN, INT32_MAX, v)) {
      if (v > 0 && v < 16) o.strict |= 1u << (v - 1);
    } else if (w == "-8051") {
      tgt_select(r.tgt, aout::kProc8051);
    } else if (w == "-68000") {
      tgt_select(r.tgt, aout::kProc68000);
    } else if (w == "-z80" || w == "-Z80") {
      tgt_select(r.tgt, aout::kProcZ80);
    } else {
      usage_error();
    }
  }
  if (!have_out) usage_error();
  // The module's name: the input path without everything from its last '.'
  // on (the directory part stays), cut to what a one-byte string length can
  // carry.
  std::string& name = r.w.module_name;
  name = o.in_path.substr(0, o.in_path.rfind('.'));
  if (name.size() > 127) name.resize(127);
}

static int absform_run(Run& r, std::vector<std::string> args, std::ostream& err, const MemoryFiles* mem) {
  KvrState k;
  k.program = KvrProgram::absform;
  k.version = TOOL_VERSION;
  k.revision = TOOL_REVISION;
  k.out = &r.msg;
  k.err = &err;
  kvr_settarget(k, "C166/ST10");
  if (kvr_startup(k, args, abs_usage)) return 0;
  abs_options(r, args);
  ModuleWriter& w = r.w;
  tgt_init(r.tgt, r.opt.host_value, TOOL_VERSION);
  if (mem) {
    hd_open(r.hd, r.tgt, mem->in);
    w.out.sink.open_memory(mem->out);
  } else {
    hd_open(r.hd, r.tgt, r.opt.in_path);
    // Creating the output would destroy an input that it names.
    if (r.hd.in.file().same_file(r.opt.out_path)) msg_fatal("cannot open output file \"%s\"", r.opt.out_path.c_str());
    // Messages on a standard output appended to the input (">> input") would
    // grow it while it is read; the refusal itself goes to standard error.
    if (r.hd.in.file().same_file_as(1))
      throw FatalError(1, FatalError::To::err,
                       format("Fatal error: cannot write messages to standard output: it is the input file \"%s\"\n",
                              r.opt.in_path.c_str()));
    out_open(w.out, r.opt.out_path);
  }
  tgt_header(r.tgt, r.hd.h);
  const uint32_t start = r.opt.start_address;

  part_header(w);
  part_adext(w);
  part_env(w);
  hd_load(r.hd);
  part_sections(w, true);
  // A module too large for its 32-bit offsets fails here, before its
  // gigabytes are written, unless the debug part takes it past the limit.
  w.data_size = part_data_size(w);
  part_checksize(w, start, out_pos(w.out));
  part_externals(w);
  DebugPass debug = r.debug();
  if (!dbg_pass(debug)) msg_fatal("cannot parse a.out symbol records");
  part_data(w, start);
  part_trailer(w, start);
  aout::load_check_end(r.hd);  // a cut file never passes, even when no pass needed its last bytes

  uint64_t end = out_pos(w.out);
  out_seek(w.out, 0);
  part_header(w);
  if (out_tell(w.out) != w.part[ieee_part_number(IeeePart::AdExtension)]) msg_fatal("header part changed its length on the rewrite");
  out_seek(w.out, w.part[ieee_part_number(IeeePart::Environment)]);
  part_env(w);
  part_sections(w, false);
  if (out_tell(w.out) != w.part[ieee_part_number(IeeePart::Externals)]) msg_fatal("section part changed its length on the rewrite");
  out_seek(w.out, end);
  out_close(w.out);
  return 0;
}

// The standard streams after the run: messages, the usage text or the
// version header that could not be written make the run a failure (exit 1),
// said on standard error where standard output failed.
static int streams_checked(int code, std::ostream& out, std::ostream& err) {
  out.flush();
  if (!out) err << "Fatal error: cannot write standard output\n";
  err.flush();
  return out && err ? code : 1;
}

static int absform_entry(int argc, char** argv, std::ostream& out, std::ostream& err, const MemoryFiles* mem) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty()) args.push_back(kProgram);
  try {
    try {
      Run run{out};  // destroyed first, so a partial output file is closed and stays on disk
      int code = absform_run(run, std::move(args), err, mem);
      return streams_checked(code, out, err);
    } catch (const std::bad_alloc&) {  // an allocation outside the tables that report their own
      msg_nomemory();
    }
  } catch (const FatalError& e) {
    (e.to() == FatalError::To::out ? out : err) << e.text();
    return streams_checked(e.exit_code(), out, err);
  }
}

int absform_main(int argc, char** argv, std::ostream& out, std::ostream& err) {
  return absform_entry(argc, argv, out, err, nullptr);
}

int absform_main(int argc, char** argv, std::ostream& out, std::ostream& err, const MemoryFiles& files) {
  return absform_entry(argc, argv, out, err, &files);
}
