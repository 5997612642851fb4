// The binary writer: stretches of bytes in address order in, one flat image
// out from the lowest address on, the gaps between stretches filled with one
// byte. The caller keeps the stretches in order and decides how far an image
// may span.
#pragma once

#include <cstdint>

#include "support/fileio.h"

class BinaryWriter {
 public:
  BinaryWriter(OutSink& sink, uint8_t fill) : sink_(sink), fill_(fill) {}
  // n bytes at address on; address lies at or after the end of the last ones.
  void put(uint64_t address, const uint8_t* bytes, size_t n);

 private:
  OutSink& sink_;
  uint8_t fill_;
  bool started_ = false;
  uint64_t at_ = 0;  // the address of the next byte out
};
