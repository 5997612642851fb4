// The binary writer: stretches of bytes in address order in, one flat image
// out from the lowest address on, the gaps between stretches filled with one
// byte. The caller keeps the stretches in order and decides how far an image
// may span.
#pragma once

#include <algorithm>
#include <cstdint>

#include "support/fileio.h"
#include "writers/image_writer.h"

// The image so far, whatever the source of the bytes: the part of the
// writer that is no template.
class BinaryImage {
 public:
  BinaryImage(OutSink& sink, uint8_t fill) : sink_(sink), fill_(fill) {}
  // Starts the image at address, or fills the gap up to it; address lies at
  // or after the end of the bytes so far.
  void move_to(uint64_t address);

 protected:
  OutSink& sink_;
  uint8_t fill_;
  bool started_ = false;
  uint64_t at_ = 0;  // the address of the next byte out
};

template <class Source>
class BinaryWriter final : public ImageWriter<Source>, private BinaryImage {
 public:
  BinaryWriter(OutSink& sink, uint8_t fill) : BinaryImage(sink, fill) {}
  // n bytes at address on, taken from src in pieces of at most kPiece bytes.
  void stretch(uint64_t address, uint64_t n, Source& src) override {
    if (n == 0) return;
    move_to(address);
    uint8_t buf[kPiece];
    for (uint64_t left = n; left > 0;) {
      const size_t k = static_cast<size_t>(std::min<uint64_t>(left, kPiece));
      sink_.write(src.take(k, buf), k);
      left -= k;
    }
    at_ = address + n;
  }
  void end() override {}  // the image ends with its last byte

 private:
  static constexpr size_t kPiece = 4096;
};
