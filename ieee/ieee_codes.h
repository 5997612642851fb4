// IEEE-695 type and letter bytes, attribute numbers and block types under the
// names the writers use; their values come from the record table
// (ieee_records.h) and the attribute and block tables (ieee_tables.h).
#pragma once

#include <cstdint>

#include "ieee/ieee_records.h"
#include "ieee/ieee_tables.h"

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

// Attributes of ATN and ATI records.
inline constexpr int kAttrAuto = ieee_num(IeeeAttr::Auto);            // frame variable: + offset in MAUs
inline constexpr int kAttrStatic = ieee_num(IeeeAttr::Static);        // static variable or label: ASN address
inline constexpr int kAttrExtFunc = ieee_num(IeeeAttr::ExtFunc);      // external function
inline constexpr int kAttrExtVar = ieee_num(IeeeAttr::ExtVar);        // external variable
inline constexpr int kAttrLine = ieee_num(IeeeAttr::Line);            // line number: + line, 1; ASN address
inline constexpr int kAttrGlobal = ieee_num(IeeeAttr::Global);        // global variable: ASN address
inline constexpr int kAttrRegister = ieee_num(IeeeAttr::Register);    // register variable: + register [, 1 or 2]
inline constexpr int kAttrBased = ieee_num(IeeeAttr::Based);          // based variable: + 0, c, l, g [, b]; ASN m
inline constexpr int kAttrConstant = ieee_num(IeeeAttr::Constant);    // constant: + 3; ASN value
inline constexpr int kAttrAssembler = ieee_num(IeeeAttr::Assembler);  // assembler symbol: + 1 when typed; ASN address
inline constexpr int kAttrFormatType = ieee_num(IeeeAttr::FormatType);            // AD extension: + 1
inline constexpr int kAttrCaseSensitivity = ieee_num(IeeeAttr::CaseSensitivity);  // AD extension: + 2
inline constexpr int kAttrHost = ieee_num(IeeeAttr::Host);                        // environment: + host value
inline constexpr int kAttrTool = ieee_num(IeeeAttr::Tool);  // environment: + tool number, version, revision
inline constexpr int kAttrMiscVariable = ieee_num(IeeeAttr::MiscVariable);  // + code, count; count ASN records
inline constexpr int kAttrMiscModule = ieee_num(IeeeAttr::MiscModule);      // + code, count; count ASN records

// Codes of the miscellaneous attributes.
inline constexpr int kMiscLifetime = ieee_num(IeeeMisc::Lifetime);        // address, location kind, value
inline constexpr int kMiscModuleInfo = ieee_num(IeeeMisc::ModuleInfo);    // tool number, 1, MAUs per address
inline constexpr int kMiscStackAdjust = ieee_num(IeeeMisc::StackAdjust);  // address, amount

// Block types of BB records.
inline constexpr int kBlockTypes = ieee_num(IeeeBlock::Types);
inline constexpr int kBlockHllModule = ieee_num(IeeeBlock::HllModule);
inline constexpr int kBlockGlobalProc = ieee_num(IeeeBlock::GlobalProc);
inline constexpr int kBlockSource = ieee_num(IeeeBlock::Source);
inline constexpr int kBlockLocalProc = ieee_num(IeeeBlock::LocalProc);
inline constexpr int kBlockAsmModule = ieee_num(IeeeBlock::AsmModule);
inline constexpr int kBlockSectionRange = ieee_num(IeeeBlock::SectionRange);
