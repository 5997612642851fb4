// The binary writer: gap bytes and stretches straight into the sink.
#include "writers/binary.h"

#include <algorithm>

void BinaryWriter::put(uint64_t address, const uint8_t* bytes, size_t n) {
  if (!started_) {
    started_ = true;
    at_ = address;
  }
  for (uint64_t gap = address > at_ ? address - at_ : 0; gap > 0;) {
    const size_t k = static_cast<size_t>(std::min<uint64_t>(gap, OutSink::kBufSize));
    std::fill_n(sink_.room(k), k, fill_);
    sink_.commit(k);
    gap -= k;
  }
  sink_.write(bytes, n);
  at_ = address + n;
}
