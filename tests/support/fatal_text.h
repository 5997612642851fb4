// The message of the fatal error that a piece of code raises.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/fatal.h"

inline const std::string kNoFatal = "(no fatal error)";

// The text of the fatal error that f raises, or kNoFatal.
inline std::string fatal_text(auto&& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.text();
  }
  return kNoFatal;
}

// The same for errors of the front end's default error routine, which must
// end the run with exit code 1 and a message on the error stream.
inline std::string front_end_fatal_text(auto&& f) {
  try {
    f();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.exit_code(), 1);
    EXPECT_EQ(e.to(), FatalError::To::err);
    return e.text();
  }
  return kNoFatal;
}
