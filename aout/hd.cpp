// absform's reader of the load file: the model opened with absform's
// validity rule, and absform's wording of the model's faults.
#include "aout/hd.h"

#include <cstring>
#include <new>

#include "absform_shared/msg.h"
#include "absform_shared/tgt.h"

using namespace aout;

// absform's words for a fault of its load file: the one place they are made.
static FatalError hd_words(const LoadFault& e) {
  if (e.kind == LoadFaultKind::no_memory) throw std::bad_alloc();  // absform's one message for it
  if (e.kind == LoadFaultKind::read_error)
    return FatalError(1, FatalError::To::out, std::string("Fatal error: read error on input: ") + std::strerror(e.err) + "\n");
  if (e.kind == LoadFaultKind::bad_magic)
    return FatalError(1, FatalError::To::out, "Fatal error: input is not a valid a.out load-file\n");
  return FatalError(1, FatalError::To::out, "Fatal error: unexpected end of file on input\n");
}

// The file is cut before the header's fields are known, then they must name
// a wide load file of the 80166, then its count extension must be there.
static void check_header(LoadFile& f, const TgtState& t) {
  load_decode(f, hd_words);
  const LoadFault& e = f.fault;
  const bool header_fault = e && e.part == LoadPart::header;
  if (header_fault && e.kind != LoadFaultKind::bad_magic && e.offset < kHeaderNarrow) throw hd_words(e);
  const int processor = t.code != 0 ? t.code : f.h.processor;  // the run's first selection wins
  if (!magic_ok(f.h) || f.h.version != kVersionWide || processor != kProc80166) throw hd_words({0, LoadFaultKind::bad_magic});
  if (header_fault) throw hd_words(e);  // the count extension
}

void hd_open(LoadFile& f, const TgtState& t, const std::string& path) {
  if (!load_open(f, path)) msg_fatal("cannot open input file \"%s\"", path.c_str());
  // The passes read the file at several places at once; a pipe, a FIFO or a
  // device gives its bytes once, in order. Refused before the output exists.
  if (!f.in.file().seekable()) msg_fatal("cannot read input file \"%s\": the input can't be repositioned", path.c_str());
  check_header(f, t);
}

void hd_open(LoadFile& f, const TgtState& t, std::string_view bytes) {
  load_open_memory(f, bytes);
  check_header(f, t);
}

void hd_load(const LoadFile& f) {
  if (f.fault) throw hd_words(f.fault);
}
