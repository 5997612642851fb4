// absform's reader of the load file: the model opened with absform's
// validity rule and its wording of a cut file.
#include "aout/hd.h"

#include "absform_shared/msg.h"
#include "absform_shared/tgt.h"

using namespace aout;

static void read_header(LoadFile& f, TgtState& t) {
  f.cut = FatalError(1, FatalError::To::out, "Fatal error: unexpected end of file on input\n");
  f.read_error_before = "Fatal error: read error on input: ";
  uint8_t b[kHeaderWide];
  if (f.main.read(b, kHeaderNarrow) != kHeaderNarrow) load_cut(f);
  const Header h = decode_header(b);
  tgt_select(t, h.processor);
  if (!magic_ok(h) || h.version != kVersionWide || t.code != kProc80166)
    msg_fatal("input is not a valid a.out load-file");
  if (f.main.read(b + kOffCountExt, 2) != 2) load_cut(f);  // the count extension
  static_cast<Shape&>(f) = shape_of(b);
  tgt_setflag10(t, f.h.magic & kMagicFlag10);
  tgt_setorder(t, f.h.flags);
}

void hd_open(LoadFile& f, TgtState& t, const std::string& path) {
  if (!load_open(f, path)) msg_fatal("cannot open input file \"%s\"", path.c_str());
  // The passes read the file at several places at once; a pipe, a FIFO or a
  // device gives its bytes once, in order. Refused before the output exists.
  if (!f.file.seekable()) msg_fatal("cannot read input file \"%s\": the input can't be repositioned", path.c_str());
  read_header(f, t);
}

void hd_open(LoadFile& f, TgtState& t, std::string_view bytes) {
  load_open_memory(f, bytes);
  read_header(f, t);
}

void hd_load(LoadFile& f) {
  if (!load_sections(f)) load_cut(f);
  load_section_names(f);
  if (!load_ranges(f)) load_cut(f);
}
