// Writes examples/demo.out, the shipped example load file: a small blinking
// LED program for the 80166 as the locator leaves it (startup code, a main
// loop, a timer interrupt, initialised and zero-initialised data, a constant
// table in segment 1 and the vector table).
//
//   make_example <output file>
//
// The code bytes are real 80166 instructions, assembled below by a tiny
// emitter; every address that goes into them comes from its labels.
#include <cstdint>
#include <initializer_list>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/aout_builder.h"
#include "tests/support/hexstr.h"

namespace {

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

Emitter assemble_code() {
  Emitter a(kCode);
  // Startup module: registers, stack, clear the zero-initialised data, call main.
  a.label("_start");
  a.raw("A5 5A A5 A5");  // DISWDT
  a.mov_ri(kCP, 0xFC00);
  a.mov_ri(kSP, 0xFC00);
  a.mov_ri(kSTKOV, 0xFA00);
  a.mov_ri(kSTKUN, 0xFC00);
  a.raw("CC 00");        // NOP: the new CP takes effect
  a.raw("B5 4A B5 B5");  // EINIT
  a.mov_ri(R(4), kBss);
  a.mov_ri(R(5), kBss + kBssSize);
  a.mov_r4(6, 0);
  a.label("__clear_bss");
  a.mov_ind(4, 6);
  a.add_r3(4, 2);
  a.cmp_rr(4, 5);
  a.jmpr(cc_ULT, "__clear_bss");
  a.calls("_main");
  a.raw("B7 48 B7 B7");  // SRST: main returned

  // Application module.
  a.org(kAppCode);
  a.label("_main");
  a.mov_ri(kDP2, 0x00FF);
  a.mov_ri(kT01CON, 0x0000);
  a.mov_ri(kT0REL, 0xF63C);
  a.mov_ri(kT0, 0xF63C);
  a.mov_ri(kT0IC, 0x0044);
  a.bset(kT01CON_bits, kT0R);
  a.bset(kPSW_bits, kIEN);
  a.label("__main_loop");
  a.mov_rm(R(12), kPeriod);
  a.callr("_delay");
  a.mov_rm(R(4), kBlinkMask);
  a.mov_rm(R(5), kP2);
  a.xor_rr(5, 4);
  a.mov_mr(kP2, R(5));
  a.jmpr(cc_UC, "__main_loop");

  a.label("_delay");  // static void delay(int n)
  a.label("__delay_outer");
  a.mov_ri(R(13), 1000);
  a.label("__delay_inner");
  a.sub_r3(13, 1);
  a.jmpr(cc_NZ, "__delay_inner");
  a.sub_r3(12, 1);
  a.jmpr(cc_NZ, "__delay_outer");
  a.raw("CB 00");  // RET

  a.label("_t0_isr");  // timer 0: count ticks, fetch the next PWM value
  a.push(R(4));
  a.push(R(5));
  a.mov_rm(R(4), kTickCount);
  a.add_r3(4, 1);
  a.mov_mr(kTickCount, R(4));
  a.and_ri(R(4), 0x000F);
  a.add_rr(4, 4);
  a.exts(kConst >> 16, 1);
  a.mov_idx(5, 4, kConst & 0xFFFF);
  a.mov_mr(kPwmBuffer, R(5));
  a.pop(R(5));
  a.pop(R(4));
  a.raw("FB 88");  // RETI

  a.label("_nmi_trap");
  a.raw("FB 88");  // RETI

  a.label("_default_trap");
  a.bclr(kPSW_bits, kIEN);
  a.raw("B7 48 B7 B7");  // SRST
  a.finish();
  return a;
}

std::string vector_table(const Emitter& code) {
  Emitter v(kVectors);
  for (uint32_t slot = 0; slot < kVectorsSize / 4; ++slot) {
    const char* to = slot == 0 ? "_start" : slot == 2 ? "_nmi_trap" : slot == 0x20 ? "_t0_isr" : "_default_trap";
    v.jmps(code.at(to));
  }
  return v.bytes();
}

std::string words(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += {static_cast<char>(v), static_cast<char>(v >> 8)};
  return s;
}

AoutFile demo() {
  Emitter code = assemble_code();
  const uint32_t code_size = code.pc() - kCode;
  // 32767 * sin(2 pi i / 16), as the compiler folded it.
  std::string sine = words({0, 12539, 23170, 30273, 32767, 30273, 23170, 12539,
                            0, -12539, -23170, -30273, -32767, -30273, -23170, -12539});
  std::string data = words({0x0001, 10, 3}) + std::string("blink\0", 6);

  AoutBuilder b;
  b.section("vectors", kVectors, kVectorsSize).align(2).kind(aout::kKindNoRanges).stored_bytes(vector_table(code));
  b.section("code", kCode, code_size).align(2).kind(0x78).stored_bytes(code.bytes());
  for (auto [start, end] : code.holes()) b.hole(start, end);
  b.section("const", kConst, static_cast<uint32_t>(sine.size())).align(2).stored_bytes(sine);
  b.section("data", kData, static_cast<uint32_t>(data.size())).align(2).stored_bytes(data);
  b.section("bss", kBss, kBssSize).align(2).hole(kBss, kBss + kBssSize);

  // Section types (92: 1 code, 2 data, 3 zero-initialised data) and
  // M-values (93), each with the section's address range.
  struct Kind {
    const char* name;
    uint32_t start, size;
    int type, mvalue;
  };
  for (const Kind& k : {Kind{"vectors", kVectors, kVectorsSize, 1, 1}, Kind{"code", kCode, code_size, 1, 1},
                        Kind{"const", kConst, static_cast<uint32_t>(sine.size()), 2, 2},
                        Kind{"data", kData, static_cast<uint32_t>(data.size()), 2, 1},
                        Kind{"bss", kBss, kBssSize, 3, 1}}) {
    b.symbol({.cls = aout::kClassSecBlock, .desc = k.type, .value = k.start, .section = k.name});
    b.symbol({.cls = aout::kClassSecEnd, .desc = k.mvalue, .value = k.start + k.size, .section = k.name});
  }

  // Symbols in address order: publics of the startup module (0xC0), the
  // compiler's globals (0x80), and statics and local labels (not public).
  constexpr int kAsmPublic = 0xC0, kGlobal = 0x80, kLocal = 0;
  struct Sym {
    const char* name;
    int flags;
    uint32_t value;
    const char* section;
  };
  for (const Sym& s : {Sym{"_start", kAsmPublic, code.at("_start"), "code"},
                       Sym{"__clear_bss", kLocal, code.at("__clear_bss"), "code"},
                       Sym{"_main", kGlobal, code.at("_main"), "code"},
                       Sym{"__main_loop", kLocal, code.at("__main_loop"), "code"},
                       Sym{"_delay", kLocal, code.at("_delay"), "code"},
                       Sym{"_t0_isr", kGlobal, code.at("_t0_isr"), "code"},
                       Sym{"_nmi_trap", kGlobal, code.at("_nmi_trap"), "code"},
                       Sym{"_default_trap", kGlobal, code.at("_default_trap"), "code"},
                       Sym{"_blink_mask", kGlobal, kBlinkMask, "data"},
                       Sym{"_period", kGlobal, kPeriod, "data"},
                       Sym{"_state", kLocal, kState, "data"},
                       Sym{"_banner", kGlobal, kBanner, "data"},
                       Sym{"_tick_count", kGlobal, kTickCount, "bss"},
                       Sym{"_scratch", kLocal, kScratch, "bss"},
                       Sym{"_pwm_buffer", kGlobal, kPwmBuffer, "bss"},
                       Sym{"_sine_table", kGlobal, kConst, "const"}}) {
    b.symbol(s.name, {.cls = aout::kClassPlain, .flags = s.flags, .value = s.value, .section = s.section});
  }
  return b.build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_example <output file>\n";
    return 2;
  }
  std::string bytes = demo().bytes();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "make_example: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
