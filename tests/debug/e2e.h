// End-to-end runs for the debug tests: absform in-process on a load file
// built from debug record lines, and the module's records as short text
// lines, decoded by the dump tools' record reader (a decoder that the writers
// do not share):
//
//   BB3 blink              NN 34 counter           ATN 34 16 8
//   BB4 main 2 256 64      TY 257 35 P 256         ASN 34 4096
//   BE 99                  (numbers are decimal, negative ones signed)
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "absform/absform.h"
#include "support/fileio.h"
#include "tests/oracles/oracles.h"
#include "tests/support/aout_builder.h"
#include "tests/support/temp_file.h"
#include "tools/ieee_reader/irec.h"

// Pieces are appended one by one: g++ 12 warns falsely (-Wrestrict) about
// appending a concatenation.
inline std::string irec_line(const Irec& r) {
  std::string s = irec_name(r.kind);
  auto num = [&](uint32_t v) {
    s += ' ';
    s += std::to_string(static_cast<int32_t>(v));
  };
  auto text = [&](const std::string& t) {
    if (t.empty()) return;
    s += ' ';
    s += t;
  };
  switch (r.kind) {
    case Rk::BB:
      s += std::to_string(r.index);
      text(r.text);
      if (r.index == 10) {
        s += " [";
        s += r.text2;
        s += ']';
      }
      break;
    case Rk::NN:
      num(r.index);
      text(r.text);
      break;
    case Rk::ATN:
      num(r.index);
      num(r.type);
      num(r.attr);
      break;
    case Rk::ASN:
      num(r.index);
      num(r.value);
      break;
    case Rk::TY:
      num(r.index);
      num(r.ref);
      s += ' ';
      s += r.letter;
      for (const TyItem& i : r.body)
        if (i.is_text) {
          s += " '";
          s += i.text;
          s += '\'';
        } else {
          num(i.num);
        }
      break;
    default: break;
  }
  for (uint32_t n : r.nums) num(n);
  return s;
}

// The records from offset `from` up to `to` (or the end), one line each;
// a record that does not decode ends the listing with "?? <why>".
inline std::string ieee_listing(std::string_view bytes, uint64_t from = 0, uint64_t to = UINT64_MAX) {
  SeekableInput src;
  src.open_memory(bytes);
  InStream c(src.file());
  c.seek(from);
  std::string out, error;
  Irec r;
  while (c.tell() < to && c.tell() < bytes.size()) {
    if (!irec_read(c, r, error)) return out + "?? " + error + "\n";
    out += irec_line(r) + "\n";
  }
  return out;
}

// The debug information part of a whole module, the stretch that ASW4
// announces up to the next part; "" when the module has none.
inline std::string ieee_debug_part(std::string_view module) {
  SeekableInput src;
  src.open_memory(module);
  InStream c(src.file());
  std::string error;
  Irec r;
  uint64_t asw[8] = {};
  while (irec_read(c, r, error) && r.kind != Rk::NN)
    if (r.kind == Rk::ASW && r.index < 8) asw[r.index] = r.value;
  if (asw[4] == 0) return "";
  uint64_t end = module.size();
  for (int n = 5; n < 8; ++n)
    if (asw[n] != 0) {
      end = asw[n];
      break;
    }
  return ieee_listing(module, asw[4], end);
}

struct Converted {
  int rc = 0;
  std::string msg;     // standard output: warnings and errors
  std::string module;  // the output file as far as it was written
  std::string debug;   // its debug information part, one record per line
  std::string check;   // ieeedump's structural check: "" when the module is sound
};

// Runs absform on the bytes of a load file, in a temp directory of its own
// or, for many runs in a row, in the given one (whose files it replaces).
inline Converted convert_bytes(std::string_view load_file, std::vector<std::string> options = {},
                               const std::string& dir = "") {
  setenv("COPYRIGHT", "QUORVEL", 1);  // no version header
  std::string base = dir.empty() ? make_temp_dir() : dir;
  std::string in = base + "/in.out", out = base + "/out.ieee";
  std::filesystem::remove(out);
  {
    std::ofstream f(in, std::ios::binary | std::ios::trunc);
    f.write(load_file.data(), static_cast<std::streamsize>(load_file.size()));
  }
  std::vector<std::string> args{"absform"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(in);
  args.push_back(out);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  std::ostringstream msg, err;
  Converted c;
  c.rc = absform_main(static_cast<int>(argv.size()), argv.data(), msg, err);
  c.msg = msg.str() + err.str();
  if (std::filesystem::exists(out)) c.module = read_file(out);
  if (dir.empty()) std::filesystem::remove_all(base);
  if (c.rc == 0) {
    c.debug = ieee_debug_part(c.module);
    c.check = ieee_check(c.module);
  }
  return c;
}

// A load file with one code section "code" (0x1000, 0x200 bytes) and one data
// section "data" (0x4000, 0x100 bytes), whose own class-1 records come after
// the given debug record lines and end the last unit.
inline AoutBuilder debug_file(std::string_view records) {
  AoutBuilder b;
  b.section("code", 0x1000, 0x200).kind(0x78);
  b.section("data", 0x4000, 0x100);
  b.debug_text(records);
  return b;
}

inline Converted convert(std::string_view records, std::vector<std::string> options = {}) {
  return convert_bytes(debug_file(records).build().bytes(), std::move(options));
}
