// Command-line front end shared by absform and hexform: command-file
// expansion ("-f file"), the options "-V" and "-?", and the version header.
// Every setting of one run lives in a KvrState that the program owns.
#pragma once

#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

enum class KvrProgram { absform, hexform };

// Error kinds of both front-end modules (kvr_errortext gives their messages).
enum KvrErrorKind : int {
  kKvrNone = 0,     // no message; the routine returns
  kKvrOpen = 1,     // cannot open a command file (name)
  kKvrQuote = 2,    // quote still open at the end of the text
  kKvrMemory = 3,   // out of memory
  kKvrNoFile = 4,   // "-f" without a file name
  kKvrRead = 5,     // reading or closing a command file failed (name)
  kKvrNesting = 6,  // command files nested too deeply
};

// Error routine: called with an error kind and, where the kind has one, a file
// name. An installed routine replaces the default message entirely; it is not
// expected to return for kinds 1 to 6 (if it does, the run still ends with
// exit code 1, without a further message).
using KvrErrorFn = std::function<void(int kind, const std::string& name)>;

// Argument hook: consulted for every argument before the command-file test,
// with this argument and the next one (nullptr after the last). It may edit
// both. 0: go on with the command-file test; 1: keep this argument as it is;
// any other value: keep this argument and the next one as they are.
using KvrHook = std::function<int(std::string& arg, std::string* next)>;

// Usage routine of a program, handed the stream to print to.
using KvrUsage = std::function<void(std::ostream&)>;

struct KvrState {
  KvrProgram program = KvrProgram::absform;
  std::string target;                           // printed first in the header; empty = none
  std::string version = "?.?", revision = "0";  // programs set TOOL_VERSION / TOOL_REVISION
  std::ostream* out = &std::cout;               // prompt of "-f -", usage of "-?"
  std::ostream* err = &std::cerr;               // version header, kvr_argfile_dump
  std::istream* in = nullptr;                   // command file "-": this stream, or (nullptr) the standard input

  // kvr_startup settings
  bool banner_off = false;    // header only for "-V" and "-?"
  bool usage_noargs = false;  // no arguments behave like "-?"
  bool no_expand = false;     // command files are not expanded
  std::string startup_prefix = "kvr_startup";
  KvrErrorFn startup_error;  // empty: the default routine

  // kvr_argfile settings
  std::string argfile_prefix = "kvr_argfile";
  KvrErrorFn argfile_error;   // empty: the default routine
  KvrHook hook;               // empty: none
  std::string option = "-f";  // introduces a command file; empty: nothing does
};

// ---- version header ----
void kvr_settarget(KvrState& s, const char* text);  // null or "" clears the target text
std::string kvr_bannertext(const KvrState& s);      // the whole line, newline included
void kvr_banner(const KvrState& s);                 // writes the line to *s.err

// ---- kvr_startup ----
// Re-forms the arguments (hexform), expands command files, serves "-V" and
// "-?" (also spelt "--version" and "--help") and shows the header. args[0] is the program name. Returns true when the
// run is over ("-V" or "-?" served): the program then ends with exit code 0.
bool kvr_startup(KvrState& s, std::vector<std::string>& args, const KvrUsage& usage);
void kvr_nobanner(KvrState& s);
void kvr_usage_noargs(KvrState& s);
void kvr_noexpand(KvrState& s);
// Sets the message prefix (null keeps it) and the error routine (empty keeps
// it) of the startup module; returns the prefix now in force.
const std::string& kvr_startup_seterr(KvrState& s, const char* prefix, KvrErrorFn fn = nullptr);
// hexform's re-forming: quoted parts that the shell split over several
// arguments become one word again. Errors go to the startup module's routine.
void kvr_reform(KvrState& s, std::vector<std::string>& args);

// ---- kvr_argfile ----
// Replaces every "-f file" / "-ffile" by the words of the file, pass after
// pass, until no command file is left (at most 25 passes). Always true.
bool kvr_argfile(KvrState& s, std::vector<std::string>& args);
const std::string& kvr_argfile_seterr(KvrState& s, const char* prefix, KvrErrorFn fn = nullptr);
KvrHook kvr_argfile_sethook(KvrState& s, KvrHook hook);
char kvr_argfile_setopt(KvrState& s, std::string_view option);  // returns its first character, or 0
size_t kvr_argfile_dump(const KvrState& s, const std::vector<std::string>& args);
// Quotes a text so that a command file (or a shell) reads it back as one word.
std::string kvr_quote(std::string_view text);

// Message of an error kind, without prefix and newline.
std::string kvr_errortext(int kind, const std::string& name);
// Reports an error through the routine installed for a module (the default one
// throws FatalError with "<prefix>: <message>\n", or "<prefix>: <message>:
// <reason>\n" where a reason is given). Returns only for kind 0.
void kvr_fail(const std::string& prefix, const KvrErrorFn& fn, int kind, const std::string& name = {},
              std::string_view reason = {});
