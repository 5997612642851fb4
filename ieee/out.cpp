// The IEEE-695 byte writer.
#include "ieee/out.h"

#include <cstring>

void out_open(OutState& o, const std::string& path) {
  if (!o.sink.open(path)) msg_fatal("cannot open output file \"%s\"", path.c_str());
}

// The byte writers check no result from the sink, so a failed write is reported here.
void out_close(OutState& o) {
  if (!o.sink.close()) msg_fatal("cannot write output file");
}

// Must not return: out_tell would go on to cut an offset above 0xFFFFFFFF to its low 32 bits.
void out_toolarge() {
  msg_fatal("module exceeds 4 GiB, the limit of its 32-bit file offsets");
}

