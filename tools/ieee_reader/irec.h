// Decoder of IEEE-695 records as absform writes them: one call reads one
// record from a cursor into a plain struct. The record kind follows from the
// type byte (and, for a lettered type such as AS, the letter byte after it)
// by the record table; the fields follow from the kind, and for TY records
// from the kind letter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ieee/ieee_records.h"
#include "support/fileio.h"

// Record kinds: the rows of the record table, in its order, so a kind is
// its row's index.
#define IREC_KIND(name, code, letter) name,
enum class Rk : uint8_t { IEEE_RECORDS(IREC_KIND) };
#undef IREC_KIND
inline const char* irec_name(Rk k) { return kIeeeRecords[static_cast<int>(k)].name; }

// One field of a TY body: a number or a counted string.
struct TyItem {
  bool is_text = false;
  uint32_t num = 0;
  std::string text;
};

// A decoded record. Which members carry meaning depends on the kind:
//   MB  text = processor, text2 = module name
//   AD  nums = bits per MAU, MAUs per address; letter = order ('M', 'L' or 0)
//   ASW index = part number, value;  ASI ASN ASS ASL ASP: index, value;  ASG: value
//   SB  index;  ST index, letters, text (has_text);  SA index, nums
//   NI NN index, text;  ATI ATN index, type, attr, nums
//   TY  index = type index, ref = name index, letter = kind letter, body
//   LD  data;  BB index = block type, value = block size, text, text2 (BB10), nums;  BE nums
struct Irec {
  Rk kind = Rk::ME;
  uint64_t at = 0, end = 0;  // file offsets of the first byte and just after the last
  uint32_t index = 0, value = 0, type = 0, attr = 0, ref = 0;
  char letter = 0;
  bool has_text = false;
  std::string text, text2, letters;
  std::vector<uint32_t> nums;
  std::vector<TyItem> body;
  std::vector<uint8_t> data;
};

// Reads the record at the cursor. Returns true with the record; false at the
// end of the input (error empty) or for bytes that are no valid record
// (error says why; rec.at is where the record began).
bool irec_read(InStream& c, Irec& rec, std::string& error);

// A number in IEEE-695 form starting with byte b: 0..0x7F alone, 0x81..0x84
// followed by 1 to 4 bytes. This decoder takes no other lead byte.
inline bool irec_is_number_lead(int b) { return (b >= 0 && b < 0x80) || (b >= 0x81 && b <= 0x84); }
