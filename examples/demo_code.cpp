// The demo program's code, assembled: the startup module, blink.c and
// timer.c as the compiler would have translated them, and the vector table.
#include "examples/demo_code.h"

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
