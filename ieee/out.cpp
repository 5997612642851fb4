// The IEEE-695 byte writer.
#include "ieee/out.h"

#include <cstring>

#include "support/fatal.h"
#include "support/format.h"

void out_open(OutState& o, const std::string& path) {
  if (!o.sink.open(path))
    throw FatalError(1, FatalError::To::out, format("Fatal error: cannot open output file \"%s\"\n", path.c_str()));
}

void out_close(OutState& o) {
  if (!o.sink.close()) throw FatalError(1, FatalError::To::out, "Fatal error: cannot write output file\n");
}

void out_toolarge() {
  throw FatalError(1, FatalError::To::out, "Fatal error: module exceeds 4 GiB, the limit of its 32-bit file offsets\n");
}

