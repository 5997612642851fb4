// The binary writer: gap bytes and stretches straight into the sink.
#include "writers/binary.h"

#include <algorithm>

void BinaryImage::move_to(uint64_t address) {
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
  at_ = address;
}
