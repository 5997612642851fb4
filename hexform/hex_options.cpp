// hexform's command line: options with their values in the same argument,
// at most two file names, then the input and the output are opened.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <utility>

#include "hexform/hex_options.h"

// Reads a number from the start of p: white space, an optional sign, for base
// 16 an optional "0x", then digits of the base; the number ends at the first
// other character. False when no digit follows. Values beyond the 64-bit range
// saturate. p is left after the last digit.
static bool read_number(const char*& p, int base, int64_t& value) {
  const char* s = p;
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && std::isxdigit(static_cast<unsigned char>(s[2])))
    s += 2;
  uint64_t v = 0;
  const char* digits = s;
  for (;; ++s) {
    int d;
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    if (d >= base) break;
    v = v > (UINT64_MAX >> 8) ? UINT64_MAX >> 1 : v * base + d;
  }
  if (s == digits) return false;
  if (v > static_cast<uint64_t>(INT64_MAX)) v = static_cast<uint64_t>(INT64_MAX);
  value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  p = s;
  return true;
}

// A hexadecimal option value: an offset, count or address of 32 bits at most;
// negative values are refused like unreadable ones.
static bool read_hex32(const char*& p, uint32_t& value) {
  int64_t v;
  if (!read_number(p, 16, v) || v < 0 || v > 0xFFFFFFFF) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

static void take_file_name(HexOpts& o, const std::string& arg) {
  if (!o.in_named) {
    o.in_name = arg;
    o.in_named = true;
  } else if (!o.out_named) {
    o.out_name = arg;
    o.out_named = true;
  } else {
    hex_fatal("I can use only one inputfile and one outputfile!\n");
  }
}

static void option_c(HexOpts& o, const char* v) {
  static constexpr const char* kBad = "-c option: startaddress not in hex notation.\n";
  int64_t first = 0, second = 0;
  const char* p = v;
  if (!read_number(p, 16, first) || first < 0) hex_optfail(kBad);
  const char* comma = std::strchr(v, ',');
  if (comma) {
    o.kind = 32;
    p = comma + 1;
    if (!read_number(p, 16, second) || second < 0) hex_optfail(kBad);
  }
  if (first > 0xFFFF || (comma && second > 0xFFFF)) hex_optfail("-c option: address can't be greater then $FFFF.\n");
  if (comma) {
    o.start_hi = static_cast<uint32_t>(first);
    o.start_lo = static_cast<uint32_t>(second);
  } else {
    o.start_lo = static_cast<uint32_t>(first);
  }
  o.start_given = true;
}

static void option_s(HexOpts& o, const char* v) {
  std::vector<int> list;
  const char* p = v;
  for (;;) {
    const char* at = p;
    int64_t n;
    if (!read_number(p, 10, n) || n < 0) hex_optfail("-s option: illegal section list.\n");
    if (list.size() == 255 || n > 255) hex_fatal("a.out file can't contain more than %d sections!\n", 255);
    list.push_back(static_cast<int>(n));
    // Step over the number's first character and the digits after it, then
    // over one separator, as the list has always been read ("-s1;3" = "-s1,3").
    p = at + 1;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '\0') break;
    ++p;
  }
  hex_sortlist(list);
  o.sections = std::move(list);
  o.slist_given = true;
}

void hex_sortlist(std::vector<int>& list) {
  for (size_t i = 0; i + 1 < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j) {
      if (list[i] == list[j]) hex_fatal("section %d specified twice.\n", list[i]);
      if (list[j] < list[i]) std::swap(list[i], list[j]);
    }
}

static void open_files(HexRun& r) {
  HexOpts& o = r.opt;
  if (r.stdio.memory) {
    aout::load_open_memory(r.in.f, r.stdio.in_bytes);
    r.in.size = r.in.f.in.file().size();
    r.w.sink.open_memory(r.stdio.out_bytes);
    return;
  }
  if (o.in_named) {
    if (!aout::load_open(r.in.f, o.in_name)) hex_fatal("can't open \"%s\" for input.\n", o.in_name.c_str());
  } else {
    aout::load_adopt(r.in.f, r.stdio.in_fd);
  }
  if (r.in.f.in.file().seekable()) r.in.size = r.in.f.in.file().size();
  if (o.out_named) {
    // Opening the input as the output would empty it before it is read.
    if (r.in.f.in.file().same_file(o.out_name) || !r.w.sink.open(o.out_name))
      hex_fatal("can't open \"%s\" for output.\n", o.out_name.c_str());
  } else {
    // Standard output appended to the input (">> input") would grow it
    // while it is read.
    if (r.in.f.in.file().same_file_as(r.stdio.out_fd)) hex_fatal("can't open \"stdout\" for output: it is the input file.\n");
    r.w.sink.adopt(r.stdio.out_fd);
  }
}

void hex_options(HexRun& r, const std::vector<std::string>& args) {
  HexOpts& o = r.opt;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.empty() || arg[0] != '-') {
      take_file_name(o, arg);
      continue;
    }
    const char* v = arg.c_str() + 2;  // the value follows the letter
    const char* p = v;
    int64_t n;
    switch (arg[1]) {
      case 'a':
        if (!read_hex32(p, o.offset)) hex_optfail("-a option: startaddress not in hex notation.\n");
        if (o.offset > 0xFFFF) o.kind = 32;
        break;
      case 'c': option_c(o, v); break;
      case 'e':
        if (!read_hex32(p, o.ecount)) hex_optfail("-e option: offsetaddress not in hex notation.\n");
        o.egiven = true;
        break;
      case 'i':
        if (!read_number(p, 10, n)) hex_optfail("-i option: illegal recordtype.\n");
        if (n != 8 && n != 16 && n != 32) hex_optfail("-i option: must be -i8, -i16 or -i32 (-i8 is default).\n");
        o.kind = static_cast<int>(n);
        if (n == 16) o.hex16 = true;
        break;
      case 'l':
        if (!read_number(p, 10, n)) hex_optfail("-l option, unrecognised length of line.\n");
        if (n < 0) hex_fatal("-l option, negative length of line.\n");
        if (n == 0) hex_optfail("-l option, length of line must be at least 1.\n");  // would never end
        // Any length beyond the largest run (a section of 4 GiB) acts alike;
        // keeping it there leaves room for the rounding to whole words.
        o.reclen = std::min<int64_t>(n, int64_t{1} << 32);
        break;
      case 'o':
        if (*v == '\0') {
          if (i + 1 == args.size()) hex_optfail("-o option: output file name missing.\n");
          v = args[++i].c_str();
        }
        o.out_name = v;
        o.out_named = true;
        break;
      case 'p':
        if (!read_hex32(p, o.poffset)) hex_optfail("-p option: offsetaddress not in hex notation.\n");
        o.ppending = true;
        break;
      case 's': option_s(o, v); break;
      case 'w':
        o.word = true;
        o.noseg = true;
        break;
      case 'O': o.noseg = true; break;
      case 'z': o.zeros = true; break;
      default: hex_optfail(format("illegal option: %s\n", arg.c_str()).c_str());
    }
  }
  open_files(r);
}
