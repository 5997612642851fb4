// The dump tools' outputs: a stream buffer over the buffered sink, standard
// output, the -o file with its identity check, and the checks at the end.
#include "tools/views/dio.h"

#include <cerrno>
#include <cstring>

#include "support/format.h"

// Text written to a stream passes through SinkBuf into an OutSink, and SinkBuf keeps the errno of
// the first failure so that the final check can name it. DumpOut starts on the standard stream and
// moves to a file only once open succeeds. errno is cleared before a sink is opened or closed so
// that an older value is not taken for the cause; EIO stands in when none was set. DumpOut::close
// and dio_exit come last, as buffered bytes may fail only then.
static std::string reason(int e) { return std::strerror(e != 0 ? e : EIO); }

void SinkBuf::note() {
  if (sink_.failed() && code_ == 0) code_ = errno != 0 ? errno : EIO;
}

SinkBuf::int_type SinkBuf::overflow(int_type c) {
  // An eof argument carries no character to write; returning anything but eof tells the stream
  // that this succeeded.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  sink_.put(static_cast<uint8_t>(traits_type::to_char_type(c)));
  note();
  return c;
}

std::streamsize SinkBuf::xsputn(const char* p, std::streamsize n) {
  sink_.write(p, static_cast<size_t>(n));
  note();
  return n;
}

int SinkBuf::sync() {
  sink_.flush();
  note();
  return sink_.failed() ? -1 : 0;
}

bool SinkBuf::close() {
  errno = 0;
  bool ok = sink_.close();
  if (!ok && code_ == 0) code_ = errno != 0 ? errno : EIO;
  return ok;
}

DumpStdout::DumpStdout() {
  sink_.adopt(1);
  if (!sink_.is_open()) {  // no standard output at all (closed)
    buf_.fail(EBADF);
    // With badbit set the stream drops what is written to it, and dio_exit later finds the stream
    // failed and reports EBADF.
    os_.setstate(std::ios::badbit);
  }
}

bool DumpOut::open(const std::string& path, const SeekableInput& in, std::string& why) {
  // Creating the output would destroy an input that it names, however spelt.
  if (in.same_file(path)) {
    why = "cannot create " + path + ": it is the input file";
    return false;
  }
  errno = 0;
  if (!sink_.open(path)) {
    why = "cannot create " + path + ": " + reason(errno);
    return false;
  }
  path_ = path;
  buf_ = std::make_unique<SinkBuf>(sink_);
  file_ = std::make_unique<std::ostream>(buf_.get());
  os_ = file_.get();
  return true;
}

std::string DumpOut::close() {
  if (!file_) return "";
  file_->flush();
  bool ok = buf_->close();
  // Only the stream goes; buf_ stays, because the message below still needs its error code. A
  // second close finds file_ empty and returns "".
  file_.reset();
  return ok ? "" : "cannot write " + path_ + ": " + reason(buf_->error_code());
}

std::string dio_name(const std::string& path) { return path == "-" ? "standard input" : path; }

std::string dio_stopped(const SeekableInput& src) {
  return src.stopped() ? format(" (standard input not read past 0x%llX)", static_cast<unsigned long long>(src.size()))
                       : std::string();
}

std::string dio_read_error(int err, const std::string& name) {
  return "cannot read " + name + ": " + reason(err);
}

int dio_failed(std::ostream& out, std::ostream& err, const char* program, const std::string& text) {
  out.flush();
  err << program << ": " << text << "\n";
  return 1;
}

int dio_exit(int code, std::ostream& out, std::ostream& err, const char* program) {
  errno = 0;
  out.flush();
  // A stream over another kind of buffer gives null here and is judged by its flush alone.
  if (auto* b = dynamic_cast<SinkBuf*>(out.rdbuf()); b != nullptr && out) {
    if (!b->close()) out.setstate(std::ios::badbit);
  }
  if (!out) {
    auto* b = dynamic_cast<SinkBuf*>(out.rdbuf());
    err << program << ": cannot write standard output: " << reason(b != nullptr ? b->error_code() : errno) << "\n";
  }
  err.flush();
  return out && err ? code : 1;
}
