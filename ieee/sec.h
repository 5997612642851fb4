// The section table: per a.out section number, the output section index,
// start address, type, M-value and debug block address.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "aout/aout_format.h"

struct Messages;

struct SecEntry {
  bool used = false;
  int16_t type = 1;
  int16_t mvalue = 1;
  bool type_set = false;
  bool mvalue_set = false;
  int32_t index = 0;  // the output section index, 1 to 65535
  uint32_t start = 0;
  uint32_t block_addr = 0;
};

struct SecTable {
  std::vector<SecEntry> e;   // indexed by section number, grows as needed
  bool types_known = false;  // a class-1 record has been seen
};

SecEntry* sec_entry(SecTable& t, uint32_t section);  // null when there is no entry
void sec_new(SecTable& t, uint32_t section, int32_t index, uint32_t start);
void sec_setsectype(SecTable& t, const aout::SymRec& s);
void sec_settype(Messages& m, SecTable& t, const aout::SymRec& s);    // warns of a second, different type
void sec_setmvalue(Messages& m, SecTable& t, const aout::SymRec& s);  // warns of a second, different M-value
int sec_mvalue(SecTable& t, uint32_t section);
int sec_type(SecTable& t, uint32_t section);
int sec_index(SecTable& t, uint32_t section, uint32_t address);
uint32_t sec_start(SecTable& t, uint32_t section);

// A section block of the debug information: from a section's block address
// up to an address, in bytes.
struct SecRange {
  uint32_t index;  // output section index
  uint32_t start, size;
  uint32_t type;  // section type
};

// Class-92 record: its value becomes the block address of its section.
void sec_setaddr(SecTable& t, const aout::SymRec& s);
// Class-93 record: the block from the section's block address up to the
// record's value; none when the two are equal. The block address stays.
std::optional<SecRange> sec_rangeblock(SecTable& t, const aout::SymRec& s);
