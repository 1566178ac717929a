// Extended-precision arithmetic convention of oscillg.
//
// Every real formula is evaluated with a 64-bit significand and the exponent
// range of the x87 80-bit format, in the order and grouping in which it is
// written, and the result is rounded to double exactly where it is stored.
// Two idioms make this visible in the code:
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
//
// Which type stands behind ext is chosen here, at configure time
// (OSCILLG_ARITHMETIC, see CMakeLists.txt):
//   x87       the compiler's long double, where it is the x87 format;
//   software  SoftExt (runtime/soft_ext.hpp), the same format in software,
//             bit for bit the same results, on any platform.
// Either way exp, sin and pow are correctly rounded to the 64-bit
// significand (runtime/elementary.cpp: exp and sin by a fast evaluation in
// integer arithmetic whose error bound settles nearly every rounding, GNU
// MPFR for the rest; pow by GNU MPFR, with fast paths that give the same bits
// for the exponents 1.5, 0.5, 2 and 1), so that the results do not depend on
// the C library, and sqrt is correctly rounded (the x87's own, or SoftExt's).
// Code outside runtime/ is written once against ext: it may widen doubles and
// int32 values, use the operators and comparisons, abs, sqrt, exp, sin, pow,
// max, min, static_cast<std::int32_t> (truncation), dbl() or flt(), and
// Divisor; nothing else of the type behind ext.
//
// Divisor is a divisor prepared for many divisions by it: with
// const Divisor X(x), a / X gives the bits of a / x for every ext a, and
// X.value() is x. With x87 it holds x and divides by it; with software it
// is SoftDivisor (runtime/soft_divisor.hpp), which replaces the hardware
// division of each quotient by multiplications with a reciprocal of x's
// significand prepared once.
#pragma once

#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559,
              "oscillg needs IEEE 754 binary64 and binary32");

#if OSCILLG_ARITHMETIC_SOFTWARE
#include "runtime/soft_divisor.hpp"
#include "runtime/soft_ext.hpp"
#else
#include <cmath>
static_assert(std::numeric_limits<long double>::digits == 64,
              "the x87 arithmetic needs long double with a 64-bit significand; "
              "configure with -DOSCILLG_ARITHMETIC=software");
#endif

namespace oscillg {

#if OSCILLG_ARITHMETIC_SOFTWARE
using ext = SoftExt;

// Round an extended-precision intermediate to double where it is stored.
constexpr double dbl(const ext value) { return value.to_double(); }
// Round an extended value to binary32.
constexpr float flt(const ext value) { return value.to_float(); }

using Divisor = SoftDivisor;
#else
using ext = long double;

constexpr double dbl(const ext value) { return static_cast<double>(value); }
constexpr float flt(const ext value) { return static_cast<float>(value); }

inline ext abs(const ext x) { return __builtin_fabsl(x); }
inline ext sqrt(const ext x) { return __builtin_sqrtl(x); }  // the x87 fsqrt: correctly rounded

// The x87 divides at the same cost by any divisor: nothing to prepare.
class Divisor {
 public:
  constexpr explicit Divisor(const ext x) : x_(x) {}
  constexpr ext value() const { return x_; }
  friend constexpr ext operator/(const ext a, const Divisor& b) { return a / b.x_; }

 private:
  ext x_;
};
#endif

// Maximum and minimum of two extended values (neither argument is a NaN in
// any use the numerical routines make of them).
constexpr ext max(const ext a, const ext b) { return a < b ? b : a; }
constexpr ext min(const ext a, const ext b) { return b < a ? b : a; }

// e^x, sin x and x^y, correctly rounded to the 64-bit significand with the
// x87 exponent range (gradual underflow included), NaN, infinities and the
// special cases of pow as IEEE 754 recommends. They leave the global state of
// GNU MPFR as they found it, so a program that uses MPFR itself is not
// disturbed. Safe to call from several threads where MPFR is built
// thread-safe (its state is then per thread).
ext exp(ext x);
ext sin(ext x);
ext pow(ext x, ext y);

// The format's bits, the same for both arithmetics: the significand (integer
// bit explicit) and the word of sign (bit 15) and biased exponent.
struct ExtBits {
  std::uint16_t sign_exponent;
  std::uint64_t significand;
  bool operator==(const ExtBits&) const = default;
};
ExtBits bits_of(ext value);
ext from_bits(ExtBits bits);

}  // namespace oscillg
