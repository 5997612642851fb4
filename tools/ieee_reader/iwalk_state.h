// The state of the structural walk over an IEEE-695 module (see iwalk.h):
// parts, names, sections, blocks, types and loads, the first fault by file
// offset, and the small accessors that both the walk and its debug rules use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ieee/ieee_tables.h"
#include "tools/ieee_reader/irec.h"

// Parts as the ASW records number them (IeeePart); kHeaderPart is the part
// before them. ieee_part_text names them.
inline constexpr int kHeaderPart = -1;
inline constexpr int kPartCount = kIeeePartCount;

struct WalkFault {
  uint64_t at = 0;
  std::string text;
};

struct WalkName {
  std::string text;
  bool public_name = false;  // from an NI record, else from an NN record
};

struct WalkSection {
  std::string name, letters;
  uint32_t align = 0, size = 0, start = 0;  // MAUs
  bool has_size = false, has_start = false;
  uint64_t loaded = 0;  // MAUs written by LD records
};

struct WalkBlock {
  uint32_t type = 0;
  uint64_t at = 0;
  uint32_t size = 0;
  bool sized = true;  // false beyond the nesting depth whose sizes are patched: size stays 0
};

struct WalkUnit {
  std::string name;
  uint32_t blocks_seen = 0;  // bit n: a top-level BBn of this unit was seen
  uint32_t types = 0, variables = 0, procedures = 0, local_blocks = 0, sources = 0, lines = 0, stack_adjs = 0,
           lifetimes = 0, local_symbols = 0, section_blocks = 0;
};

struct WalkPublic {
  uint32_t index = 0;
  std::string name;
  uint32_t type = 0, value = 0;
  bool has_value = false;
};

// A stretch of consecutive LD records that load consecutive addresses.
struct ImageRun {
  uint64_t address = 0;   // bytes
  uint64_t file_at = 0;   // offset of the first LD record
  uint64_t length = 0;    // data bytes
  uint64_t file_end = 0;  // offset just after the last LD record
};

struct IeeeWalk {
  // Target, from MB and AD.
  std::string processor, module;
  uint32_t bits_per_mau = 8, bytes_per_mau = 1, maus_per_address = 0;
  char order = 0;

  // Header and parts.
  int header_step = 0;  // records of the header part seen: MB, AD, ASW0..ASW7
  uint32_t asw[kPartCount] = {};
  uint64_t asw_at[kPartCount] = {};
  bool part_seen[kPartCount] = {};
  uint64_t part_at[kPartCount] = {};
  int part = kHeaderPart;
  bool part_changed = false;   // the last record opened a part
  int nn_before_sections = 0;  // NN records of the AD extension and environment parts

  // Names and the ASN/ASI records owed to an attribute record.
  uint32_t name_max = 31;
  bool nn_repeat = false;  // the last NN record repeated an index (a lifetime record group)
  std::unordered_map<uint32_t, WalkName> names;
  Rk prev_kind = Rk::ME;
  uint32_t prev_index = 0;
  Rk owed_kind = Rk::ASN;
  uint32_t owed_name = 0, owed_count = 0;
  uint64_t owed_from = 0;

  // Types of the current unit.
  uint32_t ty_next = 256;
  std::unordered_map<uint32_t, std::string> types;

  // Sections and loads (index - 1 into sections).
  std::vector<WalkSection> sections;
  uint32_t cur_section = 0;  // from SB, 0 = none
  bool have_load_address = false;
  uint64_t load_address = 0;  // MAUs
  std::vector<ImageRun> runs;

  // Blocks and debug units.
  std::vector<WalkBlock> blocks;  // the open ones, outermost first
  uint32_t closed_type = 0;       // type of the block the last BE record closed
  uint64_t block_count = 0;
  std::vector<WalkUnit> units;

  std::vector<WalkPublic> publics;
  uint32_t start_address = 0;
  bool have_start = false;
  bool ended = false;  // ME seen
  uint64_t records = 0;
  uint64_t lines = 0;

  std::optional<WalkFault> fault;  // the one at the lowest offset
};

// The first fault by file offset is the one kept.
void iwalk_fault(IeeeWalk& w, uint64_t at, std::string text);
WalkUnit* iwalk_unit(IeeeWalk& w);  // the debug unit being walked, nullptr before the first
std::string iwalk_name(const IeeeWalk& w, uint32_t index);  // "" when unknown
std::string iwalk_type(const IeeeWalk& w, uint32_t index);  // "" when not a named derived type
