// IEEE-695 record type bytes and command bytes used by the formatter.
#pragma once

#include <cstdint>

inline constexpr uint8_t kMB = 0xE0;  // module begin: processor, module name
inline constexpr uint8_t kME = 0xE1;  // module end
inline constexpr uint8_t kAS = 0xE2;  // assign value: AS<letter> ...
inline constexpr uint8_t kSB = 0xE5;  // set current section
inline constexpr uint8_t kST = 0xE6;  // section type
inline constexpr uint8_t kSA = 0xE7;  // section alignment
inline constexpr uint8_t kNI = 0xE8;  // public (external) name
inline constexpr uint8_t kAD = 0xEC;  // address descriptor
inline constexpr uint8_t kLD = 0xED;  // load data
inline constexpr uint8_t kNN = 0xF0;  // name of a debug or environment item
inline constexpr uint8_t kAT = 0xF1;  // attribute: ATN, ATI
inline constexpr uint8_t kTY = 0xF2;  // type definition
inline constexpr uint8_t kBB = 0xF8;  // block begin
inline constexpr uint8_t kBE = 0xF9;  // block end

inline constexpr uint8_t kLetterW = 0xD7;     // 'W' | 0x80: ASW part offsets
inline constexpr uint8_t kLetterS = 0xD3;     // 'S': section size
inline constexpr uint8_t kLetterL = 0xCC;     // 'L': section base address
inline constexpr uint8_t kLetterP = 0xD0;     // 'P': load address
inline constexpr uint8_t kLetterG = 0xC7;     // 'G': execution start address
inline constexpr uint8_t kLetterI = 0xC9;     // 'I': public symbol
inline constexpr uint8_t kLetterN = 0xCE;     // 'N': NN attribute
inline constexpr uint8_t kOpenParen = 0xBE;   // '(' of an expression
inline constexpr uint8_t kCloseParen = 0xBF;  // ')'
