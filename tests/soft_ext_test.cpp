// SoftExt against the x87: every operation and conversion gives the x87's
// bits on at least 10^7 operands each, drawn by generators aimed at the hard
// cases (ties and near ties of the 64-bit rounding, exponent differences
// around 64 and 65, cancellation, products of an int32 and a double and
// quotients by a double, results near a rounding boundary of double after the
// extended rounding, subnormals, overflow, zeros, infinities and NaN).
//
// The reference is the x87 itself where there is one (runtime/x87.hpp).
// Elsewhere it is GNU MPFR at precision 64 with the x87 exponent range and
// mpfr_subnormalize, which is also cross-checked against the x87 here on a
// smaller sample, so that the reference used on other platforms is itself
// tested. A NaN result is compared for NaN-ness only: NaN payloads and the
// sign of a NaN are not reproduced (they differ between platforms anyway).
//
// The prepared divisor SoftDivisor (runtime/soft_divisor.hpp) must give the
// bits of SoftExt's own division: on the division's pairs, and for divisors
// at the ends of what JBESS divides by and of the format, each with many
// dividends, against SoftExt and against the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/ext_format.hpp"
#include "runtime/soft_divisor.hpp"
#include "runtime/soft_ext.hpp"
#include "runtime/x87.hpp"
#include "tests/ext_bits_text.hpp"

#define MPFR_USE_INTMAX_T 1
#include <mpfr.h>

namespace oscillg {
namespace {

using u128 = unsigned __int128;
constexpr std::uint64_t TOP = ext_format::INTEGER_BIT;
using ext_format::BIAS;
using ext_format::EXPMAX;
constexpr std::int64_t PAIRS = 10'000'000;        // per operation against the reference
constexpr std::int64_t MPFR_CROSS = 200'000;      // MPFR against the x87, where there is one

ExtBits bits(const SoftExt a) { return {a.sign_exponent(), a.significand()}; }
SoftExt soft(const ExtBits b) { return SoftExt::from_bits(b.significand, b.sign_exponent); }
bool is_nan(const ExtBits b) { return ext_format::is_nan(b.sign_exponent, b.significand); }
bool same(const ExtBits a, const ExtBits b) { return a == b || (is_nan(a) && is_nan(b)); }

// ---------------------------------------------------------------------------
// The MPFR reference.

class Mpfr {
 public:
  Mpfr() {
    mpfr_inits2(64, a_, b_, r_, static_cast<mpfr_ptr>(nullptr));
    mpfr_init2(scaled_, 64);
  }
  ~Mpfr() { mpfr_clears(a_, b_, r_, scaled_, static_cast<mpfr_ptr>(nullptr)); }

  using Op2 = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
  ExtBits binary(Op2 op, const ExtBits a, const ExtBits b) {
    const Range range;
    set(a_, a);
    set(b_, b);
    return round(op(r_, a_, b_, MPFR_RNDN));
  }
  ExtBits sqrt(const ExtBits a) {
    const Range range;
    set(a_, a);
    return round(mpfr_sqrt(r_, a_, MPFR_RNDN));
  }
  ExtBits from_double(const double d) {
    const Range range;
    mpfr_set_d(r_, d, MPFR_RNDN);
    return round(0);
  }
  ExtBits from_int32(const std::int32_t i) {
    const Range range;
    mpfr_set_si(r_, i, MPFR_RNDN);
    return round(0);
  }
  // Narrowing to binary64 and binary32 with their own ranges.
  double to_double(const ExtBits a) { return narrow<double>(a, -1073, 1024, 53); }
  float to_float(const ExtBits a) { return narrow<float>(a, -148, 128, 24); }
  std::int32_t to_int32(const ExtBits a) {
    const Range range;
    set(a_, a);
    return static_cast<std::int32_t>(mpfr_get_si(a_, MPFR_RNDZ));
  }
  unsigned compare(const ExtBits a, const ExtBits b) {
    const Range range;
    set(a_, a);
    set(b_, b);
    return (mpfr_equal_p(a_, b_) ? 1u : 0u) | (!mpfr_equal_p(a_, b_) ? 2u : 0u) |
           (mpfr_less_p(a_, b_) ? 4u : 0u) | (mpfr_greater_p(a_, b_) ? 8u : 0u) |
           (mpfr_lessequal_p(a_, b_) ? 16u : 0u) | (mpfr_greaterequal_p(a_, b_) ? 32u : 0u);
  }

 private:
  struct Range {
    mpfr_exp_t emin = mpfr_get_emin();
    mpfr_exp_t emax = mpfr_get_emax();
    Range() {
      mpfr_set_emin(-16444);
      mpfr_set_emax(16384);
    }
    ~Range() {
      mpfr_set_emin(emin);
      mpfr_set_emax(emax);
    }
  };

  static void set(mpfr_ptr to, const ExtBits b) {
    const bool negative = (b.sign_exponent >> 15) != 0;
    const std::int32_t e = ext_format::biased_exponent(b.sign_exponent);
    if (e == EXPMAX) {
      if ((b.significand << 1) != 0) mpfr_set_nan(to);
      else mpfr_set_inf(to, negative ? -1 : 1);
    } else if (b.significand == 0) {
      mpfr_set_zero(to, negative ? -1 : 1);
    } else {
      mpfr_set_uj_2exp(to, b.significand, (e == 0 ? 1 : e) - BIAS - 63, MPFR_RNDN);
      if (negative) mpfr_neg(to, to, MPFR_RNDN);
    }
  }

  ExtBits round(int ternary) {
    ternary = mpfr_check_range(r_, ternary, MPFR_RNDN);
    mpfr_subnormalize(r_, ternary, MPFR_RNDN);
    const std::uint16_t sign = mpfr_signbit(r_) ? 0x8000 : 0;
    if (mpfr_nan_p(r_)) return {0xffff, TOP | (TOP >> 1)};
    if (mpfr_inf_p(r_)) return {static_cast<std::uint16_t>(sign | EXPMAX), TOP};
    if (mpfr_zero_p(r_)) return {sign, 0};
    const mpfr_exp_t x = mpfr_get_exp(r_);
    mpfr_abs(scaled_, r_, MPFR_RNDN);
    mpfr_set_exp(scaled_, 64);
    std::uint64_t m = mpfr_get_uj(scaled_, MPFR_RNDN);
    std::int32_t e = static_cast<std::int32_t>(x) - 1 + BIAS;
    if (e < 1) {
      m >>= 1 - e;
      e = 0;
    }
    return {static_cast<std::uint16_t>(sign | e), m};
  }

  template <class T>
  T narrow(const ExtBits a, const mpfr_exp_t emin, const mpfr_exp_t emax, const mpfr_prec_t p) {
    const Range range;
    set(a_, a);
    mpfr_t t;
    mpfr_init2(t, p);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    int ternary = mpfr_set(t, a_, MPFR_RNDN);
    ternary = mpfr_check_range(t, ternary, MPFR_RNDN);
    mpfr_subnormalize(t, ternary, MPFR_RNDN);
    const double d = mpfr_get_d(t, MPFR_RNDN);  // exact: t holds a value of T
    mpfr_clear(t);
    return static_cast<T>(d);
  }

  mpfr_t a_, b_, r_, scaled_;
};

// ---------------------------------------------------------------------------
// Operand generators.

class Gen {
 public:
  explicit Gen(const std::uint64_t seed) : rng_(seed) {}

  std::uint64_t u64() { return rng_(); }
  std::uint32_t below(const std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
  std::uint16_t sign() { return (rng_() & 1) ? 0x8000 : 0; }

  // A significand with its top bit set, in one of several shapes.
  std::uint64_t significand() {
    const std::uint64_t r = rng_();
    switch (below(8)) {
      case 0: return TOP | (r >> below(64) >> 1);          // few low bits
      case 1: return ~(r >> below(64) >> 1) | TOP;         // a run of ones at the bottom
      case 2: return TOP | ((r << below(64)) & ~TOP);      // trailing zeros
      case 3: return TOP | (r & 0x7ff) | ((rng_() & 1) ? 0x7ffull << 52 : 0);  // sparse
      case 4: return TOP | ((r & ((1ull << 52) - 1)) << 11);  // a double's
      case 5: return TOP | (((r & 0xffffff) << 39) ^ (r >> 60));  // a float's, perturbed
      default: return TOP | r;
    }
  }

  // A finite normal value with biased exponent e (clamped to the normal range).
  ExtBits normal(std::int32_t e) {
    if (e < 1) e = 1;
    if (e > 0x7ffe) e = 0x7ffe;
    return {static_cast<std::uint16_t>(sign() | e), significand()};
  }
  // A finite value with biased exponent e, which may fall below 1 (a subnormal
  // then) or above the normal range (infinity then).
  ExtBits finite_or_edge(const std::int32_t e) {
    if (e >= EXPMAX) return {static_cast<std::uint16_t>(sign() | EXPMAX), TOP};
    if (e >= 1) return normal(e);
    const std::int32_t shift = 1 - e;
    const std::uint64_t m = shift >= 64 ? 1 : significand() >> shift;
    return {static_cast<std::uint16_t>(sign()), m == 0 ? 1 : m};
  }
  ExtBits special() {
    switch (below(10)) {
      case 0: return {sign(), 0};                                    // zeros
      case 1: return {static_cast<std::uint16_t>(sign() | EXPMAX), TOP};  // infinities
      case 2: return {static_cast<std::uint16_t>(sign() | EXPMAX), TOP | (TOP >> 1) | (u64() >> 3)};
      case 3: return {static_cast<std::uint16_t>(sign() | EXPMAX), TOP | ((u64() >> 2) | 1)};
      case 4: return {sign(), u64() >> (1 + below(63))};              // subnormal
      case 5: return {static_cast<std::uint16_t>(sign() | 1), TOP};   // smallest normal
      case 6: return {static_cast<std::uint16_t>(sign() | 0x7ffe), ~0ull};  // largest
      case 7: return {sign(), ~TOP};                                  // largest subnormal
      case 8: return {sign(), 1};                                     // smallest subnormal
      default: return normal(static_cast<std::int32_t>(1 + below(0x7ffe)));
    }
  }
  // An exponent for a "typical" value, or one near the ends of the range.
  std::int32_t exponent() {
    switch (below(8)) {
      case 0: return static_cast<std::int32_t>(1 + below(0x7ffe));
      case 1: return static_cast<std::int32_t>(1 + below(80));
      case 2: return static_cast<std::int32_t>(0x7ffe - below(80));
      default: return BIAS - 40 + static_cast<std::int32_t>(below(80));
    }
  }
  double any_double() {
    switch (below(6)) {
      case 0: return std::bit_cast<double>(u64());
      case 1: return std::bit_cast<double>(u64() >> 12 | (static_cast<std::uint64_t>(sign()) << 48));
      default: {
        const std::uint64_t e = 1023 - 30 + below(60);
        return std::bit_cast<double>((static_cast<std::uint64_t>(sign()) << 48) | (e << 52) |
                                     (significand() << 1 >> 12));
      }
    }
  }
  std::int32_t any_int32() {
    switch (below(4)) {
      case 0: return static_cast<std::int32_t>(static_cast<std::uint32_t>(u64()));
      case 1: return static_cast<std::int32_t>(below(600)) - 300;
      case 2: return below(2) ? INT32_MAX - static_cast<std::int32_t>(below(4))
                              : INT32_MIN + static_cast<std::int32_t>(below(4));
      default: return static_cast<std::int32_t>(static_cast<std::uint32_t>(u64()) >> below(32));
    }
  }

 private:
  std::mt19937_64 rng_;
};

ExtBits widen(const double d) { return bits(SoftExt(d)); }
ExtBits widen(const std::int32_t i) { return bits(SoftExt(i)); }

// Pairs for addition and subtraction.
void add_pair(Gen& g, ExtBits& a, ExtBits& b) {
  const std::uint32_t kind = g.below(16);
  if (kind == 0) {
    a = g.special();
    b = g.below(2) ? g.special() : g.normal(g.exponent());
    if (g.below(2)) std::swap(a, b);
    return;
  }
  if (kind <= 2) {  // doubles, as the program adds them
    a = widen(g.any_double());
    b = widen(g.any_double());
    return;
  }
  const std::int32_t ea = kind == 3 ? static_cast<std::int32_t>(g.below(140)) : g.exponent();
  a = g.finite_or_edge(ea);
  std::int32_t d;
  switch (g.below(4)) {
    case 0: d = static_cast<std::int32_t>(g.below(4)); break;            // cancellation
    case 1: d = 62 + static_cast<std::int32_t>(g.below(6)); break;       // 62 ... 67
    case 2: d = static_cast<std::int32_t>(g.below(140)); break;
    default: d = 63 + static_cast<std::int32_t>(g.below(3)); break;      // 63, 64, 65
  }
  const std::int32_t eb = (a.sign_exponent & EXPMAX) - d;
  b = g.finite_or_edge(eb);
  if (d <= 1 && g.below(2)) {  // nearly equal magnitudes
    b.sign_exponent = static_cast<std::uint16_t>((a.sign_exponent & EXPMAX) | g.sign());
    b.significand = a.significand ^ (g.u64() >> (1 + g.below(63)));
    if ((b.sign_exponent & EXPMAX) != 0) b.significand |= TOP;
  }
  if (d >= 62 && d <= 66 && g.below(2)) {  // b near half a unit of a, or a quarter
    const std::uint64_t nudge = g.u64() >> (40 + g.below(24));
    b.significand = (g.below(2) ? TOP + nudge : ~0ull - nudge) | TOP;
  }
  if (g.below(2)) std::swap(a, b);
}

// Pairs for multiplication.
void mul_pair(Gen& g, ExtBits& a, ExtBits& b) {
  const std::uint32_t kind = g.below(12);
  if (kind == 0) {
    a = g.special();
    b = g.below(2) ? g.special() : g.normal(g.exponent());
  } else if (kind <= 3) {  // k * c: an int32 times a double
    a = widen(g.any_int32());
    b = widen(g.any_double());
  } else if (kind == 4) {  // products whose exact value has 64 to 66 bits: ties
    const int k = 2 + static_cast<int>(g.below(62));  // 2 ... 63, so that l is 1 ... 64
    const int l = 66 - k - static_cast<int>(g.below(3));
    const std::uint64_t x = (g.u64() >> (64 - k)) | 1 | (1ull << (k - 1));
    const std::uint64_t y = (g.u64() >> (64 - l)) | 1 | (1ull << (l - 1));
    const std::int32_t ea = g.exponent();
    // a result near 1 times a's scale, or at the foot of the range (subnormal)
    const std::int32_t eb = g.below(3) ? BIAS - 20 + static_cast<std::int32_t>(g.below(40))
                                       : BIAS - ea - static_cast<std::int32_t>(g.below(70));
    a = {static_cast<std::uint16_t>(g.sign() | ea), x << (64 - k)};
    b = {static_cast<std::uint16_t>(g.sign() | std::max(eb, 1)), y << (64 - l)};
  } else if (kind == 5) {  // products within a few units of a midpoint
    a = g.normal(g.exponent());
    for (int tries = 0; tries < 8; ++tries) {
      const u128 target = (static_cast<u128>(TOP | g.u64()) << 64) | TOP;
      const u128 q = target / a.significand + (g.u64() % 5) - 2;
      if (q >= TOP && q <= ~0ull) {
        b = {static_cast<std::uint16_t>(g.sign() | (BIAS - 20 + g.below(40))),
             static_cast<std::uint64_t>(q)};
        return;
      }
    }
    b = g.normal(BIAS);
  } else {  // exponent sums near the underflow and overflow thresholds too
    const std::int32_t ea = g.exponent();
    a = g.finite_or_edge(ea);
    std::int32_t eb;
    switch (g.below(3)) {
      case 0: eb = BIAS - ea + static_cast<std::int32_t>(g.below(140)) - 70; break;
      case 1: eb = BIAS + 0x7ffe - ea + static_cast<std::int32_t>(g.below(6)) - 3; break;
      default: eb = BIAS - 30 + static_cast<std::int32_t>(g.below(60)); break;
    }
    b = g.finite_or_edge(eb);
  }
  if (g.below(2)) std::swap(a, b);
}

// Pairs for division.
void div_pair(Gen& g, ExtBits& a, ExtBits& b) {
  const std::uint32_t kind = g.below(12);
  if (kind == 0) {
    a = g.special();
    b = g.below(2) ? g.special() : g.normal(g.exponent());
    if (g.below(2)) std::swap(a, b);
  } else if (kind <= 3) {  // quotients by a double, of doubles and of k * c
    b = widen(g.any_double());
    a = g.below(2) ? widen(g.any_double()) : bits(SoftExt(g.any_int32()) * SoftExt(g.any_double()));
  } else if (kind <= 5) {  // quotients within a few units of a midpoint
    b = g.normal(g.exponent());
    const std::uint64_t mb = b.significand;
    const u128 qmax = mb == TOP ? ~0ull : static_cast<std::uint64_t>((static_cast<u128>(1) << 127) / mb);
    const std::uint64_t q = TOP + static_cast<std::uint64_t>(g.u64() % (qmax - TOP + 1));
    const u128 n = static_cast<u128>(mb) * q + (mb >> 1);
    const std::uint64_t ma = static_cast<std::uint64_t>(n >> 63) + (g.u64() % 5) - 2;
    a = {static_cast<std::uint16_t>(g.sign() | (BIAS - 20 + g.below(40))), ma | TOP};
  } else {
    const std::int32_t ea = g.exponent();
    a = g.finite_or_edge(ea);
    std::int32_t eb;
    switch (g.below(3)) {
      case 0: eb = ea + static_cast<std::int32_t>(g.below(140)) - 70; break;   // result near 1
      case 1: eb = ea - 1 + BIAS - static_cast<std::int32_t>(g.below(80)) + 10; break;  // underflow
      default: eb = ea - 0x7ffe + BIAS + static_cast<std::int32_t>(g.below(6)) - 3; break;  // overflow
    }
    b = g.finite_or_edge(eb);
  }
}

// Operands for the square root.
ExtBits sqrt_operand(Gen& g) {
  switch (g.below(8)) {
    case 0: return g.special();
    case 1: {  // roots within a few units of a midpoint: r^2 + r is (r + 1/2)^2 - 1/4
      const std::uint64_t r = TOP | g.u64();
      const u128 R = static_cast<u128>(r) * r + r;
      const bool odd = g.below(2) != 0;
      const std::uint64_t m = static_cast<std::uint64_t>(R >> (odd ? 64 : 63)) + (g.u64() % 5) - 2;
      const std::int32_t e = BIAS - 40 + 2 * static_cast<std::int32_t>(g.below(40)) + (odd ? 1 : 0);
      return {static_cast<std::uint16_t>(e), m | TOP};
    }
    case 2: {  // exact squares
      const std::uint64_t r = (g.u64() >> 32) | (1ull << 31);
      return {static_cast<std::uint16_t>(BIAS - 40 + g.below(80)), r * r | (((r * r) >> 63) ? 0 : TOP)};
    }
    case 3: return widen(g.any_double());
    default: return g.finite_or_edge(g.exponent());
  }
}

// Extended values near a rounding boundary of the narrower format (p bits):
// the bits below it at a tie, one unit either side, all ones or zero.
ExtBits near_boundary(Gen& g, const int p, const std::int32_t e) {
  ExtBits a = g.finite_or_edge(e);
  if ((a.sign_exponent & EXPMAX) == EXPMAX) return a;
  const int cut = 64 - p;
  const std::uint64_t half = 1ull << (cut - 1);
  const std::uint64_t mask = (1ull << cut) - 1;
  std::uint64_t low;
  switch (g.below(6)) {
    case 0: low = half; break;
    case 1: low = half - 1; break;
    case 2: low = half + 1; break;
    case 3: low = mask; break;
    case 4: low = 0; break;
    default: low = g.u64() & mask; break;
  }
  a.significand = (a.significand & ~mask) | low;
  if ((a.sign_exponent & EXPMAX) != 0) a.significand |= TOP;
  if (a.significand == 0) a.significand = 1;
  return a;
}

// ---------------------------------------------------------------------------
// The comparisons.

struct Tally {
  std::int64_t cases = 0;
  std::int64_t failures = 0;
  bool fail(const std::string& what) {
    if (++failures <= 8) ADD_FAILURE() << what;
    return false;
  }
};

template <class Pair, class Soft, class Ref>
void check_binary(const char* op, std::uint64_t seed, std::int64_t n, Pair pair, Soft soft_op,
                  Ref ref_op) {
  Gen g(seed);
  Tally t;
  for (std::int64_t i = 0; i < n; ++i) {
    ExtBits a, b;
    pair(g, a, b);
    const SoftExt r = soft_op(soft(a), soft(b));
    const ExtBits want = ref_op(a, b);
    ++t.cases;
    if (!same(bits(r), want)) {
      t.fail(show(a) + " " + op + " " + show(b) + " gives " + show(bits(r)) + ", reference " +
             show(want));
      continue;
    }
    // The store that follows: extended rounding, then double rounding.
    const double d = r.to_double();
    const double dw = soft(want).to_double();
    if (std::bit_cast<std::uint64_t>(d) != std::bit_cast<std::uint64_t>(dw) && !(d != d && dw != dw))
      t.fail(show(bits(r)) + " rounds to double differently");
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases << " " << op << " cases";
  EXPECT_EQ(t.cases, n);
}

template <class Make, class Soft, class Ref>
void check_unary(const char* op, std::uint64_t seed, std::int64_t n, Make make, Soft soft_op,
                 Ref ref_op) {
  Gen g(seed);
  Tally t;
  for (std::int64_t i = 0; i < n; ++i) {
    const ExtBits a = make(g);
    const ExtBits got = soft_op(a);
    const ExtBits want = ref_op(a);
    ++t.cases;
    if (!same(got, want))
      t.fail(std::string(op) + " " + show(a) + " gives " + show(got) + ", reference " + show(want));
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases << " " << op << " cases";
  EXPECT_EQ(t.cases, n);
}

// A double or binary32 as ExtBits-like comparable bits; NaNs compare as NaN.
template <class T>
ExtBits as_bits(const T v) {
  if (v != v) return {0x7fff, ~0ull};
  if constexpr (sizeof(T) == 8) return {0, std::bit_cast<std::uint64_t>(v)};
  else return {0, std::bit_cast<std::uint32_t>(v)};
}

// The reference of each test: the x87 where there is one, MPFR elsewhere.
#if OSCILLG_HAVE_X87
struct Reference {
  ExtBits add(ExtBits a, ExtBits b) { return x87::add(a, b); }
  ExtBits sub(ExtBits a, ExtBits b) { return x87::sub(a, b); }
  ExtBits mul(ExtBits a, ExtBits b) { return x87::mul(a, b); }
  ExtBits div(ExtBits a, ExtBits b) { return x87::div(a, b); }
  ExtBits sqrt(ExtBits a) { return x87::sqrt(a); }
  ExtBits from_double(double d) { return x87::from_double(d); }
  ExtBits from_int32(std::int32_t i) { return x87::from_int32(i); }
  double to_double(ExtBits a) { return x87::to_double(a); }
  float to_float(ExtBits a) { return x87::to_float(a); }
  std::int32_t to_int32(ExtBits a) { return x87::to_int32(a); }
  unsigned compare(ExtBits a, ExtBits b) { return x87::compare(a, b); }
};
#else
struct Reference {
  Mpfr mpfr;
  ExtBits add(ExtBits a, ExtBits b) { return mpfr.binary(mpfr_add, a, b); }
  ExtBits sub(ExtBits a, ExtBits b) { return mpfr.binary(mpfr_sub, a, b); }
  ExtBits mul(ExtBits a, ExtBits b) { return mpfr.binary(mpfr_mul, a, b); }
  ExtBits div(ExtBits a, ExtBits b) { return mpfr.binary(mpfr_div, a, b); }
  ExtBits sqrt(ExtBits a) { return mpfr.sqrt(a); }
  ExtBits from_double(double d) { return mpfr.from_double(d); }
  ExtBits from_int32(std::int32_t i) { return mpfr.from_int32(i); }
  double to_double(ExtBits a) { return mpfr.to_double(a); }
  float to_float(ExtBits a) { return mpfr.to_float(a); }
  std::int32_t to_int32(ExtBits a) { return mpfr.to_int32(a); }
  unsigned compare(ExtBits a, ExtBits b) { return mpfr.compare(a, b); }
};
#endif

TEST(SoftExtVsReference, Addition) {
  Reference ref;
  check_binary("+", 1, PAIRS, add_pair, [](SoftExt a, SoftExt b) { return a + b; },
               [&](ExtBits a, ExtBits b) { return ref.add(a, b); });
}

TEST(SoftExtVsReference, Subtraction) {
  Reference ref;
  check_binary("-", 2, PAIRS, add_pair, [](SoftExt a, SoftExt b) { return a - b; },
               [&](ExtBits a, ExtBits b) { return ref.sub(a, b); });
}

TEST(SoftExtVsReference, Multiplication) {
  Reference ref;
  check_binary("*", 3, PAIRS, mul_pair, [](SoftExt a, SoftExt b) { return a * b; },
               [&](ExtBits a, ExtBits b) { return ref.mul(a, b); });
}

TEST(SoftExtVsReference, Division) {
  Reference ref;
  check_binary("/", 4, PAIRS, div_pair, [](SoftExt a, SoftExt b) { return a / b; },
               [&](ExtBits a, ExtBits b) { return ref.div(a, b); });
}

TEST(SoftExtVsReference, SquareRoot) {
  Reference ref;
  check_unary("sqrt", 5, PAIRS, sqrt_operand, [](ExtBits a) { return bits(sqrt(soft(a))); },
              [&](ExtBits a) { return ref.sqrt(a); });
}

// The JBESS step as the program forms it: c_(k-1) = dbl(((2k) * c_k) / x - c_(k+1)),
// compared at each of its roundings. Its PAIRS cases are checked in
// STEP_SHARDS shards, which CTest runs side by side; each shard draws its
// operands from a generator of its own (seed 6 + 100 k for shard k).
constexpr std::int64_t STEP_SHARDS = 8;

class SoftExtVsReferenceRecurrence : public testing::TestWithParam<std::int64_t> {};

TEST_P(SoftExtVsReferenceRecurrence, Steps) {
  const std::int64_t shard = GetParam();
  const std::int64_t begin = PAIRS * shard / STEP_SHARDS;
  const std::int64_t end = PAIRS * (shard + 1) / STEP_SHARDS;
  Reference ref;
  Gen g(static_cast<std::uint64_t>(6 + 100 * shard));
  Tally t;
  for (std::int64_t i = begin; i < end; ++i) {
    const std::int32_t twok = 2 * static_cast<std::int32_t>(1 + g.below(300));
    const double ck = g.any_double();
    const double ck1 = g.any_double();
    const double x = g.any_double();
    const SoftExt s = ((SoftExt(twok) * ck) / x) - ck1;
    const ExtBits p = ref.mul(ref.from_int32(twok), ref.from_double(ck));
    const ExtBits want = ref.sub(ref.div(p, ref.from_double(x)), ref.from_double(ck1));
    ++t.cases;
    if (!same(bits(s), want) || as_bits(s.to_double()) != as_bits(ref.to_double(want)))
      t.fail("step " + std::to_string(i) + ", 2k = " + std::to_string(twok) + " gives " +
             show(bits(s)) + ", reference " + show(want));
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases << " in shard " << shard;
  EXPECT_EQ(t.cases, end - begin);
}
INSTANTIATE_TEST_SUITE_P(Shard, SoftExtVsReferenceRecurrence,
                         testing::Range<std::int64_t>(0, STEP_SHARDS));

TEST(SoftExtVsReference, WideningFromDouble) {
  Reference ref;
  Gen g(7);
  Tally t;
  for (std::int64_t i = 0; i < PAIRS; ++i) {
    const double d = g.below(50) == 0 ? std::bit_cast<double>(g.u64() >> 12) : g.any_double();
    ++t.cases;
    if (!same(widen(d), ref.from_double(d)))
      t.fail("from double " + show(as_bits(d)) + " gives " + show(widen(d)));
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}

TEST(SoftExtVsReference, WideningFromInt32) {
  Reference ref;
  Gen g(8);
  Tally t;
  for (std::int64_t i = 0; i < PAIRS; ++i) {
    const std::int32_t k = g.any_int32();
    ++t.cases;
    if (!same(widen(k), ref.from_int32(k)))
      t.fail("from int32 " + std::to_string(k) + " gives " + show(widen(k)));
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}

// A case for narrowing to a binary format with `digits` significand bits and
// the exponent range -(emin) ... emax: near a rounding boundary of that
// format, at an exponent among its subnormals (down to `subnormal_spread`
// binades below its smallest normal), around its overflow, anywhere, or near
// 1; a special value once in 40 cases.
ExtBits narrowing_case(Gen& g, int digits, std::int32_t emin, std::int32_t emax,
                       std::uint32_t subnormal_spread) {
  std::int32_t e;
  switch (g.below(4)) {
    case 0: e = BIAS - emin - static_cast<std::int32_t>(g.below(subnormal_spread)); break;
    case 1: e = BIAS + emax - 2 + static_cast<std::int32_t>(g.below(4)); break;
    case 2: e = g.exponent(); break;
    default: e = BIAS - 30 + static_cast<std::int32_t>(g.below(60)); break;
  }
  return g.below(40) == 0 ? g.special() : near_boundary(g, digits, e);
}

TEST(SoftExtVsReference, NarrowingToDouble) {
  Reference ref;
  Gen g(9);
  Tally t;
  for (std::int64_t i = 0; i < PAIRS; ++i) {
    const ExtBits a = narrowing_case(g, 53, 1022, 1023, 60);
    ++t.cases;
    const double got = soft(a).to_double();
    if (as_bits(got) != as_bits(ref.to_double(a)))
      t.fail("to double " + show(a) + " gives " + show(as_bits(got)));
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}

TEST(SoftExtVsReference, NarrowingToBinary32) {
  Reference ref;
  Gen g(10);
  Tally t;
  for (std::int64_t i = 0; i < PAIRS; ++i) {
    const ExtBits a = narrowing_case(g, 24, 126, 127, 30);
    ++t.cases;
    const float got = soft(a).to_float();
    if (as_bits(got) != as_bits(ref.to_float(a)))
      t.fail("to binary32 " + show(a) + " gives " + show(as_bits(got)));
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}

TEST(SoftExtVsReference, TruncationToInt32) {
  Reference ref;
  Gen g(11);
  Tally t;
  for (std::int64_t i = 0; i < PAIRS; ++i) {
    ExtBits a;
    if (g.below(20) == 0) {
      a = g.below(2) ? g.special() : ExtBits{g.sign(), g.u64() >> 1};  // zeros, tiny values
      if ((a.sign_exponent & EXPMAX) != 0 && (a.sign_exponent & EXPMAX) >= BIAS) a = {0, 0};
    } else {  // |a| < 2^31, the range the conversion is used in
      a = g.normal(BIAS - 3 + static_cast<std::int32_t>(g.below(34)));
    }
    ++t.cases;
    const std::int32_t got = static_cast<std::int32_t>(soft(a));
    if (got != ref.to_int32(a))
      t.fail("to int32 " + show(a) + " gives " + std::to_string(got));
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}

TEST(SoftExtVsReference, Comparisons) {
  Reference ref;
  Gen g(12);
  Tally t;
  for (std::int64_t i = 0; i < PAIRS; ++i) {
    ExtBits a = g.below(8) == 0 ? g.special() : g.finite_or_edge(g.exponent());
    ExtBits b;
    switch (g.below(5)) {
      case 0: b = a; break;
      case 1: b = {static_cast<std::uint16_t>(a.sign_exponent ^ 0x8000), a.significand}; break;
      case 2: b = {a.sign_exponent, a.significand + (g.below(2) ? 1 : -1)}; break;
      case 3: b = g.special(); break;
      default: b = g.finite_or_edge(g.exponent()); break;
    }
    if ((b.sign_exponent & EXPMAX) != 0 && (b.sign_exponent & EXPMAX) != EXPMAX) b.significand |= TOP;
    if ((b.sign_exponent & EXPMAX) == EXPMAX && b.significand < TOP) b.significand |= TOP;
    if (g.below(2)) std::swap(a, b);
    const SoftExt x = soft(a);
    const SoftExt y = soft(b);
    const unsigned got = (x == y ? 1u : 0u) | (x != y ? 2u : 0u) | (x < y ? 4u : 0u) |
                         (x > y ? 8u : 0u) | (x <= y ? 16u : 0u) | (x >= y ? 32u : 0u);
    ++t.cases;
    if (got != ref.compare(a, b))
      t.fail("compare " + show(a) + " with " + show(b) + " gives " + std::to_string(got) +
             ", reference " + std::to_string(ref.compare(a, b)));
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}

#if OSCILLG_HAVE_X87
// The MPFR reference, which stands in for the x87 where there is none, agrees
// with the x87 on the same generators.
TEST(SoftExtVsReference, MpfrReferenceAgreesWithTheX87) {
  Mpfr mpfr;
  check_binary("+ (MPFR)", 21, MPFR_CROSS, add_pair, [](SoftExt a, SoftExt b) { return a + b; },
               [&](ExtBits a, ExtBits b) { return mpfr.binary(mpfr_add, a, b); });
  check_binary("* (MPFR)", 22, MPFR_CROSS, mul_pair, [](SoftExt a, SoftExt b) { return a * b; },
               [&](ExtBits a, ExtBits b) { return mpfr.binary(mpfr_mul, a, b); });
  check_binary("/ (MPFR)", 23, MPFR_CROSS, div_pair, [](SoftExt a, SoftExt b) { return a / b; },
               [&](ExtBits a, ExtBits b) { return mpfr.binary(mpfr_div, a, b); });
  Gen g(24);
  Tally t;
  for (std::int64_t i = 0; i < MPFR_CROSS; ++i) {
    const ExtBits a = sqrt_operand(g);
    const ExtBits d = near_boundary(g, 53, BIAS - 1022 - static_cast<std::int32_t>(g.below(70)));
    const ExtBits f = near_boundary(g, 24, BIAS - 126 - static_cast<std::int32_t>(g.below(30)));
    const double x = g.any_double();
    const std::int32_t k = g.any_int32();
    const ExtBits c = g.special();
    if (!same(mpfr.sqrt(a), x87::sqrt(a))) t.fail("MPFR sqrt " + show(a));
    if (as_bits(mpfr.to_double(d)) != as_bits(x87::to_double(d))) t.fail("MPFR to double " + show(d));
    if (as_bits(mpfr.to_float(f)) != as_bits(x87::to_float(f))) t.fail("MPFR to binary32 " + show(f));
    if (!same(mpfr.from_double(x), x87::from_double(x))) t.fail("MPFR from double");
    if (!same(mpfr.from_int32(k), x87::from_int32(k))) t.fail("MPFR from int32");
    if (mpfr.compare(a, c) != x87::compare(a, c)) t.fail("MPFR compare " + show(a) + " " + show(c));
    ++t.cases;
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}
#endif

// Hand-picked cases whose answers are known without a reference.
TEST(SoftExt, KnownRoundings) {
  const SoftExt one(1.0);
  const SoftExt tiny = SoftExt::from_bits(TOP, BIAS - 64);  // 2^-64: half a unit of 1
  EXPECT_EQ(bits(one + tiny), bits(one));                    // tie, to even (down)
  const SoftExt up = SoftExt::from_bits(TOP | 1, BIAS);      // 1 + 2^-63
  EXPECT_EQ(bits(up + tiny), bits(SoftExt::from_bits(TOP | 2, BIAS)));  // tie, to even (up)
  EXPECT_EQ(bits(one - one), bits(SoftExt(0.0)));            // +0, not -0
  EXPECT_EQ(bits(SoftExt(-0.0) + SoftExt(-0.0)), bits(SoftExt(-0.0)));
  EXPECT_EQ(SoftExt(3.0).to_double(), 3.0);
  EXPECT_EQ(sqrt(SoftExt(4.0)).to_double(), 2.0);
  EXPECT_EQ(bits(SoftExt(1.0) / SoftExt(3.0) * SoftExt(3.0)), bits(one));
  EXPECT_EQ(static_cast<std::int32_t>(SoftExt(-7.9)), -7);
  EXPECT_TRUE(SoftExt(0.0) == SoftExt(-0.0));
  EXPECT_FALSE((SoftExt(1.0) / SoftExt(0.0) - SoftExt(1.0) / SoftExt(0.0)) ==
                (SoftExt(1.0) / SoftExt(0.0) - SoftExt(1.0) / SoftExt(0.0)));  // NaN
  // The smallest subnormal, halved, is a tie to zero; times 3/2 it rounds up.
  const SoftExt least = SoftExt::from_bits(1, 0);
  EXPECT_EQ(bits(least * SoftExt(0.5)), bits(SoftExt(0.0)));
  EXPECT_EQ(bits(least * SoftExt(0.75)), bits(least));
  constexpr SoftExt folded(1.4);  // construction from a double is a constant expression
  static_assert(folded.significand() == 0xb333333333333000ull && folded.sign_exponent() == BIAS);
}

// Sums and differences at the edges of the addition's paths, each against
// the reference, with the store that follows it: signed zeros, a zero
// operand, cancellation of one word or of both, the carry of an addition
// and the carry of its rounding (up to infinity), results among the
// subnormals, ties and near ties at exponent differences around 64 and
// beyond, where the sticky bit decides.
TEST(SoftExtVsReference, AdditionEdgeCases) {
  struct Case {
    ExtBits a, b;
  };
  constexpr std::uint16_t NEG = 0x8000;
  constexpr std::uint16_t ONE = BIAS;  // biased exponent of [1, 2)
  const Case cases[] = {
      {{0, 0}, {0, 0}},                                   // +0 + +0
      {{0, 0}, {NEG, 0}},                                 // +0 + -0
      {{NEG, 0}, {NEG, 0}},                               // -0 + -0 is -0
      {{ONE, TOP | 5}, {NEG | ONE, TOP | 5}},             // x - x is +0
      {{NEG | ONE, TOP | 5}, {ONE, TOP | 5}},             // -x + x is +0
      {{ONE, TOP | 5}, {NEG, 0}},                         // x + -0
      {{NEG, 0}, {NEG | ONE, TOP | 5}},                   // -0 + -x
      {{ONE, TOP}, {NEG | (ONE - 1), ~0ull}},             // 1 - (1 - 2^-64): lo word only
      {{ONE, TOP | 1}, {NEG | ONE, TOP}},                 // (1 + 2^-63) - 1
      {{ONE, TOP}, {NEG | (ONE - 2), ~0ull}},             // d = 2 leaving a leading zero
      {{ONE, TOP}, {NEG | (ONE - 1), TOP | 1}},           // d = 1, one leading zero
      {{ONE, ~0ull}, {ONE, ~0ull}},                       // carry out of the sum, d = 0
      {{ONE, ~0ull}, {ONE - 64, TOP}},                    // tie, odd: rounds up and carries
      {{ONE, ~0ull - 1}, {ONE - 64, TOP}},                // tie, even: stays
      {{ONE, TOP}, {ONE - 64, TOP}},                      // 1 + 2^-64: tie to even, down
      {{ONE, TOP | 1}, {ONE - 64, TOP}},                  // tie to even, up
      {{ONE, TOP}, {ONE - 64, TOP | 1}},                  // just above the tie
      {{ONE, TOP}, {NEG | (ONE - 64), TOP}},              // 1 - 2^-64, exact
      {{ONE, TOP | 1}, {NEG | (ONE - 65), TOP | 1}},      // d = 65, sticky below half
      {{ONE, TOP | 1}, {NEG | (ONE - 63), TOP | 1}},      // d = 63, borrow with a tail
      {{ONE, TOP}, {ONE - 65, TOP | 1}},                  // d = 65: a tail below the quarter
      {{ONE, TOP | 1}, {NEG | (ONE - 130), TOP}},         // d = 130, far below: sticky only
      {{ONE, TOP}, {NEG | (ONE - 130), TOP}},             // ... taking the borrow
      {{0x7ffe, ~0ull}, {0x7ffe, ~0ull}},                 // overflow to infinity
      {{0x7ffe, ~0ull}, {0x7ffe - 64, TOP}},              // rounds up to infinity (tie, odd)
      {{1, TOP}, {NEG, ~TOP}},                            // smallest normal - largest subnormal
      {{1, TOP | 3}, {NEG | 1, TOP}},                     // difference among the subnormals
      {{0, ~TOP}, {0, 1}},                                // subnormal sum reaching the normals
      {{NEG, 12345}, {0, 12345}},                         // subnormal x - x is +0
      {{ONE + 1, TOP}, {NEG | ONE, ~0ull}},               // 2 - (2 - 2^-63): one unit left
      {{BIAS - 1022, TOP | 0x400}, {BIAS - 1085, TOP}},   // near a double tie after the sum
  };
  Reference ref;
  for (const Case& c : cases) {
    for (const bool subtract : {false, true}) {
      const SoftExt r = subtract ? soft(c.a) - soft(c.b) : soft(c.a) + soft(c.b);
      const ExtBits want = subtract ? ref.sub(c.a, c.b) : ref.add(c.a, c.b);
      const std::string what = show(c.a) + (subtract ? " - " : " + ") + show(c.b);
      EXPECT_EQ(show(bits(r)), show(want)) << what;
      EXPECT_EQ(show(as_bits(r.to_double())), show(as_bits(ref.to_double(want)))) << what;
    }
  }
}

// Narrowing to double at the edges of its rounding: the 11 bits below at
// and around half with the kept part even and odd, a carry into the
// exponent and up to infinity, signed zeros, and results among the
// subnormals of double.
TEST(SoftExtVsReference, NarrowingToDoubleEdgeCases) {
  constexpr std::uint16_t NEG = 0x8000;
  const ExtBits cases[] = {
      {BIAS, TOP | 0x400},                        // tie, even: down
      {BIAS, TOP | 0xc00},                        // tie, odd: up
      {BIAS, TOP | 0x401},                        // above the tie
      {BIAS, TOP | 0x3ff},                        // below the tie
      {NEG | BIAS, TOP | 0xbff},                  // below the tie, odd
      {BIAS, ~0ull},                              // carry into the exponent
      {BIAS, ~0ull - 0x3ff},                      // tie, odd, carrying
      {BIAS, ~0ull - 0x400},                      // just below that tie
      {BIAS + 1023, ~0ull},                       // carry up to infinity
      {BIAS + 1023, ~0ull - 0x7ff},               // the largest double
      {0, 0},                                     // +0
      {NEG, 0},                                   // -0
      {NEG, 1},                                   // the smallest subnormal of the format
      {BIAS - 1022, TOP | 0x7ff},                 // the smallest normal double, rounded
      {BIAS - 1023, TOP | 0x800},                 // a subnormal double, tie
      {NEG | (BIAS - 1074), TOP},                 // the smallest subnormal double
      {BIAS - 1075, TOP},                         // half of it: a tie to +0
      {BIAS - 1075, TOP | 1},                     // above half of it
  };
  Reference ref;
  for (const ExtBits a : cases) {
    EXPECT_EQ(show(as_bits(soft(a).to_double())), show(as_bits(ref.to_double(a)))) << show(a);
  }
}

// ---------------------------------------------------------------------------
// SoftDivisor: a / SoftDivisor(b) gives the bits of a / b.

// The division's pairs, each divisor prepared for one quotient, against
// SoftExt's division (held to the reference by SoftExtVsReference.Division),
// NaN bits included: the same code gives them.
TEST(SoftDivisor, GivesTheQuotientOfSoftExtOnTheDivisionsPairs) {
  Gen g(31);
  Tally t;
  for (std::int64_t i = 0; i < PAIRS; ++i) {
    ExtBits a, b;
    div_pair(g, a, b);
    const ExtBits got = bits(soft(a) / SoftDivisor(soft(b)));
    const ExtBits want = bits(soft(a) / soft(b));
    ++t.cases;
    if (got != want)
      t.fail(show(a) + " / prepared " + show(b) + " gives " + show(got) + ", a / b " + show(want));
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}

// A finite value of exponent e (biased, normalised: below 1 it is a
// subnormal, above the range an infinity) and significand m (top bit set).
ExtBits scaled(const std::uint16_t sign, const std::int32_t e, const std::uint64_t m) {
  if (e >= EXPMAX) return {static_cast<std::uint16_t>(sign | EXPMAX), TOP};
  if (e >= 1) return {static_cast<std::uint16_t>(sign | e), m};
  const std::int32_t shift = 1 - e;
  const std::uint64_t sub = shift >= 64 ? 0 : m >> shift;
  return {sign, sub == 0 ? 1 : sub};
}

// Dividends for the divisor b (finite and nonzero: significand d with its
// top bit set, exponent eb normalised), with quotients of every kind.
ExtBits dividend_for(Gen& g, const std::uint64_t d, const std::int32_t eb) {
  // The biased exponent of a dividend of significand >= d whose quotient
  // has the biased exponent q.
  const auto for_quotient = [eb](const std::int32_t q) { return q + eb - BIAS; };
  const std::int32_t near_one = static_cast<std::int32_t>(g.below(140)) - 70;
  switch (g.below(9)) {
    case 0:
    case 1:  // JBESS's dividends (2k) c_k, exact in 64 bits
      return bits(SoftExt(2 * static_cast<std::int32_t>(1 + g.below(300))) *
                  SoftExt(g.any_double()));
    case 2: {  // significands next to d: quotients just below and above a power of two
      const std::uint64_t delta = g.below(2) ? g.below(5) : g.u64() >> (30 + g.below(34));
      std::uint64_t m = g.below(2) ? d + delta : d - delta;
      if (m < TOP) m = g.below(2) ? TOP : d;  // wrapped or below the range: the nearest end
      return scaled(g.sign(), for_quotient(BIAS + near_one), m);
    }
    case 3: {  // exact multiples j b, anywhere in the range: remainder 0,
               // and ties where the quotient is subnormal
      const int room = std::min(std::countr_zero(d), 30);  // bits of j beside d's
      const std::uint64_t j = room == 0 ? 1 : (g.u64() >> (64 - room)) | 1;
      const u128 P = static_cast<u128>(d) * j;  // at least 2^63: d has its top bit set
      const auto high = static_cast<std::uint64_t>(P >> 64);
      const int width = high == 0 ? 64 : 128 - std::countl_zero(high);
      const auto m = static_cast<std::uint64_t>(P >> (width - 64));  // exact: d j has <= 64 bits
      std::int32_t q;
      switch (g.below(3)) {
        case 0: q = BIAS + near_one; break;
        case 1: q = -70 + static_cast<std::int32_t>(g.below(74)); break;  // subnormal quotients
        default: q = 0x7ffe - 3 + static_cast<std::int32_t>(g.below(6)); break;
      }
      return scaled(g.sign(), for_quotient(q), m);
    }
    case 4:  // quotients at the overflow threshold
      return scaled(g.sign(), for_quotient(0x7ffe - 2 + static_cast<std::int32_t>(g.below(5))),
                    g.significand());
    case 5: {  // quotients among the subnormals and at the smallest normal
      const std::uint64_t m = g.below(3) ? g.significand() : ~(g.u64() >> (20 + g.below(44)));
      return scaled(g.sign(), for_quotient(-70 + static_cast<std::int32_t>(g.below(74))), m);
    }
    case 6:
      return g.special();
    default:
      return g.finite_or_edge(g.exponent());
  }
}

// Each divisor prepared once and used for many dividends, as JBESS uses it:
// the divisors JBESS takes at its ends (the tiny x whose passes overflow, x
// just below 212 where passes stop), powers of two, significands all ones
// and next to the ends of the binade, the format's ends, subnormal, zero,
// infinite and NaN divisors, and random ones.
TEST(SoftDivisorVsReference, ManyDividendsPerDivisor) {
  Reference ref;
  Gen g(32);
  std::vector<ExtBits> divisors = {
      // JBESS's x, from the smallest double up to where passes stop and beyond
      widen(4.9406564584124654E-324), widen(2.2250738585072014E-308), widen(1.0E-300),
      widen(1.0E-66), widen(1.0E-19), widen(1.0E-3), widen(10.0), widen(121.7), widen(211.0),
      widen(std::nextafter(212.0, 0.0)), widen(212.0), widen(1.0E9),
      // powers of two: d = 2^63, v = 2^64 - 1
      widen(0.5), widen(1.0), widen(2.0), widen(128.0), widen(0x1p63), widen(0x1p1023),
      {1, TOP}, {0x7ffe, TOP}, {0x8000 | BIAS, TOP},
      // significands all ones (v = 1) and next to the ends of the binade
      {BIAS, ~0ull}, {1, ~0ull}, {0x7ffe, ~0ull}, {0x8000 | (BIAS + 7), ~0ull},
      widen(1.7976931348623157E308), widen(2.0 - 0x1p-52), {BIAS, TOP | 1}, {BIAS, ~0ull - 1},
      // not prepared, every quotient is SoftExt's own: subnormal, zero,
      // infinite and NaN divisors
      {0, 1}, {0, ~TOP}, {0x8000, 0x123456789ull},
      {0, 0}, {0x8000, 0}, {0x7fff, TOP}, {0xffff, TOP}, {0x7fff, TOP | (TOP >> 1)}};
  const std::size_t fixed = divisors.size();
  std::uniform_real_distribution<double> jbess_x(0.0, 212.0);
  std::mt19937_64 draw(33);
  for (int i = 0; i < 400; ++i)
    divisors.push_back(i % 2 ? widen(jbess_x(draw)) : g.finite_or_edge(g.exponent()));

  Tally t;
  std::int64_t overflows = 0;   // finite operands, infinite quotient
  std::int64_t subnormals = 0;  // subnormal quotients
  for (std::size_t i = 0; i < divisors.size(); ++i) {
    const ExtBits b = divisors[i];
    const SoftDivisor divisor(soft(b));
    std::int32_t eb = ext_format::biased_exponent(b.sign_exponent);
    std::uint64_t d = b.significand;
    if (eb == EXPMAX || d == 0) {
      eb = BIAS;  // dividends as for a divisor near 1
      d = TOP | g.u64();
    } else {
      SoftExt::normalise(eb, d);
    }
    const int count = i < fixed ? 20000 : 2000;
    for (int k = 0; k < count; ++k) {
      const ExtBits a = dividend_for(g, d, eb);
      const ExtBits got = bits(soft(a) / divisor);
      const ExtBits soft_ext = bits(soft(a) / soft(b));
      const ExtBits want = ref.div(a, b);
      ++t.cases;
      if (got != soft_ext || !same(got, want))
        t.fail(show(a) + " / prepared " + show(b) + " gives " + show(got) + ", a / b " +
               show(soft_ext) + ", reference " + show(want));
      const bool finite =
          (a.sign_exponent & EXPMAX) != EXPMAX && (b.sign_exponent & EXPMAX) != EXPMAX;
      if (finite && (got.sign_exponent & EXPMAX) == EXPMAX) ++overflows;
      if ((got.sign_exponent & EXPMAX) == 0 && got.significand != 0) ++subnormals;
    }
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
  EXPECT_GT(overflows, 0);
  EXPECT_GT(subnormals, 0);
}

// Preparing a divisor and dividing by it are constant expressions, as
// SoftExt's operations are.
constexpr SoftDivisor THREE(SoftExt(3.0));
static_assert((SoftExt(1.0) / THREE).significand() == (SoftExt(1.0) / SoftExt(3.0)).significand() &&
              (SoftExt(1.0) / THREE).sign_exponent() ==
                  (SoftExt(1.0) / SoftExt(3.0)).sign_exponent());

}  // namespace
}  // namespace oscillg
