// Command files: every "-f file" (or "-ffile") on the command line is replaced
// by the words of that file, pass after pass, so that command files may name
// further command files. Also the error routines of both front-end modules.
#include <fstream>
#include <string>
#include <vector>

#include "support/fatal.h"
#include "support/format.h"
#include "support/kvr.h"

static constexpr int kMaxPasses = 25;
// Command files read in one expansion. A file that names itself twice would
// double the arguments with every pass (2^25 reads before the pass limit
// ends it); no real set of command files comes near this many.
static constexpr int kMaxFiles = 100;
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

void kvr_fail(const std::string& prefix, const KvrErrorFn& fn, int kind, const std::string& name) {
  if (kind == kKvrNone && !fn) return;
  if (!fn) throw FatalError(1, FatalError::To::err, prefix + ": " + kvr_errortext(kind, name) + "\n");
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

// Characters of one command file. A carriage return before a line feed is
// dropped, as a text-mode read does, so files with either line ending read
// alike (a backslash at the end of such a line still continues it).
class CharSource {
 public:
  explicit CharSource(std::istream& is) : is_(is) {}
  int get() {
    if (back_ != kNone) {
      int c = back_;
      back_ = kNone;
      return c;
    }
    int c = is_.get();
    if (c == '\r' && is_.peek() == '\n') c = is_.get();
    return c == std::char_traits<char>::eof() ? kEnd : c;
  }
  void unget(int c) { back_ = c; }
  bool failed() const { return is_.bad(); }
  static constexpr int kEnd = -1;

 private:
  static constexpr int kNone = -2;
  std::istream& is_;
  int back_ = kNone;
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
  if (name == "-") {
    if (s.program == KvrProgram::absform) *s.out << kPrompt << std::flush;
    CharSource src(*s.in);
    while (read_word(s, src, word)) out.push_back(word);
    if (src.failed()) kvr_fail(s.argfile_prefix, s.argfile_error, kKvrRead, name);
    s.in->clear();  // the standard input stays open for a later "-"
    return;
  }
  std::ifstream file(name);
  if (!file.is_open()) kvr_fail(s.argfile_prefix, s.argfile_error, kKvrOpen, name);
  CharSource src(file);
  while (read_word(s, src, word)) out.push_back(word);
  // A read error (a directory, say) must not pass for an empty file.
  bool failed = src.failed();
  file.clear();  // end of file set failbit; after this it reports only a failed close
  file.close();
  if (failed || file.fail()) kvr_fail(s.argfile_prefix, s.argfile_error, kKvrRead, name);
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
