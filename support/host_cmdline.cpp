// The arguments of a Windows command line (see host.h). No system calls: the
// caller hands over the line, so the rules are tested on every host.
#include "support/host.h"
#include "support/utf.h"

std::vector<std::string> host_split_command_line(std::u16string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  auto blank = [&](size_t at) { return at < line.size() && (line[at] == u' ' || line[at] == u'\t'); };
  // The program: quoted or up to the first blank, backslashes as they are.
  std::u16string arg;
  if (i < line.size() && line[i] == u'"') {
    for (++i; i < line.size() && line[i] != u'"'; ++i) arg += line[i];
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && !blank(i); ++i) arg += line[i];
  }
  args.push_back(utf8_from_utf16(arg));
  for (;;) {
    while (blank(i)) ++i;
    if (i >= line.size()) break;
    arg.clear();
    bool quoted = false;
    while (i < line.size() && (quoted || !blank(i))) {
      size_t slashes = 0;
      while (i < line.size() && line[i] == u'\\') ++slashes, ++i;
      if (i < line.size() && line[i] == u'"') {
        arg.append(slashes / 2, u'\\');
        if (slashes % 2 == 1) {
          arg += u'"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          arg += u'"';  // "" inside quotes
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, u'\\');
        if (slashes == 0) arg += line[i++];
      }
    }
    args.push_back(utf8_from_utf16(arg));
  }
  return args;
}
