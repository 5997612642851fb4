// Writes examples/demo.out, the shipped example load file: a small blinking
// LED program for the 80166 as the locator leaves it (startup code, a main
// loop, a timer interrupt, initialised and zero-initialised data, a constant
// table in segment 1 and the vector table), with the compiler's debug
// records of its two C modules.
//
//   make_example <output file>
//
// The code bytes are real 80166 instructions, assembled by a tiny emitter
// (demo_code.h); every address that goes into them, and into the debug
// records, comes from its labels.
#include <cstdint>
#include <initializer_list>
#include <fstream>
#include <iostream>
#include <string>

#include "examples/demo_code.h"
#include "tests/support/aout_builder.h"

namespace {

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
