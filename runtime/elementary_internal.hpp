// Inside exp and sin of ext (runtime/elementary.cpp), for the tests and the
// search for hard cases (tools/search-hard-cases): the fast evaluations, the
// rounding test, the MPFR evaluations they fall back on, the exact conversion
// between the format and MPFR that they use, and two test hooks.
// Not part of the installed interface.
//
// exp and sin first evaluate the function in 128-bit fixed point with a
// proven error bound (an Approximation). The rounding test then asks whether
// every value within the bound rounds to the same 64-bit significand: if the
// approximation's distance to the nearest midpoint between two neighbours of
// the format exceeds the bound, that significand is the correctly rounded
// result; otherwise, and outside the fast evaluation's domain, the result is
// MPFR's. Either way the result is the correctly rounded one.
#pragma once

#include <cstdint>

#include <mpfr.h>

#include "runtime/extended.hpp"

namespace oscillg::elementary {

using u128 = unsigned __int128;

// floor(a b / 2^128), exactly: the product of the fast evaluations' fixed
// point.
constexpr u128 mulhi(const u128 a, const u128 b) {
  using u64 = std::uint64_t;
  const auto a1 = static_cast<u64>(a >> 64);
  const auto a0 = static_cast<u64>(a);
  const auto b1 = static_cast<u64>(b >> 64);
  const auto b0 = static_cast<u64>(b);
  // Neither sum exceeds (2^64 - 1)^2 + 2^64 - 1 < 2^128.
  const u128 mid = static_cast<u128>(a0) * b1 + ((static_cast<u128>(a0) * b0) >> 64);
  const u128 mid2 = static_cast<u128>(a1) * b0 + static_cast<u64>(mid);
  return static_cast<u128>(a1) * b1 + (mid >> 64) + (mid2 >> 64);
}

// y * 2^(exponent - 127) with y in [2^127, 2^128), and its sign: the exact
// value, scaled alike, lies within `bound` of y (|exact - y| <= bound, in
// units of 2^(exponent - 127)).
struct Approximation {
  u128 y;
  std::int32_t exponent;  // the value lies in [2^exponent, 2^(exponent + 1)) or at its ends
  bool negative;
  std::uint64_t bound;
};

// The bounds, in units of y, with the relative errors they stand for (see
// runtime/elementary.cpp for the derivations): exp 2^-95.22, sin from the
// sine polynomial (k even) 2^-91.89, from the cosine polynomial (k odd)
// 2^-96.94.
inline constexpr std::uint64_t EXP_BOUND = 7'340'000'000;
inline constexpr std::uint64_t SIN_BOUND = 73'960'000'000;
inline constexpr std::uint64_t COS_BOUND = 2'240'000'000;

// The fast evaluations: false, with `a` unchanged, outside their domains.
// exp: finite normal x with |x| <= 11355 (the results are normal numbers).
// sin: finite normal x with |x| < 64, except where x lies within 2^-72 of
// an even multiple of pi/2 other than 0.
bool exp_approximation(ExtBits x, Approximation& a);
bool sin_approximation(ExtBits x, Approximation& a);

// The rounding test: true, with the correctly rounded bits in `out`, when the
// bound (plus the margin set by set_extra_margin) settles the rounding to
// nearest, ties to even, and the result is a normal number.
bool round_approximation(const Approximation& a, ExtBits& out);

// The slow paths: GNU MPFR's correctly rounded exp and sin.
ext exp_mpfr(ext x);
ext sin_mpfr(ext x);

// The format and MPFR, both ways. to_mpfr sets `to` (precision 64 or more,
// an exponent range holding 2^-16445 ... 2^16384) to the value exactly, all
// 64 bits of the significand, subnormals (exponent field 0) included; NaN,
// infinities and signed zeros alike. from_mpfr gives the value of the format
// equal to `from`, which must be one (64 significant bits or fewer, and no
// more than a subnormal holds below 2^-16382, as after mpfr_subnormalize);
// a NaN comes back as the x87's default NaN.
void to_mpfr(mpfr_ptr to, ext value);
ext from_mpfr(mpfr_srcptr from);

// Test hooks. set_extra_margin adds `units` to every bound in the rounding
// test (0, the start value, for the functions as they are; larger values
// send more calls to MPFR). slow_path_count is the number of calls of exp and
// sin, in all threads, that took their result from MPFR.
void set_extra_margin(std::uint64_t units);
std::uint64_t slow_path_count();

}  // namespace oscillg::elementary
