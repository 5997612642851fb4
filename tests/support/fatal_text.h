// The message of the fatal error that a piece of code raises.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/fatal.h"

// The text of the fatal error that f raises, or "(no fatal error)".
inline std::string fatal_text(auto&& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.text();
  }
  return "(no fatal error)";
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
  return "(no fatal error)";
}
