// The section table, indexed by a.out section number (2 = first section).
#include "ieee/sec.h"

#include "absform_shared/msg.h"

// Null covers both numbers past the end and gaps that were never filled. The pointer goes into the
// vector, so a later sec_new() that grows the table invalidates it.
SecEntry* sec_entry(SecTable& t, uint32_t section) {
  if (section >= t.e.size() || !t.e[section].used) return nullptr;
  return &t.e[section];
}

void sec_new(SecTable& t, uint32_t section, int32_t index, uint32_t start) {
  // Numbers skipped by the growth stay unused: section 5 in an empty table makes six entries, and
  // only the last is valid.
  if (section >= t.e.size()) t.e.resize(section + 1);
  SecEntry& e = t.e[section];
  // Registering a section again drops its earlier type, M-value and block address.
  e = SecEntry{};
  e.used = true;
  e.index = index;
  e.start = start;
}

void sec_setsectype(SecTable& t, const aout::SymRec& s) {
  SecEntry* e = sec_entry(t, s.section);
  if (!e) msg_fatal("invalid section number in sec_setsectype()");
  // Only a provisional type: type_set stays false, so a later sec_settype() replaces it without a
  // warning, while a type already set there is kept.
  if (!e->type_set) e->type = (s.desc >> 8) == aout::kKindCode ? 1 : 2;
}

void sec_settype(Messages& m, SecTable& t, const aout::SymRec& s) {
  SecEntry* e = sec_entry(t, s.section);
  if (!e) msg_fatal("invalid section number in sec_settype()");
  int16_t type = static_cast<int16_t>(s.desc);
  if (e->type_set && e->type != type) msg_warning(m, "section type mismatch for section #%d", s.section);
  // The latest record wins, even after a mismatch warning.
  e->type = type;
  e->type_set = true;
}

void sec_setmvalue(Messages& m, SecTable& t, const aout::SymRec& s) {
  SecEntry* e = sec_entry(t, s.section);
  if (!e) msg_fatal("invalid section number in sec_setmvalue()");
  int16_t mvalue = static_cast<int16_t>(s.desc);
  // The default of 1 never counts as a mismatch, since mvalue_set is false until the first record.
  if (e->mvalue_set && e->mvalue != mvalue) msg_warning(m, "M-value mismatch for section #%d", s.section);
  e->mvalue = mvalue;
  e->mvalue_set = true;
}

int sec_mvalue(SecTable& t, uint32_t section) {
  SecEntry* e = sec_entry(t, section);
  // 0 means no entry; an entry without an M-value record gives 1.
  return e ? e->mvalue : 0;
}

int sec_type(SecTable& t, uint32_t section) {
  SecEntry* e = sec_entry(t, section);
  return e ? e->type : 0;
}

int sec_index(SecTable& t, uint32_t section, uint32_t) {
  SecEntry* e = sec_entry(t, section);
  return e ? e->index : 0;
}

uint32_t sec_start(SecTable& t, uint32_t section) {
  SecEntry* e = sec_entry(t, section);
  return e ? e->start : 0;
}

void sec_setaddr(SecTable& t, const aout::SymRec& s) {
  SecEntry* e = sec_entry(t, s.section);
  if (!e) msg_fatal("invalid section number in sec_setaddr()");
  e->block_addr = s.value;
}

std::optional<SecRange> sec_rangeblock(SecTable& t, const aout::SymRec& s) {
  SecEntry* e = sec_entry(t, s.section);
  if (!e) msg_fatal("invalid section number in sec_rangeblock()");
  // With block address 0x100 and value 0x180 the range starts at 0x100 with size 0x80. Until
  // sec_setaddr() runs, the block address is 0.
  uint32_t b = e->block_addr, v = s.value;
  if (v == b) return std::nullopt;
  return SecRange{static_cast<uint32_t>(e->index), b, v - b, static_cast<uint32_t>(e->type)};
}
