// hexform's entry: the front end, the options, the load-file header and
// section records, the conversion and the closing records, in that order.
#include "hexform/hex.h"

#include <iostream>
#include <new>

#include "hexform/hd.h"
#include "hexform/hex_options.h"
#include "hexform/hex_write.h"
#include "support/fatal.h"

static void hex_run(HexRun& r, int argc, char** argv) {
  r.opt.kind = 8;
  r.opt.hex16 = false;
  r.kvr.program = KvrProgram::hexform;
  // Moved in whole: g++ 12 at -O3 takes an assignment of the text over the
  // default for an overlapping copy and warns (-Wrestrict).
  r.kvr.version = std::string(TOOL_VERSION);
  r.kvr.revision = std::string(TOOL_REVISION);
  r.kvr.out = &r.out;
  r.kvr.err = &r.err;
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty()) args.emplace_back(kHexProgram);
  if (kvr_startup(r.kvr, args, hex_usage)) return;

  hex_options(r, args);
  hd_header(r);
  if (r.in.f.h.processor == aout::kProcWordAddressed) r.opt.word = true;
  const uint32_t count = r.in.f.lay.sections;
  if (r.opt.slist_given && r.opt.sections.size() > count)
    hex_fatal("too many sections specified (there are only %d).\n", static_cast<int>(count));
  hd_sections(r);
  hex_convert(r, count);
  hd_checkend(r);
  hex_end(r);
  if (!r.w.sink.close()) hex_fatal("error while writing \"%s\".\n", r.opt.out_name.c_str());
}

// The standard streams after the run: a message or usage text that could
// not be written makes the run a failure (exit 1), said on standard error
// where standard output failed.
static int streams_checked(int code, std::ostream& out, std::ostream& err) {
  out.flush();
  if (!out) err << "Fatal: error while writing \"stdout\".\n";
  err.flush();
  return out && err ? code : 1;
}

int hexform_main(int argc, char** argv, std::ostream& out, std::ostream& err, HexStdio stdio) {
  HexRun run(out, err, stdio);
  try {
    hex_run(run, argc, argv);
    return streams_checked(0, out, err);
  } catch (const FatalError& e) {
    run.w.sink.flush();  // what was converted before the error stays in the output
    // A failed read of the image is the cause of whatever the writer then
    // found missing.
    try {
      hd_readcheck(run, run.in.f.in.main_errno());
      (e.to() == FatalError::To::out ? out : err) << e.text();
    } catch (const FatalError& read) {
      err << read.text();
    }
    return streams_checked(e.exit_code(), out, err);
  } catch (const std::bad_alloc&) {
    run.w.sink.flush();
    err << "Fatal: memory allocation failed.\n";
    return streams_checked(1, out, err);
  }
}
