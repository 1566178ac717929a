// What a failed run-time check throws, for the tests of the checks.
#pragma once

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

}  // namespace oscillg::testing_support
