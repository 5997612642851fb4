// absform's reader of the load file: four buffered streams over the input,
// each seeking only when its own position differs.
#pragma once

#include <cstdint>
#include <string>

#include "aout/aout_format.h"
#include "support/fileio.h"

struct TgtState;

struct HdState {
  InFile file;
  InStream head, sym, range, image;  // header+sections, symbols, ranges, image+names
  aout::Header h;
  aout::Layout lay;
  uint32_t section_cursor = 0;
  int64_t next_symbol = -1;
  uint64_t image_cursor = 0;
  uint64_t image_pos = 0;  // where the image stream is known to stand
  bool range_positioned = false;
  uint32_t range_left = 0;
  bool range_pending = false;
  aout::RangeRec pending;
  char name[128] = {};
  char sect_name[16] = {};
};

void hd_open(HdState& h, TgtState& t, const std::string& path);
// The next section; false after the last one (and the cursor is back at the
// first). name may be null when the caller needs no name.
bool hd_nextsection(HdState& h, aout::SectionRec& s, const char** name, int* kind);
bool hd_symbol(HdState& h, int64_t index, aout::SymRec& s);
void hd_image(HdState& h, uint8_t* dst, uint32_t count);
const char* hd_name(HdState& h, uint32_t offset);  // valid until the next hd_name call
bool hd_range(HdState& h, uint16_t section, uint32_t& start, uint32_t& end);
void hd_rangerewind(HdState& h);
// Fatal "unexpected end of file on input" unless the file reaches the end of
// its range part, the last block its header announces: a cut file never
// passes, even when no pass needed its last bytes.
void hd_checkend(HdState& h);
uint32_t hd_symcount(const HdState& h);
uint32_t hd_seccount(const HdState& h);
