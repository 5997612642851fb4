// The one error type of both programs: a message that ends the run, the
// stream it belongs on and the exit code. Only the program entries catch it.
#pragma once

#include <exception>
#include <string>
#include <utility>

class FatalError : public std::exception {
 public:
  enum class To { out, err };
  FatalError(int exit_code, To to, std::string text) : code_(exit_code), to_(to), text_(std::move(text)) {}
  int exit_code() const { return code_; }
  To to() const { return to_; }
  const std::string& text() const { return text_; }  // whole message, '\n' included
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int code_;
  To to_;
  std::string text_;
};
