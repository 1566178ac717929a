// exp, sin and pow of ext, correctly rounded.
//
// exp and sin: a fast evaluation in 128-bit fixed point (integer arithmetic
// only, the same on every platform and in both arithmetics) with an error
// bound proven below, then the rounding test of runtime/elementary_internal.hpp;
// where the bound does not settle the rounding, and outside the fast
// evaluation's domain, GNU MPFR. pow: GNU MPFR, except for the exponents
// 1.5, 0.5, 2 and 1, which have fast paths of their own (below; x^1.5 as
// runtime/power.hpp describes).
//
// MPFR computes at precision 64 with its exponent range narrowed to the x87
// one for the duration of the call: emin = -16444 and emax = 16384 (MPFR's
// exponents are those of a significand in [1/2, 1), so these are 2^-16445,
// the smallest x87 subnormal, and the overflow threshold 2^16384), and
// mpfr_subnormalize then rounds a result below 2^-16382 to the fewer bits an
// x87 subnormal has, from the ternary value of the first rounding, so that it
// is rounded once. Operand and result pass through the format's bits, which
// are exact both ways.
//
// Global state: the exponent range and the exception flags are saved on
// entry and restored on exit; the default precision and rounding mode are
// never touched (every variable is given its precision, every call its
// rounding mode). MPFR's caches of the calling thread are freed when that
// thread ends.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>

#include "runtime/elementary_internal.hpp"
#include "runtime/elementary_tables.hpp"
#include "runtime/ext_format.hpp"

#include "runtime/extended.hpp"
#include "runtime/power.hpp"

#define MPFR_USE_INTMAX_T 1
#include <cstdint>
#include <mpfr.h>

namespace oscillg {

ExtBits bits_of(const ext value) {
#if OSCILLG_ARITHMETIC_SOFTWARE
  return {value.sign_exponent(), value.significand()};
#else
  ExtBits b{};
  std::memcpy(&b.significand, &value, sizeof b.significand);
  std::memcpy(&b.sign_exponent, reinterpret_cast<const char*>(&value) + 8, sizeof b.sign_exponent);
  return b;
#endif
}

ext from_bits(const ExtBits bits) {
#if OSCILLG_ARITHMETIC_SOFTWARE
  return SoftExt::from_bits(bits.significand, bits.sign_exponent);
#else
  ext value = 0.0;
  std::memcpy(&value, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.sign_exponent, sizeof bits.sign_exponent);
  return value;
#endif
}

namespace {

constexpr mpfr_prec_t PRECISION = 64;
constexpr mpfr_exp_t EMIN = -16444;
constexpr mpfr_exp_t EMAX = 16384;
using ext_format::BIAS;
using ext_format::EXPMAX;
using ext_format::SIGN;
using ext_format::INTEGER_BIT;
constexpr ExtBits DEFAULT_NAN{ext_format::DEFAULT_NAN_SIGN_EXPONENT,
                              ext_format::DEFAULT_NAN_SIGNIFICAND};

// MPFR keeps caches per thread (constants such as pi and log 2 that sin and
// pow compute once); a thread that has used the functions frees its own when
// it ends, so that threads that come and go leak nothing.
struct ThreadCaches {
  ~ThreadCaches() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
};

// The x87 exponent range for the lifetime of the object; MPFR's range and
// flags as they were afterwards. Also makes sure this thread's caches are
// freed at its end.
class X87Range {
 public:
  X87Range() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()), flags_(mpfr_flags_save()) {
    thread_local const ThreadCaches caches;
    (void)caches;
    mpfr_set_emin(EMIN);
    mpfr_set_emax(EMAX);
  }
  ~X87Range() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
    mpfr_flags_restore(flags_, MPFR_FLAGS_ALL);
  }
  X87Range(const X87Range&) = delete;
  X87Range& operator=(const X87Range&) = delete;

 private:
  mpfr_exp_t emin_;
  mpfr_exp_t emax_;
  mpfr_flags_t flags_;
};

// MPFR variables of 64 bits are declared with MPFR_DECL_INIT, which gives
// their significand storage in the caller's frame: the functions allocate
// nothing (mpfr_init2 would take it from the heap on every call) and need no
// mpfr_clear.

}  // namespace

// Exact: every value of the format is a 64-bit integer times a power of two
// within the x87 range (a subnormal, exponent field 0, has the scale of the
// least normal binade).
void elementary::to_mpfr(mpfr_ptr to, const ext value) {
  const ExtBits b = bits_of(value);
  const bool negative = ext_format::negative(b.sign_exponent);
  const std::int32_t e = ext_format::biased_exponent(b.sign_exponent);
  if (e == EXPMAX) {
    if ((b.significand << 1) != 0) {
      mpfr_set_nan(to);
    } else {
      mpfr_set_inf(to, negative ? -1 : 1);
    }
    return;
  }
  if (b.significand == 0) {
    mpfr_set_zero(to, negative ? -1 : 1);
    return;
  }
  mpfr_set_uj_2exp(to, b.significand, (e == 0 ? 1 : e) - BIAS - 63, MPFR_RNDN);
  if (negative) mpfr_neg(to, to, MPFR_RNDN);
}

// Exact for a value already rounded to the format (64 bits, subnormalised).
ext elementary::from_mpfr(mpfr_srcptr from) {
  const std::uint16_t sign = mpfr_signbit(from) ? SIGN : 0;
  if (mpfr_nan_p(from)) return from_bits(DEFAULT_NAN);
  if (mpfr_inf_p(from)) return from_bits({static_cast<std::uint16_t>(sign | EXPMAX), INTEGER_BIT});
  if (mpfr_zero_p(from)) return from_bits({sign, 0});
  const mpfr_exp_t x = mpfr_get_exp(from);  // |from| in [2^(x-1), 2^x)
  MPFR_DECL_INIT(scaled, PRECISION);
  mpfr_abs(scaled, from, MPFR_RNDN);
  mpfr_set_exp(scaled, 64);  // |from| scaled into [2^63, 2^64): an integer
  std::uint64_t m = mpfr_get_uj(scaled, MPFR_RNDN);
  std::int32_t e = static_cast<std::int32_t>(x) - 1 + BIAS;
  if (e < 1) {  // subnormal: exact after mpfr_subnormalize
    m >>= 1 - e;
    e = 0;
  }
  return from_bits({static_cast<std::uint16_t>(sign | e), m});
}

namespace {

// Rounds the result of f once to the format.
template <class F>
ext evaluate(F f) {
  const X87Range range;
  MPFR_DECL_INIT(result, PRECISION);
  int ternary = f(result);
  ternary = mpfr_check_range(result, ternary, MPFR_RNDN);
  mpfr_subnormalize(result, ternary, MPFR_RNDN);
  return elementary::from_mpfr(result);
}

}  // namespace

ext elementary::exp_mpfr(const ext x) {
  return evaluate([&](mpfr_ptr r) {
    MPFR_DECL_INIT(a, PRECISION);
    to_mpfr(a, x);
    return mpfr_exp(r, a, MPFR_RNDN);
  });
}

ext elementary::sin_mpfr(const ext x) {
  return evaluate([&](mpfr_ptr r) {
    MPFR_DECL_INIT(a, PRECISION);
    to_mpfr(a, x);
    return mpfr_sin(r, a, MPFR_RNDN);
  });
}

namespace {

ext pow_mpfr(const ext x, const ext y) {
  return evaluate([&](mpfr_ptr r) {
    MPFR_DECL_INIT(a, PRECISION);
    MPFR_DECL_INIT(b, PRECISION);
    elementary::to_mpfr(a, x);
    elementary::to_mpfr(b, y);
    return mpfr_pow(r, a, b, MPFR_RNDN);
  });
}

using u128 = unsigned __int128;

// floor((hi 2^64 + lo) / d) for hi < d: one divq on x86-64.
std::uint64_t divide(const std::uint64_t hi, const std::uint64_t lo, const std::uint64_t d) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  std::uint64_t quotient;
  std::uint64_t remainder;
  __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(lo), "d"(hi), "rm"(d) : "cc");
  return quotient;
#else
  return static_cast<std::uint64_t>(((static_cast<u128>(hi) << 64) | lo) / d);
#endif
}

// The exponents with a fast path, as the format's bits.
constexpr ExtBits ONE_AND_A_HALF{0x3fff, 0xc000000000000000ull};
constexpr ExtBits ONE_HALF{0x3ffe, INTEGER_BIT};
constexpr ExtBits TWO{0x4000, INTEGER_BIT};
constexpr ExtBits ONE{0x3fff, INTEGER_BIT};

// The patterns the x87 takes as invalid operands (unnormals,
// pseudo-infinities and pseudo-NaNs) give the default NaN.
constexpr bool invalid_operand(const ExtBits b) {
  return ext_format::invalid_operand(b.sign_exponent, b.significand);
}

}  // namespace

bool detail::three_halves(const ext q, ThreeHalves& t) {
  const ExtBits b = bits_of(q);
  const std::int32_t e = b.sign_exponent;  // a negative q has the sign bit: e > EXPMAX - 1
  const std::uint64_t m = b.significand;
  if (e < 1 || e > EXPMAX - 1 || !ext_format::integer_bit(m)) return false;
  // q = (m / 2^63) 2^u; sqrt(q) = sqrt(R) 2^(half - 63), sqrt(R) in [2^63, 2^64).
  const std::int32_t u = e - BIAS;
  const bool odd = (u & 1) != 0;
  const u128 R = static_cast<u128>(m) << (odd ? 64 : 63);
  const std::int32_t half = u >> 1;  // floor(u / 2)
  // The correctly rounded root's significand is the integer nearest sqrt(R),
  // which is below 2^64 - 1/2; one step down makes it the floor r.
  std::uint64_t r = bits_of(sqrt(q)).significand;
  if (static_cast<u128>(r) * r > R) --r;
  // r is the floor exactly when R - r^2 <= 2r; at 2r the correction below
  // would need 65 bits, so that one remainder is refused too.
  const u128 rem = R - static_cast<u128>(r) * r;
  if (rem >= 2 * static_cast<u128>(r)) return false;
  // sqrt(R) = r + delta, delta = rem / (r + sqrt(R)) in [0, 1). Newton's
  // correction rem / (2r) is above delta by delta rem / (2r (2r + delta)) <
  // 1 / (2r) <= 2^-64, and its truncation d / 2^64 lies below it by less than
  // 2^-64: sqrt(R) 2^64 = r 2^64 + d + eps with |eps| < 1.
  const std::uint64_t d = divide(static_cast<std::uint64_t>(rem >> 1),
                                 static_cast<std::uint64_t>(rem) << 63, r);
  // P = m (r 2^64 + d), exact in three words; q^1.5 = m (r 2^64 + d + eps)
  // 2^(u + half - 190), so |P - q^1.5 2^-exponent| = m |eps| < 2^64.
  const u128 high = static_cast<u128>(m) * r;
  const u128 low = static_cast<u128>(m) * d;
  const u128 middle = static_cast<u128>(static_cast<std::uint64_t>(high)) + (low >> 64);
  t.word[0] = static_cast<std::uint64_t>(high >> 64) + static_cast<std::uint64_t>(middle >> 64);
  t.word[1] = static_cast<std::uint64_t>(middle);
  t.word[2] = static_cast<std::uint64_t>(low);
  t.exponent = u + half - 190;
  t.exact = rem == 0;
  return true;
}

ext detail::pow_three_halves(const ext q, const std::int32_t margin_log2, PowPath* const path) {
  ThreeHalves t{};
  if (three_halves(q, t)) {
    std::uint64_t top = t.word[0];
    std::uint64_t upper = t.word[1];
    std::uint64_t lower = t.word[2];
    // Normalised to [2^191, 2^192): the result is (top / 2^63) 2^E.
    std::int32_t E = t.exponent + 191;
    if ((top >> 63) == 0) {
      top = (top << 1) | (upper >> 63);
      upper = (upper << 1) | (lower >> 63);
      lower <<= 1;
      --E;
    }
    const u128 rest = (static_cast<u128>(upper) << 64) | lower;
    constexpr u128 HALF = static_cast<u128>(1) << 127;
    bool decided = true;
    bool up = false;
    if (t.exact) {
      up = rest > HALF || (rest == HALF && (top & 1) != 0);
    } else {
      const u128 margin = static_cast<u128>(1) << std::clamp(margin_log2, 65, 126);
      if (rest >= HALF + margin) {
        up = true;
      } else if (rest > HALF - margin) {
        decided = false;
      }
    }
    if (decided) {
      std::uint64_t significand = top + (up ? 1 : 0);
      if (significand == 0) {  // rounded up to 2^64
        significand = INTEGER_BIT;
        ++E;
      }
      const std::int32_t biased = E + BIAS;
      if (biased >= 1 && biased <= EXPMAX - 1) {  // normal; the rest is MPFR's
        if (path != nullptr) *path = PowPath::Fast;
        return from_bits({static_cast<std::uint16_t>(biased), significand});
      }
    }
  }
  if (path != nullptr) *path = PowPath::Mpfr;
  return pow_mpfr(q, from_bits(ONE_AND_A_HALF));
}

// The fast paths give the correctly rounded power as MPFR would: x^1.5 by
// pow_three_halves; x^0.5 of a positive x is its square root; x^2 of any x
// but a NaN is the product x x, rounded once by the arithmetic as MPFR
// rounds (infinities and gradual underflow included); x^1 is x.
ext pow(const ext x, const ext y) {
  const ExtBits exponent = bits_of(y);
  if (invalid_operand(bits_of(x)) || invalid_operand(exponent)) return from_bits(DEFAULT_NAN);
  if (exponent == ONE_AND_A_HALF) {
    return detail::pow_three_halves(x, detail::THREE_HALVES_MARGIN_LOG2);
  }
  if (exponent == ONE_HALF && x > ext(0.0)) return sqrt(x);
  if (exponent == TWO && x == x) return x * x;
  if (exponent == ONE && x == x) return x;
  return pow_mpfr(x, y);
}

// The fast evaluations.
//
// Fixed point: an unsigned 128-bit integer V stands for V * 2^-128 (Q0.128,
// for arguments below 1) or V * 2^-127 (Q1.127, for values below 2). Every
// product is mulhi (runtime/elementary_internal.hpp), the floor of the
// product divided by 2^128: of a Q0.128 and a Q1.127 operand it gives their
// product in Q1.127, too small by less than 2^-127. Coefficients and table
// entries are the integers nearest their real values: within 2^-128 in
// Q1.127.
namespace elementary {
namespace {

using u64 = std::uint64_t;
constexpr u128 ONE = static_cast<u128>(1) << 127;  // 1 in Q1.127
constexpr u64 HALF = 1ull << 63;                   // a midpoint, in the low word of y

std::atomic<u64> extra_margin{0};
std::atomic<u64> slow_paths{0};

constexpr u128 u128_of(const u64 hi, const u64 lo) { return (static_cast<u128>(hi) << 64) | lo; }

constexpr int clz128(const u128 v) {
  const u64 hi = static_cast<u64>(v >> 64);
  return hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<u64>(v));
}

// 1/d in Q1.127, to nearest (no ties: 2^127/d is a half-integer for no d used).
constexpr u128 reciprocal(const u128 d) { return ONE / d + (2 * (ONE % d) >= d ? 1 : 0); }
constexpr u128 factorial(const int n) {
  u128 f = 1;
  for (int i = 2; i <= n; ++i) f *= static_cast<u128>(i);
  return f;
}

// exp.
//
// x = k ln2/256 + r with k = 256 q + i (0 <= i < 256) and 0 <= r < ln2/256,
// so that e^x = 2^q * 2^(i/256) * e^r. The argument is taken as
// X = x 2^134 modulo 2^128, exact for |x| >= 2^-71 (it is m 2^(E + 134) for
// x = m 2^E) and truncated, by less than 1 (2^-134 in x), below. With L the
// integer nearest ln2/256 2^134 = ln2 2^126 (below 2^125.5), R = X - k L
// modulo 2^128 is exact integer arithmetic, and it is r 2^134 itself once k
// is right, since then 0 <= R < L. k is first estimated from the top bits of
// x within one of floor(256 x/ln2); an estimate one too small leaves R in
// [L, 2L), one too large leaves R in [2^128 - L, 2^128): both are told apart
// (2L < 2^127) and corrected by one step.
//
// Error, as a relative error of the result (bounds rounded up):
// - the reduction: R 2^-134 differs from x - k ln2/256 by at most
//   |k|/2 * 2^-134 (L's rounding) + 2^-134 (X's truncation); |k| < 2^22 in
//   the domain |x| <= 11355, so by 2^-113; the polynomial's argument
//   r = R/2^6 in Q0.128 loses less than 2^-128 more. The relative error of
//   e^r from an error d in r is e^|d| - 1: 2^-112.99.
// - the polynomial p(r) = sum of r^n/n!, n = 0 ... 8, by Horner's rule in
//   Q1.127: each step adds at most 2^-128 (the coefficient) + 2^-127 (mulhi),
//   and the earlier steps' errors are multiplied by r < 2^-8.5, so at most
//   2^-126 in all (p ~ 1). The Taylor remainder e^r - p(r) lies in
//   [0, r^9/9! e^r]: relatively at most (ln2/256)^9/9! = 2^-95.228.
// - 2^(i/256) in Q1.127: 2^-128; their product by mulhi, in units of 2^-126
//   of a value of at least 1: 2^-126.
// Together: 2^-95.2280 relative, at most 2^32.772 = 7.3341e9 units of y
// (EXP_BOUND).

constexpr std::int32_t EXP_DEGREE = 8;
constexpr auto EXP_COEFFICIENTS = [] {
  std::array<u128, EXP_DEGREE + 1> c{};
  for (int n = 0; n <= EXP_DEGREE; ++n) c[n] = reciprocal(factorial(n));
  return c;
}();
constexpr u128 LN2_256 = u128_of(elementary_tables::LN2_256[0], elementary_tables::LN2_256[1]);
constexpr u64 XMAX = 11355ull << 50;  // 11355 as the significand of an exponent of 13

// sin.
//
// |x| = k pi/2 + r with k the integer nearest 2|x|/pi, estimated within one
// of it, so that |r| <= pi/4 + 2^-56 < 0.7854; sin|x| is +-sin r (k even) or
// +-cos r (k odd). For |x| < 1/2, k = 0 and r = |x| exactly. Otherwise |x|
// < 64 is a multiple of 2^-64 below 2^6: X = |x| 2^64 is an integer below
// 2^70, and D = X 2^127 - k P modulo 2^192, with P the integer nearest
// pi/2 2^191, is exact integer arithmetic; |D| < 2^191 and D = r 2^191 up
// to k/2 (P's rounding), k <= 41: |r| is known within 20.5 * 2^-191 =
// 2^-186.64. |D| is then normalised to R in [2^127, 2^128) with
// r = +-R 2^(qr - 127), truncating at most 2^-127 relatively.
//
// Near the multiples of pi (k even) the reduced argument is small and its
// relative error large: the fast path requires |r| >= 2^-72 there, so that
// the relative error of r is at most 2^-186.64/2^-72 + 2^-127 = 2^-114.64;
// it changes sin r by at most that much relatively (r cot r <= 1). Near the
// odd multiples of pi/2 the absolute error 2^-186.64 + 2^-127 |r| of r
// changes cos r by at most that times tan|r| <= 1, relatively: 2^-127.3.
//
// With u = r^2 <= 0.61686 (computed in Q0.128 as U, within 2^-127):
// sin r = r S(u), S(u) = sum (-u)^n/(2n+1)!, n = 0 ... 11, and
// cos r = C(u), C(u) = sum (-u)^n/(2n)!, n = 0 ... 12, by Horner's rule in
// Q1.127, p_n = c_n - u p_(n+1): every p_n lies in (0, 1] (u p_(n+1) <
// c_n), so the arithmetic is unsigned. Each step adds at most 2^-128 + 2^-127
// and multiplies the earlier error by u, so at most 1.5 * 2^-127/(1 - u);
// U's error adds at most |S'| or |C'| (1/6, 1/2) times 2^-127. Relative to
// S >= 0.9003 and C >= 0.7071: 2^-124.82 and 2^-124.36. The remainders of
// the alternating series are at most the first term left out:
// u^12/25!/S = 2^-91.894 and u^13/26!/C = 2^-96.943. The product R S by
// mulhi, at least 2^125.8: 2^-125.85.
// Together: from S 2^-91.8941 relative, at most 7.3958e10 units of y
// (SIN_BOUND); from C 2^-96.9430, at most 2.2341e9 units (COS_BOUND).

constexpr std::int32_t SIN_TERMS = 12;
constexpr std::int32_t COS_TERMS = 13;
constexpr auto SIN_COEFFICIENTS = [] {
  std::array<u128, SIN_TERMS> c{};
  for (int n = 0; n < SIN_TERMS; ++n) c[n] = reciprocal(factorial(2 * n + 1));
  return c;
}();
constexpr auto COS_COEFFICIENTS = [] {
  std::array<u128, COS_TERMS> c{};
  for (int n = 0; n < COS_TERMS; ++n) c[n] = reciprocal(factorial(2 * n));
  return c;
}();
constexpr std::int32_t TINY_REDUCED = -72;  // the least exponent of r the sine branch takes

}  // namespace

bool exp_approximation(const ExtBits x, Approximation& a) {
  const std::int32_t e = ext_format::biased_exponent(x.sign_exponent);
  const bool negative = ext_format::negative(x.sign_exponent);
  const u64 m = x.significand;
  // Zero, subnormals, |x| >= 2^14, infinities, NaN and the encodings without
  // the integer bit are not taken; nor |x| > 11355.
  if (e == 0 || e > BIAS + 13 || !ext_format::integer_bit(m)) return false;
  if (e == BIAS + 13 && m > XMAX) return false;
  const std::int32_t E = e - BIAS - 63;  // |x| = m 2^E, E <= -50
  const std::int32_t up = E + 134;
  u128 X = up >= 0 ? static_cast<u128>(m) << up : (-up < 64 ? m >> -up : 0);
  // m INV_LN2_256 is |x| 2^-E 256/ln2 2^55 within 2^-64 relatively, and
  // 256 |x|/ln2 < 2^22: k0 is within one of floor(256 |x|/ln2), k within one
  // of floor(256 x/ln2).
  const std::int32_t down = 55 - E;  // at least 105
  const auto k0 = static_cast<std::int64_t>(
      down < 128 ? (static_cast<u128>(m) * elementary_tables::INV_LN2_256) >> down : 0);
  std::int64_t k = negative ? -k0 - 1 : k0;
  if (negative) X = 0 - X;
  u128 R = X - static_cast<u128>(static_cast<__int128>(k)) * LN2_256;
  if (R >= ONE) {
    --k;
    R += LN2_256;
  } else if (R >= LN2_256) {
    ++k;
    R -= LN2_256;
  }
  if (R >= LN2_256) return false;  // not reached: the estimate of k is within one
  const u128 r = R >> 6;  // Q0.128
  u128 p = EXP_COEFFICIENTS[EXP_DEGREE];
  for (int n = EXP_DEGREE - 1; n >= 0; --n) p = EXP_COEFFICIENTS[n] + mulhi(r, p);
  const auto i = static_cast<std::size_t>(k & 255);
  const auto q = static_cast<std::int32_t>(k >> 8);  // floor(k/256)
  const u128 z =
      mulhi(u128_of(elementary_tables::EXP2_256[i][0], elementary_tables::EXP2_256[i][1]), p);
  // z = 2^(i/256) p 2^126, in [2^126, 2^127 (1 + 2^-100)).
  if ((z >> 127) != 0) {
    a = {z, q + 1, false, EXP_BOUND};
  } else {
    a = {z << 1, q, false, EXP_BOUND};
  }
  return true;
}

bool sin_approximation(const ExtBits x, Approximation& a) {
  const std::int32_t e = ext_format::biased_exponent(x.sign_exponent);
  const bool negative = ext_format::negative(x.sign_exponent);
  const u64 m = x.significand;
  // Zero, subnormals, |x| >= 64, infinities, NaN and the encodings without
  // the integer bit are not taken.
  if (e == 0 || e > BIAS + 5 || !ext_format::integer_bit(m)) return false;
  const std::int32_t E = e - BIAS - 63;  // |x| = m 2^E
  u128 R;
  std::int32_t qr;  // |r| = R 2^(qr - 127)
  u64 k = 0;
  bool r_negative = false;
  if (e < BIAS - 1) {  // |x| < 1/2
    R = static_cast<u128>(m) << 64;
    qr = E + 63;
  } else {
    const u128 X = static_cast<u128>(m) << (E + 64);  // E + 64 in [0, 6]
    // The integer nearest 2^-E |x| 2/pi 2^62 / 2^(62 - E), 62 - E in [120, 126].
    k = static_cast<u64>((static_cast<u128>(m) * elementary_tables::TWO_OVER_PI +
                          (static_cast<u128>(1) << (61 - E))) >>
                         (62 - E));
    // D = X 2^127 - k P modulo 2^192, as the word d2 and the 128 bits d10 below it.
    const u128 kp0 = static_cast<u128>(k) * elementary_tables::PI_OVER_2[2];
    const u128 kp1 = static_cast<u128>(k) * elementary_tables::PI_OVER_2[1] + (kp0 >> 64);
    const u64 kp2 = k * elementary_tables::PI_OVER_2[0] + static_cast<u64>(kp1 >> 64);
    const u128 kp10 = u128_of(static_cast<u64>(kp1), static_cast<u64>(kp0));
    const u128 x10 = static_cast<u128>(static_cast<u64>(X) << 63) << 64;
    const auto x2 = static_cast<u64>(X >> 1);
    u128 d10 = x10 - kp10;
    u64 d2 = x2 - kp2 - (x10 < kp10 ? 1 : 0);
    if ((d2 >> 63) != 0) {  // r < 0: |D| = -D
      r_negative = true;
      d10 = 0 - d10;
      d2 = ~d2 + (d10 == 0 ? 1 : 0);
    }
    if (d2 != 0) {
      const int lz = std::countl_zero(d2);  // at least 1: |D| < 2^191
      R = lz == 0 ? u128_of(d2, static_cast<u64>(d10 >> 64))
                  : (u128_of(d2, static_cast<u64>(d10 >> 64)) << lz) |
                        (static_cast<u64>(d10) >> (64 - lz));
      qr = -lz;
    } else {
      if (d10 == 0) return false;  // not reached: k P is no multiple of 2^127
      const int lz = clz128(d10);
      R = d10 << lz;
      qr = -64 - lz;
      if ((k & 1) == 0 && qr < TINY_REDUCED) return false;
    }
  }
  // u = r^2 = mulhi(R, R) 2^(2 qr + 2), qr <= -1.
  const std::int32_t u_down = -2 * qr - 2;
  const u128 U = u_down < 128 ? mulhi(R, R) >> u_down : 0;
  const bool result_negative = (negative != ((k & 2) != 0)) != ((k & 1) == 0 && r_negative);
  if ((k & 1) == 0) {
    u128 p = SIN_COEFFICIENTS[SIN_TERMS - 1];
    for (int n = SIN_TERMS - 2; n >= 0; --n) p = SIN_COEFFICIENTS[n] - mulhi(U, p);
    const u128 z = mulhi(R, p);  // R S/2, in [2^125.8, 2^127)
    const int lz = clz128(z);
    a = {z << lz, qr + 1 - lz, result_negative, SIN_BOUND};
  } else {
    u128 p = COS_COEFFICIENTS[COS_TERMS - 1];
    for (int n = COS_TERMS - 2; n >= 0; --n) p = COS_COEFFICIENTS[n] - mulhi(U, p);
    // p = C in Q1.127, in [2^126.5, 2^127].
    const int lz = clz128(p);
    a = {p << lz, -lz, result_negative, COS_BOUND};
  }
  return true;
}

bool round_approximation(const Approximation& a, ExtBits& out) {
  const auto low = static_cast<u64>(a.y);
  const u64 distance = low >= HALF ? low - HALF : HALF - low;
  const u64 margin = extra_margin.load(std::memory_order_relaxed);
  if (distance <= a.bound || distance - a.bound <= margin) return false;
  u64 significand = static_cast<u64>(a.y >> 64) + (low > HALF ? 1 : 0);
  std::int32_t biased = a.exponent + BIAS;
  if (significand == 0) {  // carried out of 2^64 - 1
    significand = HALF;
    ++biased;
  }
  if (biased <= 0 || biased >= EXPMAX) return false;
  out = {static_cast<std::uint16_t>((a.negative ? SIGN : 0) | biased), significand};
  return true;
}

void set_extra_margin(const std::uint64_t units) {
  extra_margin.store(units, std::memory_order_relaxed);
}
std::uint64_t slow_path_count() { return slow_paths.load(std::memory_order_relaxed); }

}  // namespace elementary

ext exp(const ext x) {
  if (invalid_operand(bits_of(x))) return from_bits(DEFAULT_NAN);
  elementary::Approximation a;
  ExtBits bits;
  if (elementary::exp_approximation(bits_of(x), a) && elementary::round_approximation(a, bits)) {
    return from_bits(bits);
  }
  elementary::slow_paths.fetch_add(1, std::memory_order_relaxed);
  return elementary::exp_mpfr(x);
}

ext sin(const ext x) {
  if (invalid_operand(bits_of(x))) return from_bits(DEFAULT_NAN);
  elementary::Approximation a;
  ExtBits bits;
  if (elementary::sin_approximation(bits_of(x), a) && elementary::round_approximation(a, bits)) {
    return from_bits(bits);
  }
  elementary::slow_paths.fetch_add(1, std::memory_order_relaxed);
  return elementary::sin_mpfr(x);
}

}  // namespace oscillg
