// Where the dump tools write (dio_): standard output or the file named with
// -o, through support's buffered sink, so that every write is checked and a
// failure is named with the system's reason. An output file is never the
// input: that is refused before anything is created.
#pragma once

#include <iosfwd>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "support/fileio.h"

// A stream buffer over an OutSink; it keeps the reason of the first failed write.
class SinkBuf : public std::streambuf {
 public:
  explicit SinkBuf(OutSink& sink) : sink_(sink) {}
  int error_code() const { return code_; }
  void fail(int code) { code_ = code; }  // the sink cannot be written at all
  bool close();                          // flushes and closes the sink; false when any write failed

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* p, std::streamsize n) override;
  int sync() override;

 private:
  void note();
  OutSink& sink_;
  int code_ = 0;
};

// The standard output of the programs.
class DumpStdout {
 public:
  DumpStdout();
  std::ostream& stream() { return os_; }

 private:
  OutSink sink_;
  SinkBuf buf_{sink_};
  std::ostream os_{&buf_};
};

// The output of one run: standard output, or the file named with -o.
class DumpOut {
 public:
  explicit DumpOut(std::ostream& standard) : os_(&standard) {}
  // Creates or empties path, unless it is the file that in reads; false with
  // the message ("cannot create FILE: reason").
  bool open(const std::string& path, const SeekableInput& in, std::string& why);
  std::ostream& stream() { return *os_; }
  // Flushes the output and closes a file: "" or the message ("cannot write
  // FILE: reason").
  std::string close();

 private:
  std::string path_;
  OutSink sink_;
  std::unique_ptr<SinkBuf> buf_;
  std::unique_ptr<std::ostream> file_;
  std::ostream* os_;
};

// The name of an input in messages: "standard input" for "-".
std::string dio_name(const std::string& path);
// " (standard input not read past 0x<size>)" after the fault of a copy of
// standard input that stopped where its bytes could no longer be valid, else "".
std::string dio_stopped(const SeekableInput& src);
// "cannot write standard output: it is the input file": standard output
// would write over the file being read, so nothing is written.
inline std::string dio_stdout_is_input() { return "cannot write standard output: it is the input file"; }
// "cannot read NAME: reason" for err, the errno of the first failed read.
std::string dio_read_error(int err, const std::string& name);
// "PROGRAM: text" on standard error, after what standard output holds so
// far, so that a message follows the lines it concerns; exit code 1.
int dio_failed(std::ostream& out, std::ostream& err, const char* program, const std::string& text);
// The end of a run: standard output and standard error flushed and checked.
// A failed write to standard output is said on standard error; either
// failure turns the exit code into 1.
int dio_exit(int code, std::ostream& out, std::ostream& err, const char* program);
