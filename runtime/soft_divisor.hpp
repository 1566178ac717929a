// SoftDivisor: a SoftExt divisor prepared for many divisions by it.
//
// a / SoftDivisor(b) gives the bits of a / b (SoftExt's operator/) for every
// a and b: the correctly rounded quotient, to nearest with ties to even, at
// 64 bits with the x87 exponent range, overflow to infinity and gradual
// underflow included. Preparing b costs one 128-by-64-bit division; each
// quotient then takes two 64-bit multiplications and no division. (That
// division is one instruction on x86-64, a call into the compiler's run-time
// library on other targets.)
//
// Method: the reciprocal of the divisor's significand and the division of a
// two-word number by it after Moeller and Granlund, "Improved division by
// invariant integers" (IEEE Trans. Computers 60(2), 2011), their 2-by-1
// division, here with one correction instead of two (see quotient_core): it
// yields the exact truncated quotient and remainder of the division that
// SoftExt::div_core makes, and the result is rounded by the same code. A
// normal divisor and a normal dividend take that path; every other operand
// goes to SoftExt's own division.
#pragma once

#include <cstdint>

#include "runtime/soft_ext.hpp"

namespace oscillg {

class SoftDivisor {
 public:
  using u128 = SoftExt::u128;

  constexpr explicit SoftDivisor(const SoftExt b) : value_(b) {
    const std::uint64_t m = b.significand();
    // Zeros, subnormals, infinities and NaN are left to SoftExt's division
    // (and so are unnormals, which SoftExt does not compute with).
    if (!SoftExt::normal(b.biased()) || m < SoftExt::TOP) return;
    integer_bit_ = SoftExt::TOP;
    d_ = m;
    // v = floor((2^128 - 1) / d) - 2^64, in [0, 2^64) as d >= 2^63. Since
    // 2^128 - 1 - 2^64 d = (2^64 - 1 - d) 2^64 + (2^64 - 1), that is the
    // quotient of ~d : ~0 by d, whose high word ~d is below d.
    std::uint64_t unused;
    v_ = SoftExt::divide(~m, ~0ull, m, unused);
  }

  constexpr SoftExt value() const { return value_; }

  friend OSCILLG_SOFT_INLINE constexpr SoftExt operator/(const SoftExt a, const SoftDivisor& b) {
    return b.quotient(a);
  }

  OSCILLG_SOFT_INLINE constexpr SoftExt quotient(const SoftExt a) const {
    const std::int32_t ea = a.biased();
    // One test for a prepared divisor and a dividend with its integer bit
    // set (an unnormal has it clear).
    if (!SoftExt::normal(ea) || (a.significand() & integer_bit_) == 0) [[unlikely]] {
      return quotient_slow(a);
    }
    return quotient_core((a.sign_exponent() ^ value_.sign_exponent()) & SoftExt::SIGN,
                         ea - value_.biased() + SoftExt::BIAS, a.significand());
  }

 private:
  // A divisor not prepared, or a dividend that is zero, subnormal, infinite,
  // NaN or an invalid operand.
  OSCILLG_SOFT_COLD constexpr SoftExt quotient_slow(const SoftExt a) const { return a / value_; }

  // The division of SoftExt::div_core: N = ma * 2^63 when ma >= d, else
  // ma * 2^64, as two words u1 : u0 with u1 = ma >> 1 or ma, below d, and
  // u0 = 2^63 or 0, so that u0 <= d; the quotient q = floor(N / d) lies in
  // [2^63, 2^64), with the remainder r = N - q d in [0, d).
  //
  // Why one correction gives q and r exactly. Write B = 2^64. The reciprocal
  // satisfies (B + v) d = B^2 - k with 1 <= k <= d (v + B is the floor of
  // (B^2 - 1) / d). Form the two-word sum Q1 : Q0 = (B + v) u1 + u0 = v u1 +
  // u1 : u0 exactly (it is below B^2, since u1 <= d - 1 and u0 <= d), and the
  // candidate q' = Q1 + 1 with its remainder r' = N - q' d. Multiplying out,
  //     B r' = k u1 + u0 (B - d) + Q0 d - B d.
  // With 0 <= Q0 < B and the bounds on k, u1 and u0 that gives
  //     B r' >= d (Q0 - B) > B (Q0 - B), and B r' >= -B d, so -d <= r',
  //          Q0 - B < r', and
  //     B r' <= d (d - 1) + d (B - d) + Q0 d - B d = d (Q0 - 1) < d Q0,
  //          so r' < Q0 and r' < d.
  // The remainder is computed modulo B, R = (u0 - q' d) mod B. If r' >= 0
  // then R = r' < Q0, and q', r' are the answer (0 <= r' < d). If r' < 0
  // then R = r' + B > Q0, and q' - 1, r' + d are the answer (0 <= r' + d < d).
  // So R > Q0 tells the two apart, and no second correction is needed (the
  // general 2-by-1 division needs one for u0 > d). The arithmetic modulo B
  // also holds where Q1 + 1 wraps to 0: the answer is then B - 1.
  //
  // Rounding: N / d = q + r / d, so the quotient rounds up exactly when
  // r > d - r, and it is inexact when r != 0. It is never halfway: 2 N =
  // (2 q + 1) d would need 2^64, which divides 2 N, to divide d < 2^64 times
  // an odd number. The word below q is therefore the one div_core forms, and
  // round_pack gives the same bits from the same exponent, quotient and word.
  OSCILLG_SOFT_INLINE constexpr SoftExt quotient_core(const std::uint32_t sign, std::int32_t e,
                                                      const std::uint64_t ma) const {
    const std::uint64_t d = d_;
    // Masks rather than branches, as in div_core: ma >= d is a coin toss.
    const std::uint64_t ge = 0 - static_cast<std::uint64_t>(ma >= d);
    const std::uint64_t u1 = ma >> (ge & 1);
    const std::uint64_t u0 = (ma << 63) & ge;
    e -= static_cast<std::int32_t>(~ge & 1);
    // Q1 : Q0 = v u1 + u1 : u0 in words (GCC keeps them in registers).
    const u128 P = static_cast<u128>(v_) * u1;
    const std::uint64_t q0 = static_cast<std::uint64_t>(P) + u0;
    const std::uint64_t carry = q0 < u0 ? 1 : 0;
    std::uint64_t q = static_cast<std::uint64_t>(P >> 64) + u1 + carry + 1;  // Q1 + 1
    std::uint64_t r = u0 - q * d;
    // The correction depends on the data (random operands take it about two
    // times in three): with a mask.
    const std::uint64_t negative = 0 - static_cast<std::uint64_t>(r > q0);
    q += negative;  // q - 1 where the candidate was one too large
    r += d & negative;
    const std::uint64_t below = r == 0 ? 0 : (r > d - r ? SoftExt::TOP | 1 : 1);
    return SoftExt::round_pack(sign, e, q, below);
  }

  SoftExt value_;
  std::uint64_t d_ = 0;    // the significand of a normal divisor (top bit set)
  std::uint64_t v_ = 0;    // floor((2^128 - 1) / d_) - 2^64
  std::uint64_t integer_bit_ = 0;  // TOP when the divisor is normal and d_, v_ hold it
};

}  // namespace oscillg
