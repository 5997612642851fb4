// The memory image that a module's LD records load (iimg_): the runs of the
// walk cut into address-ordered pieces without overlap (a later load wins),
// read back from the module when written, so no image is held in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "support/fileio.h"
#include "tools/ieee_reader/iwalk.h"

struct ImagePiece {
  uint64_t address = 0, length = 0;  // bytes
  size_t run = 0;                    // the run whose bytes these are
  uint64_t offset = 0;               // of the first byte within the run
};

std::vector<ImagePiece> iimg_pieces(const std::vector<ImageRun>& runs);

// Calls put with the piece's bytes, in slices of at most 127 bytes (an LD record's worth).
void iimg_read(const SeekableInput& src, const ImageRun& run, const ImagePiece& p,
               const std::function<void(const uint8_t*, size_t)>& put);

// Intel hex from hexform's writer: data records of 32 bytes from each
// piece's start, split at 64 KiB boundaries, extended linear address records
// where a reader needs them, the end record, lines in the host's line end.
// False with a reason for addresses beyond 32 bits.
bool iimg_write_hex(const SeekableInput& src, const std::vector<ImageRun>& runs, std::ostream& os, std::string& why);
// Binary: from the lowest loaded address to the highest, gaps filled.
bool iimg_write_bin(const SeekableInput& src, const std::vector<ImageRun>& runs, uint8_t fill, std::ostream& os,
                    std::string& why);
