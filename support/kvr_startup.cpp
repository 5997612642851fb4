// Entry of the front end: re-forms hexform's arguments, expands command files,
// serves "-V" and "-?" (also spelt "--version" and "--help") and shows the
// version header.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/kvr.h"

void kvr_nobanner(KvrState& s) { s.banner_off = true; }
void kvr_usage_noargs(KvrState& s) { s.usage_noargs = true; }
void kvr_noexpand(KvrState& s) { s.no_expand = true; }

const std::string& kvr_startup_seterr(KvrState& s, const char* prefix, KvrErrorFn fn) {
  if (prefix) s.startup_prefix = prefix;
  if (fn) s.startup_error = std::move(fn);
  return s.startup_prefix;
}

// The arguments are read as one stream in which each argument end is a word
// end, except inside quotes, where it stands for the space the shell split at.
// Arguments without quotes therefore come out unchanged.
void kvr_reform(KvrState& s, std::vector<std::string>& args) {
  std::vector<std::string> words;
  std::string word;
  char quote = 0;
  for (const std::string& arg : args) {
    bool joined = false;  // a backslash ended the argument inside quotes
    for (size_t j = 0; j < arg.size(); ++j) {
      const char c = arg[j];
      if (!quote) {
        if (c == '"' || c == '\'')
          quote = c;
        else
          word += c;  // a backslash is kept, and what follows it is read as usual
        continue;
      }
      if (c == quote) {
        quote = 0;
      } else if (c == '\n') {
        word += ' ';
      } else if (c == '\r') {
      } else if (c == '\\') {
        if (j + 1 == arg.size()) {
          joined = true;
          break;
        }
        const char n = arg[++j];
        if (n == '\n') continue;
        word += '\\';
        if (n == quote)
          quote = 0;  // keeps a trailing backslash, as in 'C:\dir\'
        else
          word += n;
      } else {
        word += c;
      }
    }
    if (!quote) {
      words.push_back(std::move(word));
      word.clear();
    } else if (!joined) {
      word += ' ';
    }
  }
  if (quote) kvr_fail(s.startup_prefix, s.startup_error, kKvrQuote);
  args = std::move(words);
}

bool kvr_startup(KvrState& s, std::vector<std::string>& args, const KvrUsage& usage) {
  if (s.program == KvrProgram::hexform) kvr_reform(s, args);
  if (!s.no_expand) kvr_argfile(s, args);
  bool help = args.size() <= 1 && s.usage_noargs, version = false;
  for (size_t i = 1; i < args.size(); ++i) {
    // "--version" and "--help" are the long spellings that users of other
    // command-line tools type; they do exactly what "-V" and "-?" do.
    if (args[i] == "-V" || args[i] == "--version") version = true;
    if (args[i] == "-?" || args[i] == "--help") help = true;
  }
  const char* owner = std::getenv("COPYRIGHT");
  const bool quiet = s.banner_off || (owner && std::strcmp(owner, "QUORVEL") == 0);
  if (version || help || !quiet) kvr_banner(s);
  if (help && usage) {
    usage(*s.out);
    s.out->flush();
  }
  return version || help;
}
