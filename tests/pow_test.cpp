// pow of ext (runtime/elementary.cpp) against GNU MPFR, in both arithmetics:
// the fast path of x^1.5 (runtime/power.hpp) and those of x^0.5, x^2, x^1.
//
// The reference of x^1.5 is the correctly rounded power that MPFR's pow
// gives: q sqrt(q) at 200 bits, rounded to 64 when mpfr_can_round says that
// its error bound (2^-197 relative) allows, and otherwise (exact powers,
// midpoints) mpfr_pow itself; ReferenceIsMpfrPow checks the two against each
// other. The reference costs a tenth of mpfr_pow (under qemu-aarch64 too),
// which keeps the 10^7 random cases, in 10 shards, cheap.
//
// Hard cases: the table is the output of tools/pow-hard-cases (exact integer
// arithmetic, independent of this code): q whose q^1.5 lies within 2^-66 to
// 2^-57 units in the last place of a midpoint, the nearest beyond the fast
// path's margin of 2^-63 units, so that MPFR must decide them, and exact
// powers, midpoints among them. Each row is replayed at several exponents.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/elementary_internal.hpp"
#include "runtime/ext_format.hpp"
#include "runtime/extended.hpp"
#include "runtime/power.hpp"
#include "tests/ext_bits_text.hpp"

#define MPFR_USE_INTMAX_T 1
#include <mpfr.h>

namespace oscillg {
namespace {

using ext_format::BIAS;
using ext_format::EXPMAX;
constexpr std::uint64_t TOP = ext_format::INTEGER_BIT;
constexpr std::int64_t UNIT_INTERVAL_CASES = 1'000'000;  // per shard, 10 shards
constexpr std::int64_t WHOLE_RANGE_CASES = 250'000;      // per shard, 4 shards

// splitmix64.
class Gen {
 public:
  explicit Gen(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }

 private:
  std::uint64_t state_;
};

// A positive normal number with a random significand and the biased exponent e.
ExtBits normal(Gen& g, std::int32_t e) {
  return {static_cast<std::uint16_t>(e), g.next() | TOP};
}

// Any bit pattern of the format that arithmetic can produce: a random sign,
// biased exponent and significand (integer bit set unless the exponent is 0);
// exponent 0x7fff gives infinities and NaNs, 0 zeros and subnormals.
ExtBits any_value(Gen& g) {
  const auto se = static_cast<std::uint16_t>(g.next());
  std::uint64_t m = g.next();
  if ((se & EXPMAX) != 0) m |= TOP;
  if (g.below(64) == 0) m = (se & EXPMAX) == 0 || (se & EXPMAX) == EXPMAX ? 0 : TOP;
  if ((se & EXPMAX) == EXPMAX && g.below(2) == 0) m = TOP;  // infinity
  return {se, m};
}

// MPFR at 64 bits with the x87 exponent range and gradual underflow, by
// calls of its own (the conversions to and from the format are the core's).
class Mpfr {
 public:
  Mpfr() {
    mpfr_inits2(64, x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
    mpfr_inits2(200, wx_, wr_, static_cast<mpfr_ptr>(nullptr));
  }
  ~Mpfr() { mpfr_clears(x_, y_, r_, wx_, wr_, static_cast<mpfr_ptr>(nullptr)); }
  Mpfr(const Mpfr&) = delete;
  Mpfr& operator=(const Mpfr&) = delete;

  // mpfr_pow, rounded once to the format.
  ExtBits pow(const ExtBits x, const ExtBits y) {
    const Range range;
    set(x_, x);
    set(y_, y);
    int ternary = mpfr_pow(r_, x_, y_, MPFR_RNDN);
    ternary = mpfr_check_range(r_, ternary, MPFR_RNDN);
    mpfr_subnormalize(r_, ternary, MPFR_RNDN);
    return get(r_);
  }

  // q^1.5 correctly rounded: from q sqrt(q) at 200 bits where it can be
  // rounded correctly and the result is normal, else mpfr_pow.
  ExtBits three_halves(const ExtBits q) {
    const std::int32_t e = q.sign_exponent;
    if (e >= 1 && e <= 0x7ffe) {
      set(wx_, q);
      mpfr_sqrt(wr_, wx_, MPFR_RNDN);
      mpfr_mul(wr_, wr_, wx_, MPFR_RNDN);  // within 2^-198.4 relative
      const mpfr_exp_t x = mpfr_get_exp(wr_);
      if (x - 1 >= 1 - BIAS && x - 1 <= 0x7ffe - BIAS &&
          mpfr_can_round(wr_, 197, MPFR_RNDN, MPFR_RNDZ, 65)) {
        mpfr_set(r_, wr_, MPFR_RNDN);
        if (mpfr_get_exp(r_) - 1 <= 0x7ffe - BIAS) return get(r_);
      }
    }
    return pow(q, ONE_AND_A_HALF);
  }

  static constexpr ExtBits ONE_AND_A_HALF{0x3fff, 0xc000000000000000ull};

  // 2^-64 (P - q^1.5 2^-exponent) for the approximation t of q^1.5, at 200
  // bits (exact when q^1.5 is); root_exact says whether sqrt(q) is a 64-bit
  // number.
  double error_of(const ExtBits q, const detail::ThreeHalves& t, bool& root_exact) {
    MPFR_DECL_INIT(p, 200);
    MPFR_DECL_INIT(exact, 200);
    mpfr_set_uj_2exp(p, t.word[0], 128, MPFR_RNDN);  // exact, 192 bits in all
    add_word(p, t.word[1], 64);
    add_word(p, t.word[2], 0);
    set(wx_, q);
    MPFR_DECL_INIT(root, 64);
    root_exact = mpfr_sqrt(root, wx_, MPFR_RNDN) == 0;
    mpfr_sqrt(exact, wx_, MPFR_RNDN);
    mpfr_mul(exact, exact, wx_, MPFR_RNDN);
    mpfr_mul_2si(exact, exact, -t.exponent, MPFR_RNDN);
    mpfr_sub(p, p, exact, MPFR_RNDN);
    mpfr_mul_2si(p, p, -64, MPFR_RNDN);
    return mpfr_get_d(p, MPFR_RNDN);
  }

 private:
  class Range {
   public:
    Range() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
      mpfr_set_emin(-16444);
      mpfr_set_emax(16384);
    }
    ~Range() {
      mpfr_set_emin(emin_);
      mpfr_set_emax(emax_);
    }
    Range(const Range&) = delete;
    Range& operator=(const Range&) = delete;

   private:
    mpfr_exp_t emin_, emax_;
  };

  static void add_word(mpfr_ptr to, const std::uint64_t word, const std::int32_t e) {
    MPFR_DECL_INIT(w, 64);
    mpfr_set_uj_2exp(w, word, e, MPFR_RNDN);
    mpfr_add(to, to, w, MPFR_RNDN);  // exact at 200 bits
  }

  // The conversions of runtime/elementary.cpp, which ElementaryMpfr.Conversions
  // (tests/elementary_test.cpp) checks against values MPFR reads from text.
  static void set(mpfr_ptr to, const ExtBits b) { elementary::to_mpfr(to, from_bits(b)); }
  static ExtBits get(mpfr_srcptr from) { return bits_of(elementary::from_mpfr(from)); }

  mpfr_t x_, y_, r_, wx_, wr_;
};

ExtBits three_halves_of(const ExtBits q) { return bits_of(pow(from_bits(q), ext(1.5))); }

// Counts the cases and the failures; reports the first few failures. Bits
// are compared as they are: a NaN is MPFR's, the x87's default NaN.
struct Tally {
  std::int64_t cases = 0;
  std::int64_t failures = 0;
  void check(const ExtBits q, const ExtBits got, const ExtBits want, const char* what) {
    ++cases;
    if (got == want) return;
    if (++failures <= 10) {
      ADD_FAILURE() << what << " of " << show(q) << ": " << show(got) << ", MPFR " << show(want);
    }
  }
};

struct HardCase {
  ExtBits q;
  ExtBits power;  // q^1.5 correctly rounded
  const char* what;
};

// tools/pow-hard-cases --b-max 300 --rows 40:
const HardCase HARD_CASES[] = {
// 1111 cases with |b| <= 300; the 40 nearest a midpoint,
// then the neighbours of 2^(-2/3) and 2^(-4/3), then the exact cases.
    {{0x3ffe, 0xffffffffffffffff}, {0x3ffe, 0xffffffffffffffff},
     "N = a^2 - 1: +2.033e-20 ulp from a midpoint"},
    {{0x3ffd, 0x8000000000000001}, {0x3ffc, 0x8000000000000002},
     "N = a^2 + 2: +4.066e-20 ulp from a midpoint"},
    {{0x3ffe, 0xfffffffffffffffd}, {0x3ffe, 0xfffffffffffffffc},
     "N = a^2 - 3: +1.830e-19 ulp from a midpoint"},
    {{0x3ffe, 0x9000000000000002}, {0x3ffd, 0xd800000000000005},
     "N = a^2 + 2: +2.168e-19 ulp from a midpoint"},
    {{0x3ffe, 0x8ffffffffffffffe}, {0x3ffd, 0xd7fffffffffffffc},
     "N = a^2 - 2: +2.168e-19 ulp from a midpoint"},
    {{0x3ffd, 0x8000000000000003}, {0x3ffc, 0x8000000000000005},
     "N = a^2 + 6: +3.659e-19 ulp from a midpoint"},
    {{0x3ffe, 0xfffffffffffffffb}, {0x3ffe, 0xfffffffffffffff9},
     "N = a^2 - 5: +5.082e-19 ulp from a midpoint"},
    {{0x3ffd, 0xc7fffffffffffffc}, {0x3ffc, 0xf9fffffffffffff9},
     "N = a^2 - 8: +5.204e-19 ulp from a midpoint"},
    {{0x3ffd, 0xc800000000000004}, {0x3ffc, 0xfa00000000000008},
     "N = a^2 + 8: +5.204e-19 ulp from a midpoint"},
    {{0x3ffe, 0xfffffffffffffff9}, {0x3ffe, 0xfffffffffffffff6},
     "N = a^2 - 7: +9.961e-19 ulp from a midpoint"},
    {{0x3ffd, 0x8000000000000005}, {0x3ffc, 0x8000000000000008},
     "N = a^2 + 10: +1.016e-18 ulp from a midpoint"},
    {{0x3ffe, 0xc3fffffffffffff8}, {0x3ffe, 0xab7ffffffffffff6},
     "N = a^2 - 8: +1.487e-18 ulp from a midpoint"},
    {{0x3ffe, 0xc400000000000008}, {0x3ffe, 0xab8000000000000b},
     "N = a^2 + 8: +1.487e-18 ulp from a midpoint"},
    {{0x3ffe, 0xfffffffffffffff7}, {0x3ffe, 0xfffffffffffffff3},
     "N = a^2 - 9: +1.647e-18 ulp from a midpoint"},
    {{0x3ffe, 0x9000000000000006}, {0x3ffd, 0xd80000000000000e},
     "N = a^2 + 6: +1.952e-18 ulp from a midpoint"},
    {{0x3ffe, 0x8ffffffffffffffa}, {0x3ffd, 0xd7fffffffffffff3},
     "N = a^2 - 6: +1.952e-18 ulp from a midpoint"},
    {{0x3ffd, 0x8000000000000007}, {0x3ffc, 0x800000000000000b},
     "N = a^2 + 14: +1.992e-18 ulp from a midpoint"},
    {{0x3ffd, 0xa1fffffffffffff8}, {0x3ffc, 0xb63ffffffffffff3},
     "N = a^2 - 16: +2.313e-18 ulp from a midpoint"},
    {{0x3ffd, 0xa200000000000008}, {0x3ffc, 0xb64000000000000e},
     "N = a^2 + 16: +2.313e-18 ulp from a midpoint"},
    {{0x3ffe, 0xfffffffffffffff5}, {0x3ffe, 0xfffffffffffffff0},
     "N = a^2 - 11: +2.460e-18 ulp from a midpoint"},
    {{0x3ffd, 0x8000000000000009}, {0x3ffc, 0x800000000000000e},
     "N = a^2 + 18: +3.293e-18 ulp from a midpoint"},
    {{0x3ffe, 0xfffffffffffffff3}, {0x3ffe, 0xffffffffffffffed},
     "N = a^2 - 13: +3.436e-18 ulp from a midpoint"},
    {{0x3ffd, 0xf1fffffffffffff0}, {0x3ffd, 0xa65ffffffffffff0},
     "N = a^2 - 32: +3.785e-18 ulp from a midpoint"},
    {{0x3ffd, 0xf200000000000010}, {0x3ffd, 0xa660000000000011},
     "N = a^2 + 32: +3.785e-18 ulp from a midpoint"},
    {{0x3ffe, 0xfffffffffffffff1}, {0x3ffe, 0xffffffffffffffea},
     "N = a^2 - 15: +4.574e-18 ulp from a midpoint"},
    {{0x3ffd, 0xc7fffffffffffff4}, {0x3ffc, 0xf9ffffffffffffea},
     "N = a^2 - 24: +4.684e-18 ulp from a midpoint"},
    {{0x3ffd, 0xc80000000000000c}, {0x3ffc, 0xfa00000000000017},
     "N = a^2 + 24: +4.684e-18 ulp from a midpoint"},
    {{0x3ffd, 0x800000000000000b}, {0x3ffc, 0x8000000000000011},
     "N = a^2 + 22: +4.920e-18 ulp from a midpoint"},
    {{0x3ffd, 0xa2000006c0000006}, {0x3ffc, 0xb640000b64000029},
     "N = a^2 - 24: +5.204e-18 ulp from a midpoint"},
    {{0x3ffd, 0xa1fffff940000006}, {0x3ffc, 0xb63ffff49c000029},
     "N = a^2 - 24: +5.204e-18 ulp from a midpoint"},
    {{0x3ffe, 0x900000000000000a}, {0x3ffd, 0xd800000000000017},
     "N = a^2 + 10: +5.421e-18 ulp from a midpoint"},
    {{0x3ffe, 0x8ffffffffffffff6}, {0x3ffd, 0xd7ffffffffffffea},
     "N = a^2 - 10: +5.421e-18 ulp from a midpoint"},
    {{0x3ffe, 0xe0fffffffffffff0}, {0x3ffe, 0xd2efffffffffffea},
     "N = a^2 - 16: +5.551e-18 ulp from a midpoint"},
    {{0x3ffe, 0xe100000000000010}, {0x3ffe, 0xd2f0000000000017},
     "N = a^2 + 16: +5.551e-18 ulp from a midpoint"},
    {{0x3ffe, 0xffffffffffffffef}, {0x3ffe, 0xffffffffffffffe7},
     "N = a^2 - 17: +5.875e-18 ulp from a midpoint"},
    {{0x3ffe, 0xa8fffffffffffff0}, {0x3ffe, 0x894fffffffffffed},
     "N = a^2 - 16: +6.405e-18 ulp from a midpoint"},
    {{0x3ffe, 0xa900000000000010}, {0x3ffe, 0x8950000000000014},
     "N = a^2 + 16: +6.405e-18 ulp from a midpoint"},
    {{0x3ffd, 0xcd34e42f7ffffff6}, {0x3ffd, 0x81e9aeee1be4f5bd},
     "N = a^2 + 40: +6.422e-18 ulp from a midpoint"},
    {{0x3ffd, 0x800000000000000d}, {0x3ffc, 0x8000000000000014},
     "N = a^2 + 26: +6.871e-18 ulp from a midpoint"},
    {{0x3ffe, 0xffffffffffffffed}, {0x3ffe, 0xffffffffffffffe4},
     "N = a^2 - 19: +7.339e-18 ulp from a midpoint"},
    {{0x3ffe, 0xa14517cc6b945711}, {0x3ffe, 0x8000000000000000},
     "x below 2^(-2/3): +2.123e-01 ulp from a midpoint"},
    {{0x3ffe, 0xa14517cc6b945712}, {0x3ffe, 0x8000000000000001},
     "x above 2^(-2/3): -4.533e-01 ulp from a midpoint"},
    {{0x3ffd, 0xcb2ff529eb71e415}, {0x3ffc, 0xffffffffffffffff},
     "x below 2^(-4/3): -4.656e-01 ulp from a midpoint"},
    {{0x3ffd, 0xcb2ff529eb71e416}, {0x3ffd, 0x8000000000000000},
     "x above 2^(-4/3): -3.786e-02 ulp from a midpoint"},
    {{0x3ffd, 0x8000000000000000}, {0x3ffc, 0x8000000000000000},
     "x = 1/4: x^1.5 = 1/8: exact"},
    {{0x3ffe, 0x9000000000000000}, {0x3ffd, 0xd800000000000000},
     "x = 9/16: x^1.5 = 27/64: exact"},
    {{0x4001, 0x8000000000000000}, {0x4002, 0x8000000000000000},
     "x = 4: x^1.5 = 8: exact"},
    {{0x3ffd, 0xcb2feb9793200000}, {0x3ffc, 0xffffede923933e3d},
     "x = 2642245^2: x^1.5 = 2642245^3, 64 bits: exact"},
    {{0x3ffe, 0x8000012088900000}, {0x3ffd, 0xb504f5980c45e8d2},
     "x = 2965821^2: x^1.5 = 2965821^3, 65 bits: a midpoint, rounded to even"},
    {{0x3ffe, 0x80000c70d8100000}, {0x3ffd, 0xb5050d980d8b89e0},
     "x = 2965823^2: x^1.5 = 2965823^3, 65 bits: a midpoint, rounded to even"},
    {{0x3ffe, 0x800017c128100000}, {0x3ffd, 0xb505259810f039e0},
     "x = 2965825^2: x^1.5 = 2965825^3, 65 bits: a midpoint, rounded to even"},
    {{0x3ffe, 0x8000231178900000}, {0x3ffd, 0xb5053d981673f8ee},
     "x = 2965827^2: x^1.5 = 2965827^3, 65 bits: a midpoint, rounded to even"},
};

// q with its biased exponent moved by `by`.
ExtBits scaled(const ExtBits q, const std::int32_t by) {
  return {static_cast<std::uint16_t>(q.sign_exponent + by), q.significand};
}

// The reference agrees with mpfr_pow itself: on the hard cases, and on random
// q in (0, 1) and over the whole range.
TEST(PowReference, IsMpfrPow) {
  Mpfr mpfr;
  Gen g(11);
  Tally t;
  for (const HardCase& c : HARD_CASES) {
    t.check(c.q, mpfr.three_halves(c.q), mpfr.pow(c.q, Mpfr::ONE_AND_A_HALF), "reference");
  }
  for (std::int32_t i = 0; i < 20'000; ++i) {
    const ExtBits q = i % 2 == 0 ? normal(g, BIAS - 1 - static_cast<std::int32_t>(g.below(64)))
                                 : any_value(g);
    t.check(q, mpfr.three_halves(q), mpfr.pow(q, Mpfr::ONE_AND_A_HALF), "reference");
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}

// 10^7 random q in (0, 1): half with a value uniform in (0, 1) (the exponent
// geometric), half with an exponent uniform over the range whose powers are
// normal and a little beyond, where MPFR takes over.
class PowUnitInterval : public testing::TestWithParam<int> {};

TEST_P(PowUnitInterval, EqualsMpfr) {
  Mpfr mpfr;
  Gen g(100 + static_cast<std::uint64_t>(GetParam()));
  Tally t;
  for (std::int64_t i = 0; i < UNIT_INTERVAL_CASES; ++i) {
    std::int32_t e = 0;
    if (i % 2 == 0) {
      e = BIAS - 1 - std::min(std::countr_zero(g.next() | (1ull << 62)), 62);
    } else {
      e = BIAS - 1 - static_cast<std::int32_t>(g.below(11'000));
    }
    const ExtBits q = normal(g, e);
    t.check(q, three_halves_of(q), mpfr.three_halves(q), "pow(q, 1.5)");
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}
INSTANTIATE_TEST_SUITE_P(Shards, PowUnitInterval, testing::Range(0, 10));

// Any bit pattern: negative, zero, subnormal, infinite and NaN q included.
class PowWholeRange : public testing::TestWithParam<int> {};

TEST_P(PowWholeRange, EqualsMpfr) {
  Mpfr mpfr;
  Gen g(200 + static_cast<std::uint64_t>(GetParam()));
  Tally t;
  for (std::int64_t i = 0; i < WHOLE_RANGE_CASES; ++i) {
    const ExtBits q = any_value(g);
    t.check(q, three_halves_of(q), mpfr.three_halves(q), "pow(q, 1.5)");
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}
INSTANTIATE_TEST_SUITE_P(Shards, PowWholeRange, testing::Range(0, 4));

// Where the fast path ends: q whose powers are the smallest normal numbers or
// subnormal, the largest finite numbers or overflow; q that are not positive
// normal numbers, and the two significands whose remainder is the largest,
// R = (r + 1)^2 - 1 (2^63 + 2 with an even exponent, 2^64 - 2 with an odd
// one), which the approximation refuses.
TEST(PowThreeHalves, AtTheEndsOfTheFastRange) {
  Mpfr mpfr;
  Gen g(12);
  Tally t;
  for (const std::int32_t u0 : {-10925, 10918}) {
    for (std::int32_t u = u0; u < u0 + 8; ++u) {
      const std::uint64_t significands[] = {TOP, ~0ull, g.next() | TOP, g.next() | TOP};
      for (const std::uint64_t m : significands) {
        const ExtBits q{static_cast<std::uint16_t>(u + BIAS), m};
        t.check(q, three_halves_of(q), mpfr.three_halves(q), "pow(q, 1.5)");
      }
    }
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
  detail::ThreeHalves approximation{};
  for (const ExtBits q : {ExtBits{0, 0}, ExtBits{0x8000, 0}, ExtBits{0, 1}, ExtBits{0, ~0ull >> 1},
                          ExtBits{0xbfff, TOP}, ExtBits{0x7fff, TOP}, ExtBits{0xffff, TOP | 1}}) {
    EXPECT_FALSE(detail::three_halves(from_bits(q), approximation)) << show(q);
  }
  for (const std::int32_t u : {-1000, -1, 0, 1, 2, 1001}) {
    const ExtBits q{static_cast<std::uint16_t>(u + BIAS), u % 2 == 0 ? TOP + 2 : ~0ull - 1};
    EXPECT_FALSE(detail::three_halves(from_bits(q), approximation)) << show(q);
    t.check(q, three_halves_of(q), mpfr.three_halves(q), "pow(q, 1.5)");
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}

// The table, each row also at exponents moved by 2s (q^1.5 moves by 3s), both
// parities of the exponent being in it already; the row below 2^(-2/3)
// rounds up into the next binade. With the real margin, the rows nearest a
// midpoint go to MPFR and the others stay on the fast path.
TEST(PowThreeHalves, HardCases) {
  Mpfr mpfr;
  Tally t;
  std::int32_t by_mpfr = 0;
  std::int32_t fast = 0;
  for (const HardCase& c : HARD_CASES) {
    for (const std::int32_t s : {-5000, -37, 0, 1, 37, 5000}) {
      const ExtBits q = scaled(c.q, 2 * s);
      const ExtBits want = scaled(c.power, 3 * s);
      t.check(q, three_halves_of(q), want, c.what);
      t.check(q, mpfr.pow(q, Mpfr::ONE_AND_A_HALF), want, "mpfr_pow (the table is wrong)");
    }
    detail::PowPath path{};
    detail::pow_three_halves(from_bits(c.q), detail::THREE_HALVES_MARGIN_LOG2, &path);
    (path == detail::PowPath::Mpfr ? by_mpfr : fast) += 1;
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
  EXPECT_GE(by_mpfr, 2) << "the two rows nearest a midpoint are beyond the fast path's margin";
  EXPECT_GE(fast, 30);
}

// The rounding test narrowed through its margin: the cases it leaves to MPFR
// (2^(margin - 127) of them) must come out the same, and as many must go.
TEST(PowThreeHalves, NarrowedRoundingTestAgrees) {
  struct Margin {
    std::int32_t log2;
    double least, most;  // the share left to MPFR
  };
  Mpfr mpfr;
  for (const Margin margin : {Margin{100, 0.0, 1e-3}, Margin{120, 0.002, 0.02},
                              Margin{125, 0.2, 0.3}, Margin{126, 0.45, 0.55}}) {
    Gen g(13);
    Tally t;
    std::int32_t by_mpfr = 0;
    const std::int32_t n = 20'000;
    for (std::int32_t i = 0; i < n; ++i) {
      const ExtBits q = normal(g, BIAS - 1 - std::min(std::countr_zero(g.next() | (1ull << 62)), 62));
      detail::PowPath path{};
      t.check(q, bits_of(detail::pow_three_halves(from_bits(q), margin.log2, &path)),
              mpfr.three_halves(q), "pow_three_halves");
      if (path == detail::PowPath::Mpfr) ++by_mpfr;
    }
    for (const HardCase& c : HARD_CASES) {
      t.check(c.q, bits_of(detail::pow_three_halves(from_bits(c.q), margin.log2)), c.power,
              "pow_three_halves");
    }
    EXPECT_EQ(t.failures, 0) << "margin 2^" << margin.log2 << ", of " << t.cases;
    const double share = static_cast<double>(by_mpfr) / n;
    EXPECT_GE(share, margin.least) << "margin 2^" << margin.log2;
    EXPECT_LE(share, margin.most) << "margin 2^" << margin.log2;
  }
}

// The approximation before rounding against q^1.5 at 200 bits: within its
// bound 2^64 (in units of P's last bit), exact exactly when sqrt(q) is.
TEST(PowThreeHalves, ApproximationWithinItsErrorBound) {
  Mpfr mpfr;
  Gen g(14);
  double largest = 0.0;
  std::int32_t failures = 0;
  auto check = [&](const ExtBits q) {
    detail::ThreeHalves t{};
    bool root_exact = false;
    if (!detail::three_halves(from_bits(q), t)) {
      // Refused only at the largest remainder, R = (r + 1)^2 - 1.
      if (++failures <= 10) ADD_FAILURE() << "refused " << show(q);
      return;
    }
    const double error = mpfr.error_of(q, t, root_exact);
    largest = std::max(largest, std::abs(error));
    if (!(std::abs(error) < 1.0) || t.exact != root_exact || (t.exact && error != 0.0) ||
        (t.word[0] >> 62) == 0) {
      if (++failures <= 10) {
        ADD_FAILURE() << show(q) << ": error " << error << " 2^64, exact " << t.exact
                      << ", root exact " << root_exact << ", top word " << std::hex << t.word[0];
      }
    }
  };
  for (std::int32_t i = 0; i < 100'000; ++i) {
    check(normal(g, BIAS - 10'000 + static_cast<std::int32_t>(g.below(20'000))));
  }
  for (const HardCase& c : HARD_CASES) check(c.q);
  EXPECT_EQ(failures, 0);
  std::printf("largest |P - q^1.5 2^-exponent|: %.3f 2^64 (bound 1)\n", largest);
}

// x^0.5, x^2 and x^1 have fast paths of their own; exponents next to them and
// to 1.5 take MPFR's general path. All against mpfr_pow on any bit pattern.
TEST(PowOtherExponents, EqualMpfr) {
  struct Exponent {
    ExtBits y;
    std::int32_t cases;
  };
  Mpfr mpfr;
  Gen g(15);
  Tally t;
  const ExtBits specials[] = {{0, 0}, {0x8000, 0}, {0x7fff, TOP}, {0xffff, TOP}, {0x7fff, TOP | 1},
                              {0, 1}, {0x8000, 1}, {0x7ffe, ~0ull}, {0xfffe, ~0ull}, {1, TOP}};
  for (const Exponent e : {Exponent{{0x3ffe, TOP}, 20'000}, Exponent{{0x4000, TOP}, 20'000},
                           Exponent{{0x3fff, TOP}, 20'000}, Exponent{{0x3fff, TOP | 1}, 1'000},
                           Exponent{{0x3ffe, TOP | 1}, 1'000}, Exponent{{0x3fff, ~0ull}, 1'000},
                           Exponent{{0x3fff, 0xc000000000000001ull}, 1'000},
                           Exponent{{0xbfff, 0xc000000000000000ull}, 1'000}}) {
    auto check = [&](const ExtBits x) {
      t.check(x, bits_of(pow(from_bits(x), from_bits(e.y))), mpfr.pow(x, e.y),
              ("pow(x, " + show(e.y) + ")").c_str());
    };
    for (const ExtBits x : specials) check(x);
    for (std::int32_t i = 0; i < e.cases; ++i) check(any_value(g));
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}

// Exponents with more than 53 significant bits: the bits below a double's
// reach decide the result, so that neither the conversion of y nor a choice
// of fast path may round y to a double (which would make each of these
// 1.5, 0.5, 2, 1, 2^63 or an even integer). Against mpfr_pow on chosen and
// random bases; and values known without MPFR: (-1)^y for odd and for
// non-integer y, and (2^1000)^(1.5 + 2^-60) = 2^1500 (1 + 693.147... 2^-60),
// whose significand is 2^63 + 5545.18 rounded.
TEST(PowWideExponents, EqualMpfr) {
  struct WideExponent {
    ExtBits y;
    const char* what;
  };
  const WideExponent exponents[] = {
      {{0x3fff, 0xc000000000000008}, "1.5 + 2^-60"},
      {{0x3fff, 0xbfffffffffffffff}, "1.5 - 2^-63"},
      {{0x3ffe, 0x8000000000000400}, "0.5 + 2^-54"},
      {{0x4000, 0x8000000000000001}, "2 + 2^-62"},
      {{0x3ffe, 0xffffffffffffffff}, "1 - 2^-64"},
      {{0x403e, 0x8000000000000001}, "2^63 + 1"},
      {{0xc03e, 0x8000000000000001}, "-(2^63 + 1)"},
      {{0x403e, 0xffffffffffffffff}, "2^64 - 1"},
      {{0x403d, 0x8000000000000001}, "2^62 + 1/2"},
      {{0x403b, 0xc000000000000001}, "1.5 2^60 + 1/8"},
  };
  const ExtBits bases[] = {{0xbfff, TOP},      {0x3fff, TOP | 1},   {0x3ffe, ~0ull},
                           {0xbfff, TOP | 1},  {0xbffe, ~0ull},     {BIAS + 1000, TOP},
                           {BIAS - 1000, TOP}, {0x3ffe, 0xc000000000000000}, {0xc000, 0xc000000000000000},
                           {0x4002, 0xa000000000000000}, {0x8000, 0}, {0, 1}, {0x8000, 3}};
  Mpfr mpfr;
  Gen g(16);
  Tally t;
  for (const WideExponent& e : exponents) {
    auto check = [&](const ExtBits x) {
      t.check(x, bits_of(pow(from_bits(x), from_bits(e.y))), mpfr.pow(x, e.y),
              (std::string("pow(x, ") + e.what + ")").c_str());
    };
    for (const ExtBits x : bases) check(x);
    for (std::int32_t i = 0; i < 500; ++i) check(any_value(g));
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
  const ext minus_one = from_bits({0xbfff, TOP});
  for (const ExtBits odd : {ExtBits{0x403e, TOP | 1}, ExtBits{0x403e, ~0ull}}) {
    EXPECT_EQ(bits_of(pow(minus_one, from_bits(odd))), (ExtBits{0xbfff, TOP})) << show(odd);
  }
  for (const ExtBits fraction : {ExtBits{0x403d, TOP | 1}, ExtBits{0x403b, 0xc000000000000001}}) {
    const ext p = pow(minus_one, from_bits(fraction));
    EXPECT_FALSE(p == p) << show(fraction) << ": " << show(bits_of(p));
  }
  EXPECT_EQ(bits_of(pow(from_bits({BIAS + 1000, TOP}), from_bits({0x3fff, 0xc000000000000008}))),
            (ExtBits{BIAS + 1500, TOP + 5545}));
}

// Subnormals (exponent field 0): as bases, as exponents, and as the results
// of normal bases, against mpfr_pow. The exponents include those of the fast
// paths (1.5, 0.5, 2, 1) and wide ones.
TEST(PowSubnormals, EqualMpfr) {
  const ExtBits exponents[] = {
      {0x3fff, 0xc000000000000000}, {0x3ffe, TOP},  {0x4000, TOP},  {0x3fff, TOP},
      {0x3ffe, 0xc000000000000000}, {0x3fff, 0xa000000000000000} /* 1.25 */,
      {0x4000, 0xc000000000000000} /* 3 */, {0x3ff6, TOP} /* 2^-9 */, {0xbfff, TOP},
      {0xbffe, TOP}, {0x3fff, 0xc000000000000008}, {0x3fff, TOP | 1}, {0x4000, TOP | 1},
      {0x403e, TOP | 1}};
  Mpfr mpfr;
  Gen g(17);
  Tally t;
  auto subnormal = [&g] {
    return ExtBits{static_cast<std::uint16_t>(g.next() & 0x8000), g.next() >> (1 + g.below(63))};
  };
  auto check = [&](const ExtBits x, const ExtBits y, const char* what) {
    t.check(x, bits_of(pow(from_bits(x), from_bits(y))), mpfr.pow(x, y),
            (std::string(what) + " " + show(y)).c_str());
  };
  for (const ExtBits y : exponents) {
    for (const ExtBits x : {ExtBits{0, 1}, ExtBits{0x8000, 1}, ExtBits{0, ~0ull >> 1},
                            ExtBits{0, 0x4000000000000001}}) {
      check(x, y, "a subnormal base, exponent");
    }
    for (std::int32_t i = 0; i < 200; ++i) check(subnormal(), y, "a subnormal base, exponent");
    // x^y from 2^-16450 to 2^-16380: x = m 2^(t/y), t uniform in that range.
    const double y_value = static_cast<double>(dbl(from_bits(y)));
    if (y_value < 1.0) continue;
    for (std::int32_t i = 0; i < 200; ++i) {
      const double t_value = -16450.0 + static_cast<double>(g.below(7000)) / 100.0;
      const auto biased = static_cast<std::int32_t>(std::floor(t_value / y_value)) + BIAS;
      const std::uint64_t m = g.next() | TOP;
      const ExtBits x = biased >= 1 ? ExtBits{static_cast<std::uint16_t>(biased), m}
                                    : ExtBits{0, 1 - biased < 64 ? m >> (1 - biased) : 0};
      check(x, y, "a subnormal result, exponent");
    }
  }
  const ExtBits bases[] = {{0x4000, TOP},  {0x3ffe, TOP}, {0xc000, TOP}, {0, 0},
                           {0x8000, 0},    {0x7fff, TOP}, {0xffff, TOP}, {0x3fff, TOP},
                           {0xbfff, TOP},  {0, 1},        {BIAS + 16000, TOP}, {0x7ffe, ~0ull}};
  for (std::int32_t i = 0; i < 200; ++i) {
    const ExtBits y = i < 4 ? std::array<ExtBits, 4>{ExtBits{0, 1}, ExtBits{0x8000, 1},
                                                     ExtBits{0, ~0ull >> 1},
                                                     ExtBits{0x8000, ~0ull >> 1}}[i]
                            : subnormal();
    for (const ExtBits x : bases) check(x, y, "a subnormal exponent");
    check(any_value(g), y, "a subnormal exponent");
  }
  EXPECT_EQ(t.failures, 0) << "of " << t.cases;
}

}  // namespace
}  // namespace oscillg
