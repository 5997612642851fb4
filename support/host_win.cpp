// The Windows side of host.h: the wide command line as UTF-8 arguments, and
// console streams. A console shows text through WriteConsoleW, whatever its
// code page; text written with byte calls would be read in the console's
// OEM code page and non-ASCII characters would come out wrong. A stream
// redirected to a file or a pipe keeps the UTF-8 bytes: files and pipes then
// hold what they hold on Linux, which scripts and the other tools of a build
// read, and no character is lost to a code page that lacks it.
#ifdef _WIN32

#include <windows.h>

#include <cstring>
#include <iostream>
#include <streambuf>

#include "support/host.h"
#include "support/utf.h"

namespace {

std::u16string_view as_u16(const wchar_t* s) { return {reinterpret_cast<const char16_t*>(s), std::wcslen(s)}; }

bool is_console(HANDLE h) {
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

// UTF-8 text out to a console. Whole lines go out at once (as a terminal
// shows them); a character split over two writes waits for its last byte.
class ConsoleOut : public std::streambuf {
 public:
  explicit ConsoleOut(HANDLE h) : h_(h) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (c == '\n' || pending_.size() >= kFlushAt) return emit(false) ? c : traits_type::eof();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    if (std::memchr(s, '\n', static_cast<size_t>(n)) || pending_.size() >= kFlushAt) {
      if (!emit(false)) return 0;
    }
    return n;
  }
  int sync() override { return emit(false) ? 0 : -1; }

 public:
  bool finish() { return emit(true); }  // also a character left unfinished, as U+FFFD

 private:
  static constexpr size_t kFlushAt = 4096;
  bool emit(bool all) {
    const size_t whole = all ? pending_.size() : utf8_complete_prefix(pending_);
    std::u16string w = utf16_from_utf8(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
    for (size_t done = 0; done < w.size();) {
      DWORD put = 0;
      const DWORD n = static_cast<DWORD>(std::min<size_t>(w.size() - done, 8192));
      if (!WriteConsoleW(h_, w.data() + done, n, &put, nullptr) || put == 0) return false;
      done += put;
    }
    return true;
  }
  HANDLE h_;
  std::string pending_;
};

}  // namespace

// The console streams in place of std::cout's and std::cerr's buffers, for
// as long as the program runs.
struct HostConsole {
  HostConsole() {
    attach(std::cout, STD_OUTPUT_HANDLE, out_, old_out_);
    attach(std::cerr, STD_ERROR_HANDLE, err_, old_err_);
  }
  ~HostConsole() {
    detach(std::cout, out_, old_out_);
    detach(std::cerr, err_, old_err_);
  }

 private:
  static void attach(std::ostream& os, DWORD which, std::unique_ptr<ConsoleOut>& buf, std::streambuf*& old) {
    HANDLE h = GetStdHandle(which);
    if (!is_console(h)) return;
    os.flush();
    buf = std::make_unique<ConsoleOut>(h);
    old = os.rdbuf(buf.get());
  }
  static void detach(std::ostream& os, std::unique_ptr<ConsoleOut>& buf, std::streambuf* old) {
    if (!buf) return;
    buf->finish();
    os.rdbuf(old);
  }

 public:
  bool out_console() const { return out_ != nullptr; }

 private:
  std::unique_ptr<ConsoleOut> out_, err_;
  std::streambuf *old_out_ = nullptr, *old_err_ = nullptr;
};

void host_standard_descriptors() {}  // the C runtime keeps descriptors 0 to 2 (see host.h)

HostProgram::HostProgram(int argc, char** argv) {
  if (const wchar_t* line = GetCommandLineW()) args_ = host_split_command_line(as_u16(line));
  if (args_.empty()) {
    for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i]);
  }
  for (std::string& a : args_) ptrs_.push_back(a.data());
  ptrs_.push_back(nullptr);
  console_ = std::make_unique<HostConsole>();
}

HostProgram::~HostProgram() = default;

bool HostProgram::stdout_console() const { return console_ && console_->out_console(); }

#endif
