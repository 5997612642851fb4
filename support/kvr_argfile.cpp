// Command files: every "-f file" (or "-ffile") on the command line is replaced
// by the words of that file, pass after pass, so that command files may name
// further command files. Also the error routines of both front-end modules.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/fatal.h"
#include "support/fileio_sys.h"
#include "support/format.h"
#include "support/kvr.h"
#include "support/utf.h"

static constexpr int kMaxPasses = 25;
// Command files read in one expansion. A file that names itself twice would
// double the arguments with every pass (2^25 reads before the pass limit
// ends it); no real set of command files comes near this many.
static constexpr int kMaxFiles = 100;
// Command files are short texts; a larger file, or one that holds a NUL
// byte, is not one (a device such as /dev/zero would never end).
static constexpr uint64_t kMaxBytes = 4u << 20;
static constexpr const char* kPrompt = "Enter command line options:          \n";

std::string kvr_errortext(int kind, const std::string& name) {
  switch (kind) {
    case kKvrNone: return {};
    case kKvrOpen: return format("error for file \"%s\"", name.c_str());
    case kKvrQuote: return "missing terminating quote";
    case kKvrMemory: return "not enough memory available";
    case kKvrNoFile: return "option -f used without file";  // whatever the option text is
    case kKvrRead: return format("error while reading file \"%s\"", name.c_str());
    case kKvrNesting: return "maximum nesting of command files reached";
    default: return "unknown error";
  }
}

void kvr_fail(const std::string& prefix, const KvrErrorFn& fn, int kind, const std::string& name,
              std::string_view reason) {
  if (kind == kKvrNone && !fn) return;
  if (!fn) {
    std::string text = prefix + ": " + kvr_errortext(kind, name);
    if (!reason.empty()) text.append(": ").append(reason);
    throw FatalError(1, FatalError::To::err, text + "\n");
  }
  fn(kind, name);
  // The callers cannot go on after these; a routine that returned anyway has
  // said what it had to say, so the run ends without a second message.
  if (kind >= kKvrOpen && kind <= kKvrNesting) throw FatalError(1, FatalError::To::err, "");
}

const std::string& kvr_argfile_seterr(KvrState& s, const char* prefix, KvrErrorFn fn) {
  if (prefix) s.argfile_prefix = prefix;
  if (fn) s.argfile_error = std::move(fn);
  return s.argfile_prefix;
}

KvrHook kvr_argfile_sethook(KvrState& s, KvrHook hook) {
  s.hook = std::move(hook);
  return s.hook;
}

char kvr_argfile_setopt(KvrState& s, std::string_view option) {
  s.option = option;
  return option.empty() ? '\0' : option.front();
}

size_t kvr_argfile_dump(const KvrState& s, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) *s.err << format("argv[%3zu] = %s\n", i, args[i].c_str());
  s.err->flush();
  return args.size();
}

std::string kvr_quote(std::string_view text) {
  if (text.empty()) return {};
  const size_t single = text.find('\''), dbl = text.find('"');
  if (single == std::string_view::npos || dbl == std::string_view::npos) {
    const char quote = single == std::string_view::npos ? '\'' : '"';
    std::string q;
    q.reserve(text.size() + 2);
    q.append(1, quote).append(text).append(1, quote);
    return q;
  }
  // Both kinds occur: switch to the other kind whenever the open one must be copied.
  char open = single < dbl ? '"' : '\'';
  std::string q(1, open);
  for (char c : text) {
    if (c == open) {
      open = open == '"' ? '\'' : '"';
      q += c == '"' ? "\"'" : "'\"";
    }
    q += c;
  }
  q += open;
  return q;
}

namespace {

// Why a command file cannot be read (a read error, or bytes that are not a
// command file); read_file names the file and the reason.
struct Unreadable {
  std::string reason;
};

// The bytes of one command file: a file or the standard input read through
// the system layer, or a stream (the tests' text). At most kMaxBytes.
class ByteInput {
 public:
  explicit ByteInput(std::istream& is) : is_(&is) {}
  explicit ByteInput(sysio::Handle h) : h_(h) {}
  int get() {  // the next byte, -1 at the end
    if (at_ == len_ && !fill()) return -1;
    if (++count_ > kMaxBytes)
      throw Unreadable{format("larger than %llu MiB, too large for a command file",
                              static_cast<unsigned long long>(kMaxBytes >> 20))};
    return buf_[at_++];
  }

 private:
  bool fill() {
    at_ = len_ = 0;
    if (is_) {
      is_->read(reinterpret_cast<char*>(buf_), sizeof buf_);
      if (is_->bad()) throw Unreadable{std::strerror(EIO)};
      len_ = static_cast<size_t>(is_->gcount());
      return len_ > 0;
    }
    if (h_ == sysio::kNoHandle) return false;  // a standard input without a handle is empty
    const int64_t n = sysio::read(h_, buf_, sizeof buf_);
    if (n < 0) throw Unreadable{std::strerror(errno)};
    len_ = static_cast<size_t>(n);
    return n > 0;
  }
  std::istream* is_ = nullptr;
  sysio::Handle h_ = sysio::kNoHandle;
  uint8_t buf_[4096];
  size_t at_ = 0, len_ = 0;
  uint64_t count_ = 0;
};

// Characters of one command file, as UTF-8. A byte-order mark at the start
// tells the encoding and is dropped: UTF-8, or UTF-16 in either byte order
// (what some Windows editors save), which is converted to UTF-8. Without a
// mark the bytes are taken as they are. A carriage return before a line
// feed is dropped, as a text-mode read does, so files with either line
// ending read alike (a backslash at the end of such a line still continues
// it).
class CharSource {
 public:
  explicit CharSource(ByteInput& in) : in_(in) { read_mark(); }
  int get() {
    int c = next();
    if (c == 0) throw Unreadable{"it holds a NUL byte, which a command file (a text) cannot hold"};
    if (c == '\r') {
      int n = next();
      if (n == '\n') return n;
      unget(n);
    }
    return c;
  }
  void unget(int c) {
    if (c != kEnd) back_.push_back(static_cast<char>(c));
  }
  static constexpr int kEnd = -1;

 private:
  enum class Utf16 { no, le, be };
  void read_mark() {
    int a = in_.get(), b = a >= 0 ? in_.get() : -1;
    if (a == 0xFF && b == 0xFE) {
      utf16_ = Utf16::le;
    } else if (a == 0xFE && b == 0xFF) {
      utf16_ = Utf16::be;
    } else {
      int c = a == 0xEF && b == 0xBB ? in_.get() : -1;
      if (c == 0xBF) return;
      for (int x : {c, b, a}) unget(x);  // no mark: the bytes stay
    }
  }
  int next() {
    if (!back_.empty()) {
      const int c = static_cast<unsigned char>(back_.back());
      back_.pop_back();
      return c;
    }
    if (utf16_ == Utf16::no) return in_.get();
    int u = unit();
    if (u < 0) return kEnd;
    char32_t c = static_cast<char32_t>(u);
    if (u >= 0xD800 && u <= 0xDBFF) {
      int low = unit();
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + static_cast<char32_t>(low - 0xDC00);
      } else {
        c = kReplacementChar;
        pending_unit_ = low;  // read again as a character of its own
      }
    }
    std::string bytes;
    utf8_append(bytes, c);
    for (size_t i = bytes.size(); i-- > 1;) back_.push_back(bytes[i]);
    return static_cast<unsigned char>(bytes[0]);
  }
  // The next UTF-16 code unit; -1 at the end (a lone last byte: U+FFFD).
  int unit() {
    if (pending_unit_ != kNoUnit) {
      int u = pending_unit_;
      pending_unit_ = kNoUnit;
      return u;
    }
    int a = in_.get();
    if (a < 0) return -1;
    int b = in_.get();
    if (b < 0) return static_cast<int>(kReplacementChar);
    return utf16_ == Utf16::le ? a | b << 8 : a << 8 | b;
  }
  static constexpr int kNoUnit = -2;
  ByteInput& in_;
  Utf16 utf16_ = Utf16::no;
  std::string back_;  // bytes to deliver before the input's, the next one last
  int pending_unit_ = kNoUnit;
};

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the rest of a quoted part opened by quote into word.
void read_quoted(const KvrState& s, CharSource& src, int quote, std::string& word) {
  for (;;) {
    int c = src.get();
    if (c == CharSource::kEnd) kvr_fail(s.argfile_prefix, s.argfile_error, kKvrQuote);
    if (c == quote) return;
    if (c == '\n') {
      word += ' ';
    } else if (c == '\r') {
    } else if (c == '\\') {
      int n = src.get();
      if (n == CharSource::kEnd) kvr_fail(s.argfile_prefix, s.argfile_error, kKvrQuote);
      if (n == '\n') continue;
      word += '\\';
      if (n == quote) return;  // keeps a trailing backslash, as in "C:\dir\"
      word += static_cast<char>(n);
    } else {
      word += static_cast<char>(c);
    }
  }
}

// Reads the next word; false at the end of the file.
bool read_word(const KvrState& s, CharSource& src, std::string& word) {
  word.clear();
  int c;
  do c = src.get();
  while (is_space(c));
  if (c == CharSource::kEnd) return false;
  for (; c != CharSource::kEnd && !is_space(c); c = src.get()) {
    if (c == '"' || c == '\'') {
      read_quoted(s, src, c, word);
    } else if (c == '\\') {
      int n = src.get();
      if (n == '\n') {  // continues the word on the next line, indentation dropped
        do n = src.get();
        while (n == ' ' || n == '\t' || n == '\r');
        src.unget(n);
        continue;
      }
      word += '\\';  // the next character is read as if no backslash had come
      src.unget(n);
    } else {
      word += static_cast<char>(c);
    }
  }
  return true;
}

// Appends the words of command file name to out.
void read_file(const KvrState& s, const std::string& name, std::vector<std::string>& out) {
  std::string word;
  auto read_words = [&](ByteInput&& in) {
    try {
      CharSource src(in);
      while (read_word(s, src, word)) out.push_back(word);
      return std::string();
    } catch (const Unreadable& u) {
      return u.reason;
    }
  };
  if (name == "-") {
    if (s.program == KvrProgram::absform) *s.out << kPrompt << std::flush;
    // The standard input stays open for a later "-".
    const std::string why = s.in ? read_words(ByteInput(*s.in)) : read_words(ByteInput(sysio::from_descriptor(0)));
    if (s.in) s.in->clear();
    if (!why.empty()) kvr_fail(s.argfile_prefix, s.argfile_error, kKvrRead, name, why);
    return;
  }
  const sysio::Handle h = sysio::open_read(name);
  if (h == sysio::kNoHandle) kvr_fail(s.argfile_prefix, s.argfile_error, kKvrOpen, name, std::strerror(errno));
  // A folder opens as a file on POSIX hosts; it is refused as it is on
  // Windows, which cannot open one as a file.
  sysio::Info st;
  if (sysio::info(h, st) && st.kind == sysio::Kind::directory) {
    sysio::close(h);
    kvr_fail(s.argfile_prefix, s.argfile_error, kKvrOpen, name, std::strerror(EISDIR));
  }
  std::string why;
  try {
    why = read_words(ByteInput(h));
  } catch (...) {
    sysio::close(h);
    throw;
  }
  if (!sysio::close(h) && why.empty()) why = std::strerror(errno);
  if (!why.empty()) kvr_fail(s.argfile_prefix, s.argfile_error, kKvrRead, name, why);
}

// One pass over args; true when it expanded at least one command file.
// files counts the command files read so far.
bool expand_pass(const KvrState& s, std::vector<std::string>& args, int& files) {
  std::vector<std::string> out;
  out.reserve(args.size() * 2);
  bool expanded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (s.hook) {
      int verdict = s.hook(args[i], i + 1 < args.size() ? &args[i + 1] : nullptr);
      if (verdict == 1) {
        out.push_back(args[i]);
        continue;
      }
      if (verdict != 0) {
        out.push_back(args[i]);
        if (++i < args.size()) out.push_back(args[i]);
        continue;
      }
    }
    if (!s.option.empty() && args[i].starts_with(s.option)) {
      std::string name = args[i].substr(s.option.size());
      if (name.empty()) {
        if (i + 1 >= args.size()) kvr_fail(s.argfile_prefix, s.argfile_error, kKvrNoFile);
        name = args[++i];
      }
      if (++files > kMaxFiles) kvr_fail(s.argfile_prefix, s.argfile_error, kKvrNesting);
      read_file(s, name, out);
      expanded = true;
      continue;
    }
    out.push_back(args[i]);
  }
  args = std::move(out);  // only now: a failing pass leaves the vector as it was
  return expanded;
}

}  // namespace

bool kvr_argfile(KvrState& s, std::vector<std::string>& args) {
  int files = 0;
  for (int pass = 1;; ++pass) {
    if (pass > kMaxPasses) kvr_fail(s.argfile_prefix, s.argfile_error, kKvrNesting);
    if (!expand_pass(s, args, files)) return true;
  }
}
