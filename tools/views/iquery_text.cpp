// The text that the query modes share: addresses, sizes, names and kinds of
// the index's entries, and JSON strings.
#include "tools/views/iquery_text.h"

#include "support/format.h"
#include "support/utf.h"

using ull = unsigned long long;

bool iquery_parse_address(std::string_view tok, uint64_t& v) {
  std::string_view digits = tok.starts_with("0x") || tok.starts_with("0X") ? tok.substr(2) : tok;
  // An empty token, a bare 0x and more than 16 digits all fail here; a 17th digit would push the
  // first one out of the 64-bit v.
  if (digits.empty() || digits.size() > 16) return false;
  v = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    // v may already hold the digits before the bad one, so a caller must not use it after false.
    if (d < 0) return false;
    v = v << 4 | static_cast<unsigned>(d);
  }
  return true;
}

std::string iquery_hex(uint64_t address) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char b[18];
  int n = 0;
  // An address below 2^32 gets eight digits and a larger one sixteen: 0x1FFFFFFFF comes out as
  // 0x00000001FFFFFFFF.
  for (int shift = address >> 32 != 0 ? 60 : 28; shift >= 0; shift -= 4) b[n++] = kDigits[(address >> shift) & 15];
  std::string s = "0x";
  s.append(b, static_cast<size_t>(n));
  return s;
}

std::string iquery_size(uint64_t bytes) {
  return bytes == kSizeUnknown ? std::string("?") : format("%llu", static_cast<ull>(bytes));
}

std::string iquery_var_name(const QueryIndex& q, const QVar& v) {
  bool inside = v.kind == QVarKind::static_var || v.kind == QVarKind::label;
  return v.proc >= 0 && inside ? q.procs[v.proc].name + "." + v.name : v.name;
}

const char* iquery_var_kind(QVarKind k) {
  switch (k) {
    case QVarKind::global: return "var";
    case QVarKind::static_var: return "static-var";
    case QVarKind::label: return "label";
    case QVarKind::local_symbol: return "local-symbol";
  }
  return "?";
}

// Names are UTF-8 as the module gives them; a byte that is not well-formed
// UTF-8 becomes U+FFFD, so every document is valid JSON.
void iquery_json_string(std::string& s, std::string_view v) {
  s += '"';
  for (size_t i = 0; i < v.size();) {
    unsigned char c = static_cast<unsigned char>(v[i]);
    if (c >= 0x80) {
      size_t at = i;
      char32_t cp = utf8_next(v, i);
      // A well-formed U+FFFD in a name decodes to the same value as the replacement mark, so the
      // source bytes decide: EF BF BD is copied, and whatever else gave the mark becomes an
      // escape.
      if (cp == kReplacementChar && !v.substr(at).starts_with("\xEF\xBF\xBD"))
        s += "\\ufffd";
      else
        s.append(v.substr(at, i - at));
      continue;
    }
    ++i;
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      // JSON would allow 0x7F as it is; it is escaped along with the control characters below
      // 0x20.
      s += format("\\u%04x", c);
    } else {
      s += static_cast<char>(c);
    }
  }
  s += '"';
}
