// The demo program's code for make_example: the 80166's register numbers,
// the locator's addresses of the sections and symbols, a tiny emitter of
// 80166 instructions, and the program assembled with it.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/hexstr.h"

// Register numbers as the 8-bit "reg" operand: GPRs are F0 + n, SFRs
// (address - 0xFE00) / 2.
constexpr uint8_t R(int n) { return static_cast<uint8_t>(0xF0 + n); }
constexpr uint8_t kCP = 0x08, kSP = 0x09, kSTKOV = 0x0A, kSTKUN = 0x0B;
constexpr uint8_t kT0 = 0x28, kT0REL = 0x2A, kT01CON = 0xA8, kT0IC = 0xCE, kDP2 = 0xE1;
constexpr uint16_t kP2 = 0xFFC0;  // port 2 as a memory operand
constexpr uint8_t kPSW_bits = 0x88, kT01CON_bits = 0xA8;  // bit-addressable offsets
constexpr int kIEN = 11, kT0R = 6;                        // PSW.11, T01CON.6
enum Cond : uint8_t { cc_UC = 0x0, cc_NZ = 0x3, cc_ULT = 0x8 };

// Sections and symbol addresses of the program (the locator's decisions).
constexpr uint32_t kVectors = 0x000000, kVectorsSize = 0x84;  // traps 0x00-0x28, T0INT at 0x80
constexpr uint32_t kCode = 0x000200, kAppCode = 0x000240;     // application code aligned to 64 bytes
constexpr uint32_t kConst = 0x010000;                         // segment 1
constexpr uint32_t kData = 0x00C000, kBss = 0x00C100, kBssSize = 0x24;
constexpr uint32_t kBlinkMask = kData, kPeriod = kData + 2, kState = kData + 4, kBanner = kData + 6;
constexpr uint32_t kTickCount = kBss, kScratch = kBss + 2, kPwmBuffer = kBss + 4;

// Assembles straight-line code into one section's stored bytes and holes;
// labels may be used before they are placed.
class Emitter {
 public:
  explicit Emitter(uint32_t org) : start_(org), pc_(org) {}

  uint32_t pc() const { return pc_; }
  uint32_t start() const { return start_; }
  const std::string& bytes() const { return bytes_; }
  const std::vector<std::pair<uint32_t, uint32_t>>& holes() const { return holes_; }

  void label(const std::string& name) { labels_[name] = pc_; }
  uint32_t at(const std::string& name) const { return labels_.at(name); }
  void org(uint32_t addr) {  // skip forward: the gap has no stored contents
    holes_.emplace_back(pc_, addr);
    pc_ = addr;
  }

  void raw(const char* hex_text) { put(unhex(hex_text)); }
  void w(uint32_t v) { put({static_cast<char>(v), static_cast<char>(v >> 8)}); }
  void b(uint32_t v) { put(std::string(1, static_cast<char>(v))); }

  void mov_ri(uint8_t reg, uint16_t imm) { b(0xE6); b(reg); w(imm); }          // MOV reg, #data16
  void mov_r4(int n, int imm) { b(0xE0); b(imm << 4 | n); }                    // MOV Rwn, #data4
  void mov_rm(uint8_t reg, uint16_t mem) { b(0xF2); b(reg); w(mem); }          // MOV reg, mem
  void mov_mr(uint16_t mem, uint8_t reg) { b(0xF6); b(reg); w(mem); }          // MOV mem, reg
  void mov_ind(int m, int n) { b(0xB8); b(n << 4 | m); }                       // MOV [Rwm], Rwn
  void mov_from_ind(int n, int m) { b(0xA8); b(n << 4 | m); }                  // MOV Rwn, [Rwm]
  void mov_idx(int n, int m, uint16_t d) { b(0xD4); b(n << 4 | m); w(d); }     // MOV Rwn, [Rwm+#data16]
  void add_r3(int n, int imm) { b(0x08); b(n << 4 | imm); }                    // ADD Rwn, #data3
  void add_rr(int n, int m) { b(0x00); b(n << 4 | m); }                        // ADD Rwn, Rwm
  void sub_r3(int n, int imm) { b(0x28); b(n << 4 | imm); }                    // SUB Rwn, #data3
  void and_ri(uint8_t reg, uint16_t imm) { b(0x66); b(reg); w(imm); }          // AND reg, #data16
  void xor_rr(int n, int m) { b(0x50); b(n << 4 | m); }                        // XOR Rwn, Rwm
  void cmp_rr(int n, int m) { b(0x40); b(n << 4 | m); }                        // CMP Rwn, Rwm
  void push(uint8_t reg) { b(0xEC); b(reg); }
  void pop(uint8_t reg) { b(0xFC); b(reg); }
  void bset(uint8_t bitoff, int q) { b(q << 4 | 0xF); b(bitoff); }
  void bclr(uint8_t bitoff, int q) { b(q << 4 | 0xE); b(bitoff); }
  void exts(int seg, int irange) { b(0xD7); b((irange - 1) << 4); b(seg); b(0); }  // EXTS #seg, #irang2
  void jmpr(Cond cc, const std::string& to) { b(cc << 4 | 0xD); rel(to); }
  void callr(const std::string& to) { b(0xBB); rel(to); }
  void calls(const std::string& to) { b(0xDA); far(to); }                     // CALLS seg, caddr
  void jmps(uint32_t addr) { b(0xFA); b(addr >> 16); w(addr); }               // JMPS seg, caddr

  // Resolves the references to labels placed after their use.
  void finish() {
    for (const Fix& f : fixes_) {
      uint32_t to = at(f.label);
      if (f.relative) {
        // The displacement is the jump's second byte; it counts words from
        // the next instruction, which starts right after it.
        int32_t words = (static_cast<int32_t>(to) - static_cast<int32_t>(f.at + 1)) / 2;
        if (words < -128 || words > 127) throw std::runtime_error("jump too far: " + f.label);
        bytes_[f.index] = static_cast<char>(words);
      } else {
        bytes_[f.index] = static_cast<char>(to >> 16);
        bytes_[f.index + 1] = static_cast<char>(to);
        bytes_[f.index + 2] = static_cast<char>(to >> 8);
      }
    }
  }

 private:
  struct Fix {
    size_t index;    // into bytes_
    uint32_t at;     // address of the fixed byte
    std::string label;
    bool relative;   // 8-bit word displacement from the next instruction; else seg + caddr
  };
  void put(const std::string& s) {
    bytes_ += s;
    pc_ += static_cast<uint32_t>(s.size());
  }
  void rel(const std::string& to) {
    fixes_.push_back({bytes_.size(), pc_, to, true});
    b(0);
  }
  void far(const std::string& to) {
    fixes_.push_back({bytes_.size(), pc_, to, false});
    b(0);
    w(0);
  }
  uint32_t start_, pc_;
  std::string bytes_;
  std::vector<std::pair<uint32_t, uint32_t>> holes_;
  std::map<std::string, uint32_t> labels_;
  std::vector<Fix> fixes_;
};

// The code section (startup, blink.c, timer.c) with its labels, and the
// vector table that jumps into it.
Emitter assemble_code();
std::string vector_table(const Emitter& code);
