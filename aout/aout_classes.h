// The record classes of the a.out symbol records (bits 8-14 of the type
// word): one row per class with its name and the passes of the debug
// translation that read it. The token reader's pass masks and aoutdump's
// class names both derive from this list, and the debug grammar has a token
// for every class that some pass reads, so a new class is one row here plus
// its grammar token and action.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace aout {

// Pass masks: bit p set means the debug translation reads the class in pass
// p. kPassIgnored alone means known and skipped, with a warning in pass 0;
// kPassNone means the debug translation never reads the class.
inline constexpr uint8_t kPassNone = 0;
inline constexpr uint8_t kPass0 = 0x01;  // type tables, procedure list
inline constexpr uint8_t kPass1 = 0x02;  // BB1: type definitions
inline constexpr uint8_t kPass2 = 0x04;  // BB3: variables, procedures, lifetimes
inline constexpr uint8_t kPass3 = 0x08;  // BB5: line numbers, stack adjustments
inline constexpr uint8_t kPass4 = 0x10;  // BB10: local symbols, section blocks
inline constexpr uint8_t kPassAll = 0x1F;
inline constexpr uint8_t kPassIgnored = 0x40;

// X(class, name, passes)
#define AOUT_CLASSES(X)                                                \
  X(0, "symbol", kPassNone) /* the token reader makes it 128 or 129 */ \
  X(1, "section type", kPassAll) /* ends a unit: never delivered */     \
  X(2, "line", kPass3)                                                 \
  X(4, "unit", kPassAll)                                               \
  X(5, "array type", kPass0 | kPass1)                                  \
  X(6, "frame size / automatic", kPass0 | kPass2)                      \
  X(7, "bit-field type", kPass0 | kPass1)                              \
  X(8, "procedure attributes", kPass1 | kPass2)                        \
  X(9, "block begin", kPass2)                                          \
  X(10, "member level", kPass1)                                        \
  X(11, "ignored", kPassIgnored)                                       \
  X(12, "constant", kPass2)                                            \
  X(13, "typedef", kPass0 | kPass1)                                    \
  X(14, "enumeration type", kPass0 | kPass1)                           \
  X(15, "sdc_eob", kPass2)                                             \
  X(17, "sdc_eop", kPass1 | kPass2 | kPass3)                           \
  X(18, "structure end", kPass0 | kPass1)                              \
  X(19, "member level", kPass1)                                        \
  X(20, "member level", kPass1)                                        \
  X(22, "global variable", kPass2)                                     \
  X(23, "member", kPass1)                                              \
  X(24, "static variable", kPass2)                                     \
  X(25, "file type", kPass0 | kPass1)                                  \
  X(26, "union end", kPass0 | kPass1)                                  \
  X(27, "label", kPass2)                                               \
  X(28, "ignored", kPassIgnored)                                       \
  X(29, "source file change", kPass3)                                  \
  X(30, "range low bound", kPass0 | kPass1)                            \
  X(31, "static variable", kPass2)                                     \
  X(33, "enumeration constant", kPass1)                                \
  X(34, "parameter", kPass1 | kPass2)                                  \
  X(36, "parameter type", kPass1)                                      \
  X(37, "procedure", kPass0 | kPass1 | kPass2 | kPass3)                \
  X(38, "pointer type", kPass0 | kPass1)                               \
  X(39, "ignored", kPassIgnored)                                       \
  X(40, "structure", kPass0 | kPass1)                                  \
  X(43, "member", kPass1)                                              \
  X(44, "set type", kPass0 | kPass1)                                   \
  X(45, "base type", kPass0 | kPass1)                                  \
  X(47, "range", kPass0 | kPass1)                                      \
  X(48, "ignored", kPassIgnored)                                       \
  X(49, "range high bound", kPass0 | kPass1)                           \
  X(51, "ignored", kPassIgnored)                                       \
  X(52, "ignored", kPassIgnored)                                       \
  X(53, "constant", kPass2)                                            \
  X(54, "constant", kPass2)                                            \
  X(55, "procedure type", kPass0 | kPass1)                             \
  X(58, "external", kPass2)                                            \
  X(59, "union", kPass0 | kPass1)                                      \
  X(60, "constant", kPass2)                                            \
  X(61, "constant", kPass2)                                            \
  X(64, "register binding", kPass2)                                    \
  X(65, "ignored", kPassIgnored)                                       \
  X(66, "file type", kPass0 | kPass1)                                  \
  X(67, "array type", kPass0 | kPass1)                                 \
  X(68, "aggregate", kPass0 | kPass1)                                  \
  X(69, "set type", kPass0 | kPass1)                                   \
  X(80, "debug header", kPass0 | kPass1 | kPass2 | kPass3)             \
  X(82, "compiler kind", kPass0)                                       \
  X(83, "register name", kPass2)                                       \
  X(85, "ignored", kPassIgnored)                                       \
  X(86, "source file end", kPass3)                                     \
  X(87, "ignored", kPassIgnored)                                       \
  X(89, "static variable", kPass2)                                     \
  X(90, "based prefix", kPass2)                                        \
  X(91, "based variable", kPass2)                                      \
  X(92, "section block start", kPass4)                                 \
  X(93, "section block end", kPass4)                                   \
  X(94, "based prefix", kPass2)                                        \
  X(95, "frame", kPass0)                                               \
  X(96, "stack adjustment", kPass3)                                    \
  X(97, "line information", kPass3)                                    \
  X(98, "sdc_lia", kPass2)                                             \
  X(99, "sdc_lip", kPass2)                                             \
  X(100, "lifetime: register", kPass2)                                 \
  X(101, "lifetime: memory", kPass2)                                   \
  X(102, "lifetime: none", kPass2)

struct ClassRow {
  uint8_t cls;       // bits 8-14 of the type word
  const char* name;  // as aoutdump shows it
  uint8_t passes;    // pass mask of the debug translation
};

#define AOUT_CLASS_ROW(cls, name, passes) ClassRow{cls, name, passes},
inline constexpr ClassRow kClasses[] = {AOUT_CLASSES(AOUT_CLASS_ROW)};
#undef AOUT_CLASS_ROW

// The row of a class, or nullptr for a class without a role.
constexpr const ClassRow* class_row(uint8_t cls) {
  for (const ClassRow& r : kClasses)
    if (r.cls == cls) return &r;
  return nullptr;
}

// Rows in ascending order (so each class has one), classes of 7 bits, masks
// of passes 0..4 or the ignored mark alone.
consteval bool classes_consistent() {
  for (size_t i = 0; i < std::size(kClasses); ++i) {
    const ClassRow& r = kClasses[i];
    if (r.cls > 127 || (i > 0 && r.cls <= kClasses[i - 1].cls)) return false;
    if (r.passes != kPassIgnored && (r.passes & ~kPassAll) != 0) return false;
  }
  return true;
}
static_assert(classes_consistent(), "AOUT_CLASSES: classes out of order, or a mask that is no pass set");

}  // namespace aout
