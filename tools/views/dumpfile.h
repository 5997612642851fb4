// Memory dumps for ieeedump --values (dumpfile_): what an emulator or a
// programmer read back from the target, as Intel hex (8-, 16- and 32-bit
// addressing: record types 00 to 05) or as a raw binary placed at a base
// address. Several dumps together fill one sparse memory: the areas they
// cover, each held whole in memory (a 1 MiB dump costs 1 MiB), the later
// dump winning where two overlap. Addresses are byte addresses.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/fileio.h"

class DumpMemory {
 public:
  // Places n bytes at address; they replace what an earlier put placed there.
  void put(uint64_t address, const uint8_t* data, size_t n);
  // Copies the bytes from address on into dst; held[i] says whether byte i
  // is in the memory (a byte that is not is left 0 in dst). Returns the
  // number held.
  size_t get(uint64_t address, uint8_t* dst, std::vector<bool>& held, size_t n) const;
  // Places every byte of other, as put does.
  void merge(const DumpMemory& other);
  // Copies n bytes from address on when one area holds them all; false when not.
  bool get_all(uint64_t address, uint8_t* dst, size_t n) const;
  // The covered areas: start and end (exclusive), in address order.
  std::vector<std::pair<uint64_t, uint64_t>> areas() const;

 private:
  std::map<uint64_t, std::string> areas_;  // start -> bytes; disjoint and never adjacent
};

// Reads the dump in src into memory: Intel hex when raw is false, else the
// raw bytes from base on. false with the reason ("line 12: checksum ...")
// for a damaged or cut dump.
bool dumpfile_read(const SeekableInput& src, bool raw, uint64_t base, DumpMemory& memory, std::string& why);
