// Checked 32-bit signed integer addition.
//
// The counters of the driver and of the numerical routines are added with
// checked_add: an addition whose exact result does not fit in 32 bits ends the
// run with the fatal run-time error, naming the file and line of the caller.
#pragma once

#include <cstdint>

#include "runtime/fatal.hpp"
#include "runtime/source_location.hpp"

namespace oscillg {

inline std::int32_t checked_add(std::int32_t a, std::int32_t b,
                                source_location where = source_location::current()) {
  std::int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) {
    FATAL(where.file_name(), static_cast<int>(where.line()), "32-bit integer overflow in addition");
  }
  return sum;
}

}  // namespace oscillg
