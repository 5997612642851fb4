// Writes examples/demo.out, the shipped example load file: a small blinking
// LED program for the 80166 as the locator leaves it (startup code, a main
// loop, a timer interrupt, initialised and zero-initialised data, a constant
// table in segment 1 and the vector table), with the compiler's debug
// records of its two C modules.
//
//   make_example <output file>
//
// The code bytes are real 80166 instructions, assembled below by a tiny
// emitter; every address that goes into them, and into the debug records,
// comes from its labels.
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
  a.label("startup.end");

  // Application module (blink.c below); labels "blink.c:<line>" mark where
  // the code of a source line begins.
  a.org(kAppCode);
  a.label("_main");
  a.label("blink.c:17");
  a.sub_r3(0, 2);  // int count on the user stack (R0)
  a.label("main.frame");
  a.mov_r4(4, 0);
  a.mov_ind(0, 4);
  a.label("blink.c:19");
  a.mov_ri(kDP2, 0x00FF);
  a.label("blink.c:20");
  a.mov_ri(kT01CON, 0x0000);
  a.label("blink.c:21");
  a.mov_ri(kT0REL, 0xF63C);
  a.mov_ri(kT0, 0xF63C);
  a.label("blink.c:22");
  a.mov_ri(kT0IC, 0x0044);
  a.label("blink.c:23");
  a.bset(kT01CON_bits, kT0R);
  a.label("blink.c:24");
  a.bset(kPSW_bits, kIEN);
  a.label("__main_loop");
  a.label("blink.c:26");
  a.mov_rm(R(12), kPeriod);
  a.callr("_delay");
  a.label("blink.c:27");
  a.mov_rm(R(4), kBlinkMask);
  a.label("leds.h:3");  // led_toggle, expanded inline
  a.mov_rm(R(5), kP2);
  a.xor_rr(5, 4);
  a.mov_mr(kP2, R(5));
  a.label("blink.c:28");
  a.mov_from_ind(4, 0);
  a.add_r3(4, 1);
  a.mov_ind(0, 4);
  a.label("blink.c:25");
  a.jmpr(cc_UC, "__main_loop");

  a.label("_delay");  // static void delay(int n)
  a.label("__delay_outer");
  a.label("blink.c:36");
  a.mov_ri(R(13), 1000);
  a.label("__delay_inner");
  a.sub_r3(13, 1);
  a.jmpr(cc_NZ, "__delay_inner");
  a.label("delay.block_end");
  a.label("blink.c:34");
  a.sub_r3(12, 1);
  a.jmpr(cc_NZ, "__delay_outer");
  a.label("blink.c:39");
  a.raw("CB 00");  // RET
  a.label("_delay.end");

  // timer.c
  a.label("_t0_isr");  // timer 0: count ticks, fetch the next PWM value
  a.label("timer.c:12");
  a.push(R(4));
  a.push(R(5));
  a.label("timer.c:14");
  a.mov_rm(R(4), kTickCount);
  a.add_r3(4, 1);
  a.mov_mr(kTickCount, R(4));
  a.and_ri(R(4), 0x000F);
  a.label("t0_isr.idx");
  a.label("timer.c:15");
  a.add_rr(4, 4);
  a.exts(kConst >> 16, 1);
  a.mov_idx(5, 4, kConst & 0xFFFF);
  a.mov_mr(kPwmBuffer, R(5));
  a.label("timer.c:16");
  a.pop(R(5));
  a.pop(R(4));
  a.raw("FB 88");  // RETI

  a.label("_nmi_trap");
  a.label("timer.c:19");
  a.raw("FB 88");  // RETI

  a.label("_default_trap");
  a.label("timer.c:24");
  a.bclr(kPSW_bits, kIEN);
  a.label("timer.c:25");
  a.raw("B7 48 B7 B7");  // SRST
  a.label("code.end");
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

// Section block records of a unit: 92 gives the section's type (1 code,
// 2 data, 3 zero-initialised data) and where the unit's part of it starts,
// 93 the section's M-value and where the part ends. They come before the
// unit's plain symbols, whose type absform takes from their section's type.
void section_part(AoutBuilder& b, const char* section, uint32_t start, uint32_t end, int type, int mvalue) {
  b.symbol({.cls = 92, .desc = type, .value = start, .section = section});
  b.symbol({.cls = 93, .desc = mvalue, .value = end, .section = section});
}

// Plain symbols: the publics of the startup module (0xC0), the compiler's
// globals (0x80), and statics and local labels (not public).
constexpr int kAsmPublic = 0xC0, kGlobal = 0x80, kLocal = 0;
void plain(AoutBuilder& b, const char* name, int flags, uint32_t value, const char* section) {
  b.symbol(name, {.cls = aout::kClassPlain, .flags = flags, .value = value, .section = section});
}

// One debug record: class, desc word, value, name.
void dbg(AoutBuilder& b, int cls, int desc, int64_t value, const char* name = "") {
  b.debug({.cls = cls, .desc = desc, .value = value, .name = name});
}

// Base type record: the size in bits is the upper half of the value.
void base_type(AoutBuilder& b, int number, int bits, const char* name) { dbg(b, 45, number, bits << 16, name); }

// Array type of `count` elements of the element type, with its bounds.
void array_type(AoutBuilder& b, int number, int element, int count) {
  dbg(b, 5, number, element);
  dbg(b, 47, 0, 1);
  dbg(b, 30, 0, 0);
  dbg(b, 49, 0, count - 1);
}

// The startup module, assembled: the vector table, the start of the code
// section and its local label; no debug header.
void startup_unit(AoutBuilder& b, const Emitter& code) {
  dbg(b, 4, 0, 0, "startup.obj");
  section_part(b, "vectors", kVectors, kVectors + kVectorsSize, 1, 1);
  section_part(b, "code", kCode, code.at("startup.end"), 1, 1);
  plain(b, "_start", kAsmPublic, code.at("_start"), "code");
  plain(b, "__clear_bss", kLocal, code.at("__clear_bss"), "code");
}

// blink.c, compiled with 16-bit addresses (compiler kind 1):
//
//    1  #include <reg166.h>
//    2  #include "leds.h"           (line 3 there, in led_toggle: P2 ^= mask;)
//    3
//    4  typedef unsigned char uint8_t;
//    5  enum mode { MODE_OFF, MODE_ON, MODE_BLINK, MODE_PWM };
//    6  struct blinker { unsigned int mask; int period; uint8_t mode; char *name; };
//    7
//    8  unsigned int blink_mask = 0x0001;
//    9  int period = 10;
//   10  static enum mode state = MODE_PWM;
//   11  char banner[6] = "blink";
//   12
//   13  static void delay(int n);
//   14
//   15  void main(void)
//   16  {
//   17      int count = 0;          (on the user stack)
//   18
//   19      DP2 = 0x00FF;
//   20      T01CON = 0x0000;
//   21      T0REL = T0 = 0xF63C;
//   22      T0IC = 0x0044;
//   23      T0R = 1;
//   24      IEN = 1;
//   25      for (;;) {
//   26          delay(period);
//   27          led_toggle(blink_mask);
//   28          count++;
//   29      }
//   30  }
//   31
//   32  static void delay(int n)    (n in R12)
//   33  {
//   34      while (n--) {
//   35          int i;              (in R13 while the inner loop runs)
//   36          for (i = 1000; i; i--)
//   37              ;
//   38      }
//   39  }
void blink_unit(AoutBuilder& b, const Emitter& code) {
  auto at = [&](const std::string& label) { return code.at(label); };
  auto line = [&](int n, const std::string& file = "blink.c") { dbg(b, 2, n, at(file + ":" + std::to_string(n))); };
  dbg(b, 4, 0, 0, "blink.obj");
  dbg(b, 80, 0, 16, "blink.c");
  dbg(b, 82, 0, 1);

  // Types: 1 int, 2 unsigned int, 3 char, 4 void, 5 unsigned char; 10 up derived.
  base_type(b, 1, 16, "int");
  base_type(b, 2, 16, "unsigned int");
  base_type(b, 3, 8, "char");
  base_type(b, 4, 0, "void");
  base_type(b, 5, 8, "unsigned char");
  dbg(b, 13, 10, 5, "uint8_t");
  dbg(b, 14, 11, 0, "mode");
  dbg(b, 33, 0, 0, "MODE_OFF");
  dbg(b, 33, 0, 1, "MODE_ON");
  dbg(b, 33, 0, 2, "MODE_BLINK");
  dbg(b, 33, 0, 3, "MODE_PWM");
  dbg(b, 38, 12, 3);  // char *
  dbg(b, 40, 13, 0, "blinker");
  dbg(b, 23, 2, 0, "mask");  // member offsets in bits
  dbg(b, 23, 1, 16, "period");
  dbg(b, 23, 10, 32, "mode");
  dbg(b, 23, 12, 48, "name");
  dbg(b, 18, 0, 64);
  array_type(b, 14, 3, 6);  // char[6]

  // Variables of the unit.
  dbg(b, 22, 2, kBlinkMask, "blink_mask");
  dbg(b, 22, 1, kPeriod, "period");
  dbg(b, 31, 11, kState, "state");
  dbg(b, 22, 14, kBanner, "banner");

  // void main(void): global (attribute bit 1); a 2-byte frame on the user
  // stack for count, at frame offset 0.
  dbg(b, 37, 4, at("_main"), "main");
  dbg(b, 8, 2, 0);
  dbg(b, 95, 2, 0);
  dbg(b, 98, 1, 3, "count");
  dbg(b, 101, 3, at("main.frame"), "0");  // in memory from here on, at this hexadecimal frame offset
  line(17);
  dbg(b, 96, 2, at("main.frame"));  // the stack grew by 2 bytes
  for (int n : {19, 20, 21, 22, 23, 24, 26, 27}) line(n);
  dbg(b, 29, 0, 0, "leds.h");  // led_toggle, expanded inline
  dbg(b, 86, 0, 0);
  line(3, "leds.h");
  dbg(b, 86, 0, 0);  // back in blink.c
  line(28);
  line(25);
  dbg(b, 17, 0, at("_delay"));

  // static void delay(int n): no frame; n lives in R12, i in R13 inside the
  // block of the while loop.
  dbg(b, 37, 4, at("_delay"), "delay");
  dbg(b, 8, 0, 0);
  dbg(b, 95, 0, 0);
  dbg(b, 99, 1, 1, "n");
  dbg(b, 100, 1, at("_delay"), "R12");
  dbg(b, 9, 0, at("__delay_outer"));
  dbg(b, 98, 1, 2, "i");
  dbg(b, 100, 2, at("__delay_outer"), "R13");
  dbg(b, 102, 2, at("delay.block_end"));
  line(36);
  dbg(b, 15, 0, at("delay.block_end"));
  line(34);
  line(39);
  dbg(b, 17, 0, at("_delay.end"));

  section_part(b, "code", at("_main"), at("_t0_isr"), 1, 1);
  section_part(b, "data", kData, kData + 12, 2, 1);
  plain(b, "_main", kGlobal, at("_main"), "code");
  plain(b, "__main_loop", kLocal, at("__main_loop"), "code");
  plain(b, "_delay", kLocal, at("_delay"), "code");
  plain(b, "_blink_mask", kGlobal, kBlinkMask, "data");
  plain(b, "_period", kGlobal, kPeriod, "data");
  plain(b, "_state", kLocal, kState, "data");
  plain(b, "_banner", kGlobal, kBanner, "data");
}

// timer.c, compiled like blink.c:
//
//    1  #include <reg166.h>
//    2
//    3  unsigned int tick_count;
//    4  static unsigned int scratch;
//    5  unsigned int pwm_buffer[16];
//    6  const int sine_table[16] = {
//    7      0, 12539, 23170, 30273, 32767, 30273, 23170, 12539,
//    8      0, -12539, -23170, -30273, -32767, -30273, -23170, -12539
//    9  };
//   10
//   11  void t0_isr(void) interrupt 0x20
//   12  {
//   13      unsigned int idx;       (in R4 from the AND on)
//   14      idx = ++tick_count & 0x0F;
//   15      pwm_buffer[0] = sine_table[idx];
//   16  }
//   17
//   18  void nmi_trap(void) interrupt 0x02
//   19  {
//   20  }
//   21
//   22  void default_trap(void)
//   23  {
//   24      IEN = 0;
//   25      __srst();
//   26  }
void timer_unit(AoutBuilder& b, const Emitter& code, uint32_t sine_size) {
  auto at = [&](const std::string& label) { return code.at(label); };
  auto line = [&](int n) { dbg(b, 2, n, at("timer.c:" + std::to_string(n))); };
  dbg(b, 4, 0, 0, "timer.obj");
  dbg(b, 80, 0, 16, "timer.c");
  dbg(b, 82, 0, 1);
  base_type(b, 1, 16, "int");
  base_type(b, 2, 16, "unsigned int");
  base_type(b, 3, 0, "void");
  array_type(b, 10, 2, 16);  // unsigned int[16]
  array_type(b, 11, 1, 16);  // int[16]

  dbg(b, 22, 2, kTickCount, "tick_count");
  dbg(b, 31, 2, kScratch, "scratch");
  dbg(b, 22, 10, kPwmBuffer, "pwm_buffer");
  dbg(b, 22, 11, kConst, "sine_table");

  // The interrupt routine saves R4 and R5 (push mask 0x30).
  dbg(b, 37, 3, at("_t0_isr"), "t0_isr");
  dbg(b, 8, 2, 0);
  dbg(b, 95, 0, 0x30);
  dbg(b, 98, 2, 1, "idx");
  dbg(b, 100, 1, at("t0_isr.idx"), "R4");
  dbg(b, 102, 1, at("timer.c:16"));
  for (int n : {12, 14, 15, 16}) line(n);
  dbg(b, 17, 0, at("_nmi_trap"));

  dbg(b, 37, 3, at("_nmi_trap"), "nmi_trap");
  dbg(b, 8, 2, 0);
  dbg(b, 95, 0, 0);
  line(19);
  dbg(b, 17, 0, at("_default_trap"));

  dbg(b, 37, 3, at("_default_trap"), "default_trap");
  dbg(b, 8, 2, 0);
  dbg(b, 95, 0, 0);
  line(24);
  line(25);
  dbg(b, 17, 0, at("code.end"));

  section_part(b, "code", at("_t0_isr"), at("code.end"), 1, 1);
  section_part(b, "const", kConst, kConst + sine_size, 2, 2);
  section_part(b, "bss", kBss, kBss + kBssSize, 3, 1);
  plain(b, "_t0_isr", kGlobal, at("_t0_isr"), "code");
  plain(b, "_nmi_trap", kGlobal, at("_nmi_trap"), "code");
  plain(b, "_default_trap", kGlobal, at("_default_trap"), "code");
  plain(b, "_tick_count", kGlobal, kTickCount, "bss");
  plain(b, "_scratch", kLocal, kScratch, "bss");
  plain(b, "_pwm_buffer", kGlobal, kPwmBuffer, "bss");
  plain(b, "_sine_table", kGlobal, kConst, "const");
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

  startup_unit(b, code);
  blink_unit(b, code);
  timer_unit(b, code, static_cast<uint32_t>(sine.size()));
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
