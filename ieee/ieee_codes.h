// IEEE-695 type and letter bytes under the names the writers use; their
// values come from the record table (ieee_records.h).
#pragma once

#include <cstdint>

#include "ieee/ieee_records.h"

inline constexpr uint8_t kMB = ieee_type_byte("MB");  // module begin: processor, module name
inline constexpr uint8_t kME = ieee_type_byte("ME");  // module end
inline constexpr uint8_t kAS = ieee_type_byte("AS");  // assign value: AS<letter> ...
inline constexpr uint8_t kSB = ieee_type_byte("SB");  // set current section
inline constexpr uint8_t kST = ieee_type_byte("ST");  // section type
inline constexpr uint8_t kSA = ieee_type_byte("SA");  // section alignment
inline constexpr uint8_t kNI = ieee_type_byte("NI");  // public (external) name
inline constexpr uint8_t kAD = ieee_type_byte("AD");  // address descriptor
inline constexpr uint8_t kLD = ieee_type_byte("LD");  // load data
inline constexpr uint8_t kNN = ieee_type_byte("NN");  // name of a debug or environment item
inline constexpr uint8_t kAT = ieee_type_byte("AT");  // attribute: ATN, ATI
inline constexpr uint8_t kTY = ieee_type_byte("TY");  // type definition
inline constexpr uint8_t kBB = ieee_type_byte("BB");  // block begin
inline constexpr uint8_t kBE = ieee_type_byte("BE");  // block end

inline constexpr uint8_t kLetterW = ieee_letter_byte('W');  // ASW part offsets
inline constexpr uint8_t kLetterS = ieee_letter_byte('S');  // section size
inline constexpr uint8_t kLetterL = ieee_letter_byte('L');  // section base address
inline constexpr uint8_t kLetterP = ieee_letter_byte('P');  // load address
inline constexpr uint8_t kLetterG = ieee_letter_byte('G');  // execution start address
inline constexpr uint8_t kLetterI = ieee_letter_byte('I');  // public symbol
inline constexpr uint8_t kLetterN = ieee_letter_byte('N');  // NN attribute; also the N of a TY record

// Operators of the expression after ASG.
inline constexpr uint8_t kOpenParen = 0xBE;   // '('
inline constexpr uint8_t kCloseParen = 0xBF;  // ')'
