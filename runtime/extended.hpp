// Extended-precision arithmetic convention of oscillg.
//
// Every real formula is evaluated with a 64-bit significand (the x87 80-bit
// format, which is `long double` on x86-64 with GCC and Clang) in the order
// and grouping in which it is written, and the result is rounded to double
// exactly where it is stored. Two idioms make this visible in the code:
//
//   ext(v)    widens a stored double (exactly) so that the formula it opens is
//             carried at extended precision; it must be the first operand of
//             every chain of operations, or the chain runs in double.
//   dbl(e)    rounds an extended result to the nearest double (ties to even):
//             the one way a value is stored.
//
// Constants given as doubles (1.4, 1.0E-28, ...) enter as those doubles
// widened, never as long double literals. Elementary functions on ext are
// abs, sqrt, exp, sin and pow below, found unqualified inside namespace
// oscillg; no other code names the C library's long double functions.
#pragma once

#include <cmath>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "oscillg needs long double with a 64-bit significand (x87 extended format)");
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559,
              "oscillg needs IEEE 754 binary64 and binary32");

namespace oscillg {

using ext = long double;

// Round an extended-precision intermediate to double where it is stored.
constexpr double dbl(ext value) { return static_cast<double>(value); }

// Maximum and minimum of two extended values (neither argument is a NaN in
// any use the numerical routines make of them).
constexpr ext max(ext a, ext b) { return a < b ? b : a; }
constexpr ext min(ext a, ext b) { return b < a ? b : a; }

// Elementary functions of extended arguments, to the extended precision.
inline ext abs(ext x) { return std::fabs(x); }
inline ext sqrt(ext x) { return std::sqrt(x); }
inline ext exp(ext x) { return std::exp(x); }
inline ext sin(ext x) { return std::sin(x); }
inline ext pow(ext x, ext y) { return std::pow(x, y); }

}  // namespace oscillg
