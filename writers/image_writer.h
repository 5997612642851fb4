// The one interface of the output writers: the bytes of an image as
// stretches at consecutive addresses, in address order, then the end of the
// output. A caller selects what to write and calls only this; which class
// encodes it (Intel hex, binary) is chosen once, where the writer is made.
//
// Source is the caller's byte source, a concrete type, so that a writer pulls
// its bytes without an indirect call per record: src.take(k, buf) returns
// the next k bytes, in the source's own buffer or in buf (which holds at
// least k), or throws. The call through this interface is one per stretch.
#pragma once

#include <cstdint>

template <class Source>
class ImageWriter {
 public:
  virtual ~ImageWriter() = default;
  // n bytes from address on (an address unit of the format: a byte, or a
  // 16-bit word in Intel hex with word addressing). A stretch of no bytes
  // marks an address: it writes nothing, except where the format asks for
  // it (IntelHexOptions::first_address_record).
  virtual void stretch(uint64_t address, uint64_t n, Source& src) = 0;
  // What closes the output (Intel hex: the start address and end-of-file
  // records); nothing more is written after it.
  virtual void end() = 0;
};
