// What a failed run-time check throws, for the tests of the checks.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "runtime/fatal.hpp"

namespace oscillg::testing_support {

// Runs `statement` and returns the what() of the RuntimeCheckFailed it
// throws ("FILE:LINE: WHAT"), or a text saying that it threw none.
template <class Statement>
std::string check_failure_of(Statement&& statement) {
  try {
    statement();
  } catch (const RuntimeCheckFailed& failure) {
    return failure.what();
  }
  return "(no RuntimeCheckFailed thrown)";
}

// Success when the whole of `text` matches the regular expression `pattern`.
inline ::testing::AssertionResult Matches(const std::string& text, const std::string& pattern) {
  if (std::regex_match(text, std::regex(pattern))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << '"' << text << "\" does not match " << pattern;
}

}  // namespace oscillg::testing_support
