// The text that the query modes (and --values) share (iquery_): addresses,
// sizes, the names and kinds of the index's entries, JSON strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/ieee_reader/iindex.h"

// A hex address, with or without 0x, of at most 16 digits; false for anything else.
bool iquery_parse_address(std::string_view tok, uint64_t& v);
std::string iquery_hex(uint64_t address);  // "0x0000ABCD"
std::string iquery_size(uint64_t bytes);   // decimal, "?" when unknown
std::string iquery_var_name(const QueryIndex& q, const QVar& v);  // a procedure's static as "proc.name"
const char* iquery_var_kind(QVarKind k);
void iquery_json_string(std::string& out, std::string_view s);  // a JSON string, the bytes as they are
inline const char* iquery_proc_kind(const QProc& p) { return p.global ? "proc" : "local-proc"; }

