// The structural walk over an IEEE-695 module (iwalk_): fed one decoded
// record after the other, it tracks parts, names, sections, blocks, types
// and loads, remembers the first fault by file offset, and gathers what the
// summary and the image writer need. The dump prints from its state.
#pragma once

#include <cstdint>
#include <string>

#include "tools/ieee_reader/irec.h"
#include "tools/ieee_reader/iwalk_state.h"

void iwalk_record(IeeeWalk& w, const Irec& r);
// After the last record: stop is where decoding ended (the file size after a
// complete walk); complete says the walk reached ME without a decoding fault.
void iwalk_finish(IeeeWalk& w, uint64_t stop, uint64_t file_size, bool complete);

// Walks a whole module: decodes every record up to ME, calling each record's
// visitor (may be null) after the walk has taken it. Faults of decoding are
// walk faults too. Returns true when the walk was complete.
struct IwalkVisitor {
  virtual ~IwalkVisitor() = default;
  virtual void record(const IeeeWalk& w, const Irec& r, size_t depth) = 0;
};
bool iwalk_run(IeeeWalk& w, const SeekableInput& src, IwalkVisitor* v, std::string& decode_error, uint64_t& decode_at);

// The stream bound of a module (see SeekableInput::Bound): its header records
// MB, AD and ASW0..ASW7 must come first, and ASW7 says where its one-byte
// ME record stands, so a valid module ends just after it.
uint64_t iwalk_stream_bound(const SeekableInput& prefix);
