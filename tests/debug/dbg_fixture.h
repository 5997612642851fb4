// A run over a load file made from debug record lines, with its output kept
// in memory: for the tests of the debug writers and the token reader.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <string_view>

#include "absform_shared/msg.h"
#include "absform_shared/tgt.h"
#include "aout/hd.h"
#include "debug/debug_state.h"
#include "ieee/out.h"
#include "support/fatal.h"
#include "tests/support/aout_builder.h"
#include "tests/support/fatal_text.h"
#include "tests/support/hexstr.h"

struct DbgRun {
  std::ostringstream msg;
  std::string bytes;
  std::string in;  // the load file's bytes, read from memory
  Messages m{msg};
  TgtState tgt;
  aout::LoadFile hd;
  ModuleWriter w{m, tgt, hd};
  DebugState dbg;
  DebugPass run{m, tgt, hd, w, 0, dbg};
  AoutFile file;

  // records: lines of AoutBuilder::debug_text. The file has one section
  // "code" (number 2) at 0x1000, whose own class-1 record comes last.
  explicit DbgRun(std::string_view records = "", AoutBuilder b = AoutBuilder().section("code", 0x1000, 0x100)) {
    file = b.debug_text(records).build();
    in = file.bytes();
    hd_open(hd, tgt, std::string_view(in));
    tgt_header(tgt, hd.h);
    w.out.sink.open_memory(&bytes);
  }
  // The i-th symbol record, as the token reader would deliver it.
  aout::SymRec sym(size_t i) const { return file.symbols.at(i); }
  // The name of the i-th symbol record, as the token reader resolves it.
  RecName name(size_t i) { return RecName(keep(aout::load_name(hd, file.symbols.at(i).name))); }
  // The first record with this name.
  aout::SymRec named(std::string_view name) const {
    int i = file.find_symbol(name);
    EXPECT_GE(i, 0) << name;
    return file.symbols.at(i < 0 ? 0 : static_cast<size_t>(i));
  }
  // A name as the token reader hands it over, kept with the run.
  const char* keep(std::string_view name) { return kept.emplace_back(name).c_str(); }
  std::deque<std::string> kept;
  std::string out() {
    w.out.sink.flush();
    return hex(bytes);
  }
  // Bytes written since the given output position.
  std::string out_from(size_t pos) {
    w.out.sink.flush();
    return hex(std::string_view(bytes).substr(pos));
  }
  size_t pos() const { return w.out.sink.tell(); }
  // The next token of the token reader.
  int lex(const DbgRec*& value) { return dbg_lex(dbg.lex, hd, tgt, m, value); }
  // The i-th symbol record with its name, as the token reader delivers it.
  DbgRec drec(size_t i) { return with_name(sym(i), name(i).text()); }
  static DbgRec with_name(const aout::SymRec& s, const char* name = "") {
    DbgRec d;
    static_cast<aout::SymRec&>(d) = s;
    d.text = name;
    return d;
  }
};

// A record built in place, for operations that read no name.
inline aout::SymRec rec(int cls, uint32_t desc, uint32_t value, uint16_t section = 0) {
  aout::SymRec s;
  s.type = static_cast<uint16_t>(cls << 8);
  s.desc = static_cast<uint16_t>(desc);
  s.value = value;
  s.section = section;
  return s;
}
