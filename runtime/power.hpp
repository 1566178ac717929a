// The fast path of pow(x, y) for y = 1.5 (runtime/elementary.cpp), exposed
// so that its tests can reach the approximation before its rounding and run
// the rounding test with a wider margin. The numerical code calls pow.
//
// For a positive normal q, q^1.5 = q sqrt(q) is formed in integers: with q =
// m 2^k (m the 64-bit significand) and R = m 2^63 or m 2^64 (the even or odd
// exponent of q), r = floor(sqrt(R)) comes from the correctly rounded root
// of the arithmetic, the remainder R - r^2 gives the next 64 bits of the
// root, r + (R - r^2)/(2r) truncated (Newton's correction, which lies above
// the root by less than 2^-64), and the product with m is exact in 192 bits.
// Error bound: |P - q^1.5 2^-exponent| < m < 2^64, where P, in [2^190,
// 2^192), is the 192-bit product; 2^-126 relative, 62 bits beyond the 64 that
// are kept. When the remainder is 0 the root is exact and so is P.
//
// Rounding test: after P is normalised to [2^191, 2^192) (a shift of one bit
// at most, which doubles the bound to 2^65), the 64 top bits round down when
// the 128 below are at most 2^127 - margin, up when they are at least 2^127 +
// margin; between the two (a chance of 2^-62) the result is left to MPFR. An
// exact P is rounded exactly, ties to even. An inexact P is never at a
// midpoint: the root is then irrational.
#pragma once

#include <cstdint>

#include "runtime/extended.hpp"

namespace oscillg::detail {

// q^1.5 = (P + e) 2^exponent with |e| < 2^64, e = 0 when exact;
// P = word[0] 2^128 + word[1] 2^64 + word[2].
struct ThreeHalves {
  std::uint64_t word[3];
  std::int32_t exponent;
  bool exact;
};

// The approximation for a positive normal q whose remainder is not at its
// largest (R = (r + 1)^2 - 1, where the correction would need a 65th bit);
// false otherwise. Whether the rounded power is normal is left to the caller.
bool three_halves(ext q, ThreeHalves& t);

// The rounding margin of pow: 2^65, the bound after normalisation.
inline constexpr std::int32_t THREE_HALVES_MARGIN_LOG2 = 65;

// Which path a call of pow_three_halves took.
enum class PowPath { Fast, Mpfr };

// q^1.5 correctly rounded, as pow(q, 1.5) computes it, with the rounding
// test's margin 2^margin_log2 (clamped to 65 ... 126; wider margins leave
// more cases to MPFR, which must give the same bits: 2^(margin_log2 - 127) of
// them); *path, when given, says which path gave the result.
ext pow_three_halves(ext q, std::int32_t margin_log2, PowPath* path = nullptr);

}  // namespace oscillg::detail
