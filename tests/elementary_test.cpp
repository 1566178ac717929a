// exp and sin of ext: the fast evaluations and their rounding test
// (runtime/elementary_internal.hpp) against GNU MPFR.
//
// - The tables: every constant is the integer nearest its real value.
// - The error bounds: on random and on chosen arguments the fast
//   evaluation's distance to the exact value (MPFR at 256 bits) stays within
//   the bound it states.
// - The rounding test narrowed by the test hook: the results stay MPFR's
//   while the slow path runs for the calls it should.
// - The results: bit for bit MPFR's correctly rounded ones, on 10^7 random
//   arguments per function in the integrand's ranges (exp on [-60, 0], sin on
//   [0, 60]; half of them doubles, as the program passes them, half with all
//   64 bits of significand), in shards that CTest runs in parallel.
// - Hard cases: arguments whose exact value lies unusually close to a
//   midpoint between two neighbours of the format, found by
//   tools/search-hard-cases; they take the slow path and give MPFR's bits.
// - The domain's edges: arguments next to the multiples of pi/2 and of
//   ln2/256, the ends of the domains, tiny arguments and special values.
// - The conversions between the format and MPFR, against the values MPFR
//   reads from text; subnormal arguments and results, against MPFR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/elementary_internal.hpp"
#include "runtime/elementary_tables.hpp"
#include "runtime/ext_format.hpp"
#include "runtime/extended.hpp"
#include "tests/ext_bits_text.hpp"

#define MPFR_USE_INTMAX_T 1
#include <mpfr.h>

namespace oscillg {
namespace {

using elementary::Approximation;
using elementary::u128;
using ext_format::BIAS;
using ext_format::EXPMAX;
constexpr mpfr_prec_t EXACT = 256;  // the precision of the "exact" values

// A finite value of the format into MPFR, exactly (precision 64 or more); the
// tests' own, so that their exact values do not rest on elementary::to_mpfr.
void set_exact(mpfr_ptr to, const ExtBits b) {
  const std::int32_t e = ext_format::biased_exponent(b.sign_exponent);
  mpfr_set_uj_2exp(to, b.significand, (e == 0 ? 1 : e) - BIAS - 63, MPFR_RNDN);
  if ((b.sign_exponent & 0x8000) != 0) mpfr_neg(to, to, MPFR_RNDN);
}

// to + w, exact where the precision holds the sum.
void add_u64(mpfr_ptr to, const std::uint64_t w) {
  MPFR_DECL_INIT(word, 64);
  mpfr_set_uj(word, w, MPFR_RNDN);
  mpfr_add(to, to, word, MPFR_RNDN);
}

void set_u128(mpfr_ptr to, const u128 v) {
  mpfr_set_uj_2exp(to, static_cast<std::uint64_t>(v >> 64), 64, MPFR_RNDN);
  add_u64(to, static_cast<std::uint64_t>(v));  // exact at 128 bits or more
}

struct Function {
  const char* name;
  bool (*approximate)(ExtBits, Approximation&);
  ext (*call)(ext);
  ext (*mpfr)(ext);
  int (*exact)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
};
const Function EXP{"exp", elementary::exp_approximation, [](ext x) { return exp(x); },
                   elementary::exp_mpfr, mpfr_exp};
const Function SIN{"sin", elementary::sin_approximation, [](ext x) { return sin(x); },
                   elementary::sin_mpfr, mpfr_sin};

// The exact value (256 bits) of f at x, and an approximation's error in
// units of its y, as a signed number of units.
class Exact {
 public:
  Exact() { mpfr_inits2(EXACT, x_, v_, y_, static_cast<mpfr_ptr>(nullptr)); }
  ~Exact() { mpfr_clears(x_, v_, y_, static_cast<mpfr_ptr>(nullptr)); }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;

  void evaluate(const Function& f, const ExtBits x) {
    set_exact(x_, x);
    f.exact(v_, x_, MPFR_RNDN);
  }
  // (y - exact 2^(127 - exponent)) with the sign of the approximation.
  double error_units(const Approximation& a) {
    set_u128(y_, a.y);
    if (a.negative) mpfr_neg(y_, y_, MPFR_RNDN);
    mpfr_mul_2si(y_, y_, a.exponent - 127, MPFR_RNDN);  // the approximation's value
    mpfr_sub(y_, y_, v_, MPFR_RNDN);
    mpfr_mul_2si(y_, y_, 127 - a.exponent, MPFR_RNDN);
    return mpfr_get_d(y_, MPFR_RNDN) * (a.negative ? -1.0 : 1.0);
  }
  // The distance of the exact value to the nearest midpoint between two
  // neighbours of the format, in units in the last place (normal results).
  double midpoint_distance() {
    mpfr_abs(y_, v_, MPFR_RNDN);
    const mpfr_exp_t e = mpfr_get_exp(y_);    // |v| in [2^(e-1), 2^e)
    mpfr_mul_2si(y_, y_, 64 - e, MPFR_RNDN);  // now in [2^63, 2^64): ulps
    mpfr_frac(y_, y_, MPFR_RNDN);
    mpfr_sub_d(y_, y_, 0.5, MPFR_RNDN);
    return std::fabs(mpfr_get_d(y_, MPFR_RNDN));
  }

 private:
  mpfr_t x_, v_, y_;
};

// Arguments.
ExtBits bits_of_double(const double d) { return bits_of(ext(d)); }
// Random low bits below a double's 53, within the binade: a full 64-bit significand.
ExtBits widen_randomly(const double d, std::mt19937_64& rng) {
  ExtBits b = bits_of_double(d);
  if ((b.sign_exponent & EXPMAX) != 0) b.significand |= rng() & 0x7ff;
  return b;
}
// x uniform in [lo, hi], a double for even i and a full significand for odd i.
ExtBits uniform_argument(const double lo, const double hi, std::mt19937_64& rng,
                         const std::int64_t i) {
  const double d = std::uniform_real_distribution<double>(lo, hi)(rng);
  return (i & 1) == 0 ? bits_of_double(d) : widen_randomly(d, rng);
}
// |x| = 2^t with t uniform in [lo, hi], either sign, a full significand.
ExtBits log_uniform_argument(const double lo, const double hi, std::mt19937_64& rng) {
  const double t = std::uniform_real_distribution<double>(lo, hi)(rng);
  ExtBits b = widen_randomly(std::exp2(t), rng);
  if ((rng() & 1) != 0) b.sign_exponent |= 0x8000;
  return b;
}
// The value n units in the last place above b in magnitude (n < 0: below),
// staying a value of the format where it crosses a power of two.
ExtBits step(ExtBits b, const std::int64_t n) {
  const std::uint64_t m = b.significand + static_cast<std::uint64_t>(n);
  if (n > 0 && m < b.significand) {  // past 2^64: the binade above
    b.significand = (m >> 1) | (1ull << 63);
    ++b.sign_exponent;
  } else if (n < 0 && (m >> 63) == 0) {  // below 2^63: the binade below, or subnormal
    const bool least_normal = (b.sign_exponent & EXPMAX) == 1;
    b.significand = least_normal ? m : m << 1;
    --b.sign_exponent;
  } else {
    b.significand = m;
  }
  return b;
}

// The value of the format nearest a positive normal MPFR value.
ExtBits nearest_ext(mpfr_srcptr v) {
  MPFR_DECL_INIT(rounded, 64);
  mpfr_set(rounded, v, MPFR_RNDN);
  const mpfr_exp_t e = mpfr_get_exp(rounded);  // in [2^(e-1), 2^e)
  mpfr_mul_2si(rounded, rounded, 64 - e, MPFR_RNDN);
  return {static_cast<std::uint16_t>(e - 1 + BIAS), mpfr_get_uj(rounded, MPFR_RNDN)};
}

// The margin of the rounding test for the lifetime of the object.
class ExtraMargin {
 public:
  explicit ExtraMargin(const std::uint64_t units) { elementary::set_extra_margin(units); }
  ~ExtraMargin() { elementary::set_extra_margin(0); }
  ExtraMargin(const ExtraMargin&) = delete;
  ExtraMargin& operator=(const ExtraMargin&) = delete;
};

// ---------------------------------------------------------------------------
// The tables: each entry is within half a unit of its real value.

class NearestInteger {
 public:
  NearestInteger() { mpfr_inits2(1000, v_, n_, static_cast<mpfr_ptr>(nullptr)); }
  ~NearestInteger() { mpfr_clears(v_, n_, static_cast<mpfr_ptr>(nullptr)); }
  NearestInteger(const NearestInteger&) = delete;
  NearestInteger& operator=(const NearestInteger&) = delete;
  mpfr_ptr value() { return v_; }
  // |value 2^scale - words| < 1/2, the words from the most significant down.
  bool holds(const long scale, const std::vector<std::uint64_t>& words) {
    mpfr_set_ui(n_, 0, MPFR_RNDN);
    for (const std::uint64_t w : words) {
      mpfr_mul_2ui(n_, n_, 64, MPFR_RNDN);
      add_u64(n_, w);
    }
    mpfr_mul_2si(n_, n_, -scale, MPFR_RNDN);
    mpfr_sub(n_, n_, v_, MPFR_RNDN);
    mpfr_abs(n_, n_, MPFR_RNDN);
    mpfr_mul_2si(n_, n_, scale, MPFR_RNDN);
    return mpfr_cmp_d(n_, 0.5) < 0;
  }

 private:
  mpfr_t v_, n_;
};

TEST(ElementaryTables, NearestIntegers) {
  namespace t = elementary_tables;
  NearestInteger n;
  mpfr_const_log2(n.value(), MPFR_RNDN);
  EXPECT_TRUE(n.holds(126, {t::LN2_256[0], t::LN2_256[1]})) << "ln2 2^126";
  mpfr_ui_div(n.value(), 256, n.value(), MPFR_RNDN);
  EXPECT_TRUE(n.holds(55, {t::INV_LN2_256})) << "256/ln2 2^55";
  mpfr_const_pi(n.value(), MPFR_RNDN);
  mpfr_div_2ui(n.value(), n.value(), 1, MPFR_RNDN);
  EXPECT_TRUE(n.holds(191, {t::PI_OVER_2[0], t::PI_OVER_2[1], t::PI_OVER_2[2]})) << "pi/2 2^191";
  mpfr_ui_div(n.value(), 1, n.value(), MPFR_RNDN);
  EXPECT_TRUE(n.holds(62, {t::TWO_OVER_PI})) << "2/pi 2^62";
  for (int i = 0; i < 256; ++i) {
    mpfr_set_si_2exp(n.value(), i, -8, MPFR_RNDN);
    mpfr_exp2(n.value(), n.value(), MPFR_RNDN);
    EXPECT_TRUE(n.holds(127, {t::EXP2_256[i][0], t::EXP2_256[i][1]})) << "2^(" << i << "/256)";
  }
}

// ---------------------------------------------------------------------------
// The fixed point's product: mulhi is floor(a b / 2^128), exactly.

TEST(ElementaryFastPath, MulhiIsTheFloorOfTheProduct) {
  std::mt19937_64 rng(301);
  const u128 ones = ~static_cast<u128>(0);
  std::vector<std::pair<u128, u128>> pairs = {
      {0, 0},
      {ones, ones},
      {ones, 1},
      {static_cast<u128>(1) << 127, static_cast<u128>(1) << 127},
      {ones >> 64, ones >> 64},
      {ones << 64, ones >> 64},
      {ones << 64, ones << 64}};
  for (int i = 0; i < 20'000; ++i) {
    // Words that are all ones, all zeros or random, to reach every carry.
    auto word = [&rng] {
      const std::uint64_t kind = rng() % 4;
      return kind == 0 ? ~0ull : kind == 1 ? 0ull : rng();
    };
    std::uint64_t w[4];
    for (std::uint64_t& v : w) v = word();
    pairs.emplace_back((static_cast<u128>(w[0]) << 64) | w[1],
                       (static_cast<u128>(w[2]) << 64) | w[3]);
  }
  MPFR_DECL_INIT(x, 256);
  MPFR_DECL_INIT(y, 256);
  MPFR_DECL_INIT(product, 256);
  MPFR_DECL_INIT(got, 256);
  for (const auto& [a, b] : pairs) {
    set_u128(x, a);
    set_u128(y, b);
    mpfr_mul(product, x, y, MPFR_RNDN);  // exact: 256 bits
    mpfr_div_2ui(product, product, 128, MPFR_RNDN);
    mpfr_floor(product, product);
    set_u128(got, elementary::mulhi(a, b));
    ASSERT_TRUE(mpfr_equal_p(got, product))
        << std::hex << static_cast<std::uint64_t>(a >> 64) << ":" << static_cast<std::uint64_t>(a)
        << " * " << static_cast<std::uint64_t>(b >> 64) << ":" << static_cast<std::uint64_t>(b);
  }
}

// ---------------------------------------------------------------------------
// The error bounds.

// The largest |error|/bound met, over the arguments the fast path takes, for
// each bound (exp's, or sin's from the sine and from the cosine polynomial).
struct Worst {
  double ratio[2] = {0.0, 0.0};
  ExtBits at[2]{};
  std::int64_t taken = 0;
};

void check_bound(const Function& f, const ExtBits x, Exact& exact, Worst& worst) {
  Approximation a{};
  if (!f.approximate(x, a)) return;
  ++worst.taken;
  ASSERT_TRUE((a.y >> 127) == 1) << f.name << " " << show(x) << ": y not normalised";
  exact.evaluate(f, x);
  const double error = exact.error_units(a);
  const double ratio = std::fabs(error) / static_cast<double>(a.bound);
  ASSERT_LE(ratio, 1.0) << f.name << "(" << show(x) << "): error " << error << " units, bound "
                        << a.bound;
  const int branch = a.bound == elementary::COS_BOUND ? 1 : 0;
  if (ratio > worst.ratio[branch]) {
    worst.ratio[branch] = ratio;
    worst.at[branch] = x;
  }
}

void report(const Function& f, const char* set, const Worst& worst, const std::int64_t tried) {
  std::printf(
      "%s, %s: %lld of %lld arguments in the fast path's domain; largest error %.4f of the "
      "bound at %s",
      f.name, set, static_cast<long long>(worst.taken), static_cast<long long>(tried),
      worst.ratio[0], show(worst.at[0]).c_str());
  if (&f == &SIN) {
    std::printf(" (sine polynomial), %.4f at %s (cosine polynomial)", worst.ratio[1],
                show(worst.at[1]).c_str());
  }
  std::printf("\n");
}

constexpr std::int64_t BOUND_SAMPLE = 100'000;

TEST(ElementaryFastPath, ExpErrorWithinBound) {
  Exact exact;
  std::mt19937_64 rng(101);
  Worst uniform, wide, near_steps, ends;
  for (std::int64_t i = 0; i < BOUND_SAMPLE; ++i) {
    check_bound(EXP, uniform_argument(-60.0, 0.0, rng, i), exact, uniform);
  }
  report(EXP, "uniform on [-60, 0]", uniform, BOUND_SAMPLE);
  for (std::int64_t i = 0; i < BOUND_SAMPLE; ++i) {
    check_bound(EXP, log_uniform_argument(-80.0, std::log2(11356.0), rng), exact, wide);
  }
  report(EXP, "|x| = 2^t, t uniform on [-80, 13.47], either sign", wide, BOUND_SAMPLE);
  // Next to the multiples of ln2/256, where r is near 0 or near ln2/256 and
  // the estimate of k may be one off: the nearest values of the format to
  // k ln2/256 and their neighbours.
  NearestInteger multiple;
  std::int64_t tried = 0;
  for (int j = 0; j < 2000; ++j) {
    const auto k = static_cast<long>(rng() % 8'380'000) - 4'190'000;
    if (k == 0) continue;
    mpfr_const_log2(multiple.value(), MPFR_RNDN);
    mpfr_mul_si(multiple.value(), multiple.value(), std::labs(k), MPFR_RNDN);
    mpfr_div_2ui(multiple.value(), multiple.value(), 8, MPFR_RNDN);
    ExtBits center = nearest_ext(multiple.value());
    if (k < 0) center.sign_exponent |= 0x8000;
    for (std::int64_t s = -4; s <= 4; ++s, ++tried)
      check_bound(EXP, step(center, s), exact, near_steps);
  }
  report(EXP, "next to multiples of ln2/256", near_steps, tried);
  // All of these lie in the domain: the fast path takes every one.
  EXPECT_EQ(uniform.taken, BOUND_SAMPLE);
  EXPECT_EQ(wide.taken, BOUND_SAMPLE);
  EXPECT_EQ(near_steps.taken, tried);
  // The ends of the domain.
  const double edges[] = {11355.0,  -11355.0, 0x1p-64,  -0x1p-64, 0x1p-65,   -0x1p-65, 0x1p-71,
                          -0x1p-71, 0x1p-72,  -0x1p-72, 0x1p-120, -0x1p-120, 1.0,      -1.0};
  tried = 0;
  for (const double d : edges) {
    for (std::int64_t s = -3; s <= 3; ++s, ++tried)
      check_bound(EXP, step(bits_of_double(d), s), exact, ends);
  }
  report(EXP, "ends of the domain", ends, tried);
  EXPECT_EQ(ends.taken, tried - 6);  // all but the six beyond +-11355
}

TEST(ElementaryFastPath, SinErrorWithinBound) {
  Exact exact;
  std::mt19937_64 rng(102);
  Worst uniform, wide, near_multiples, ends;
  for (std::int64_t i = 0; i < BOUND_SAMPLE; ++i) {
    check_bound(SIN, uniform_argument(0.0, 60.0, rng, i), exact, uniform);
  }
  report(SIN, "uniform on [0, 60]", uniform, BOUND_SAMPLE);
  for (std::int64_t i = 0; i < BOUND_SAMPLE; ++i) {
    check_bound(SIN, log_uniform_argument(-80.0, 6.0, rng), exact, wide);
  }
  report(SIN, "|x| = 2^t, t uniform on [-80, 6], either sign", wide, BOUND_SAMPLE);
  // Next to the multiples of pi/4: the reduced argument near 0 (k pi/2) and
  // near +-pi/4, where the estimate of k may be one off.
  NearestInteger pi;
  std::int64_t tried = 0;
  for (int j = 1; j <= 81; ++j) {
    mpfr_const_pi(pi.value(), MPFR_RNDN);
    mpfr_mul_si(pi.value(), pi.value(), j, MPFR_RNDN);
    mpfr_div_2ui(pi.value(), pi.value(), 2, MPFR_RNDN);
    const ExtBits center = nearest_ext(pi.value());
    for (std::int64_t s = -20; s <= 20; ++s, ++tried) {
      check_bound(SIN, step(center, s), exact, near_multiples);
      ExtBits negative = step(center, s);
      negative.sign_exponent |= 0x8000;
      check_bound(SIN, negative, exact, near_multiples);
    }
  }
  report(SIN, "next to multiples of pi/4, either sign", near_multiples, 2 * tried);
  EXPECT_EQ(uniform.taken, BOUND_SAMPLE);
  EXPECT_EQ(wide.taken, BOUND_SAMPLE);
  EXPECT_EQ(near_multiples.taken, 2 * tried);
  const ExtBits edges[] = {bits_of_double(0.5),
                           bits_of_double(64.0),
                           bits_of_double(0x1p-33),
                           bits_of_double(0x1p-64),
                           {1, 1ull << 63} /* the least normal number */,
                           bits_of_double(0.7853981633974483)};
  tried = 0;
  for (const ExtBits b : edges) {
    for (std::int64_t s = -3; s <= 3; ++s, ++tried) check_bound(SIN, step(b, s), exact, ends);
  }
  report(SIN, "ends of the domain", ends, tried);
  EXPECT_EQ(ends.taken, tried - 7);  // all but 64 and above, and the subnormals
}

// ---------------------------------------------------------------------------
// The rounding test narrowed by the test hook.

// With an extra margin of 2^62 units the rounding test fails for about half
// of the arguments, and with the largest margin for all: the results stay
// MPFR's, and the slow path counts one call for each one it took.
void check_narrowed(const Function& f, const double lo, const double hi, const std::uint64_t seed) {
  constexpr std::int64_t N = 20'000;
  std::mt19937_64 rng(seed);
  for (const std::uint64_t margin : {1ull << 62, ~0ull}) {
    const ExtraMargin narrowed(margin);
    const std::uint64_t before = elementary::slow_path_count();
    for (std::int64_t i = 0; i < N; ++i) {
      const ext x = from_bits(uniform_argument(lo, hi, rng, i));
      const ExtBits got = bits_of(f.call(x));
      const ExtBits expected = bits_of(f.mpfr(x));
      ASSERT_EQ(got, expected) << f.name << "(" << show(bits_of(x)) << ") with margin " << margin
                               << ": " << show(got) << ", MPFR " << show(expected);
    }
    const std::uint64_t slow = elementary::slow_path_count() - before;
    std::printf("%s with an extra margin of %llu units: %llu of %lld calls took the slow path\n",
                f.name, static_cast<unsigned long long>(margin),
                static_cast<unsigned long long>(slow), static_cast<long long>(N));
    if (margin == ~0ull) {
      EXPECT_EQ(slow, static_cast<std::uint64_t>(N)) << f.name;
    } else {  // the low word's distance to 2^63 is below 2^62 for about half
      EXPECT_GT(slow, static_cast<std::uint64_t>(N * 2 / 5)) << f.name;
      EXPECT_LT(slow, static_cast<std::uint64_t>(N * 3 / 5)) << f.name;
    }
  }
  // And with the hook back at 0, a fresh sample takes the fast path.
  const std::uint64_t before = elementary::slow_path_count();
  for (std::int64_t i = 0; i < N; ++i) (void)f.call(from_bits(uniform_argument(lo, hi, rng, i)));
  EXPECT_LE(elementary::slow_path_count() - before, 1u) << f.name;
}

TEST(ElementaryFastPath, NarrowedRoundingTestFallsBackToMpfr) {
  check_narrowed(EXP, -60.0, 0.0, 201);
  check_narrowed(SIN, 0.0, 60.0, 202);
}

// ---------------------------------------------------------------------------
// The results against MPFR's on 10^7 random arguments per function, in
// shards of 500,000 (CTest runs them in parallel).

constexpr std::int64_t SHARDS = 20;
constexpr std::int64_t PER_SHARD = 500'000;

class ElementaryRandom : public testing::TestWithParam<std::int64_t> {};

void check_shard(const Function& f, const double lo, const double hi, const std::int64_t shard) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(1000 + shard) ^
                      (f.exact == mpfr_sin ? 1u << 20 : 0u));
  const std::uint64_t before = elementary::slow_path_count();
  std::int64_t wrong = 0;
  for (std::int64_t i = 0; i < PER_SHARD; ++i) {
    const ext x = from_bits(uniform_argument(lo, hi, rng, i));
    const ExtBits got = bits_of(f.call(x));
    const ExtBits expected = bits_of(f.mpfr(x));
    if (got != expected && ++wrong <= 5) {
      ADD_FAILURE() << f.name << "(" << show(bits_of(x)) << ") = " << show(got) << ", MPFR "
                    << show(expected);
    }
  }
  EXPECT_EQ(wrong, 0) << f.name << ": results unlike MPFR's in shard " << shard;
  std::printf("%s shard %lld: %lld arguments, %llu took the slow path\n", f.name,
              static_cast<long long>(shard), static_cast<long long>(PER_SHARD),
              static_cast<unsigned long long>(elementary::slow_path_count() - before));
}

TEST_P(ElementaryRandom, ExpOnMinus60To0) { check_shard(EXP, -60.0, 0.0, GetParam()); }
TEST_P(ElementaryRandom, SinOn0To60) { check_shard(SIN, 0.0, 60.0, GetParam()); }
INSTANTIATE_TEST_SUITE_P(Shard, ElementaryRandom, testing::Range<std::int64_t>(0, SHARDS));

// ---------------------------------------------------------------------------
// The domains' edges: MPFR's bits, and the path each argument takes.

enum class Path { Fast, Slow };

struct EdgeCase {
  const char* what;
  const Function* f;
  ExtBits x;
  Path path;
};

// The bits of f(x) are MPFR's, and the call took the path given.
void check_edge(const EdgeCase& c) {
  const ext x = from_bits(c.x);
  const std::uint64_t before = elementary::slow_path_count();
  const ExtBits got = bits_of(c.f->call(x));
  const std::uint64_t slow = elementary::slow_path_count() - before;
  const ExtBits expected = bits_of(c.f->mpfr(x));
  const bool nan = (expected.sign_exponent & EXPMAX) == EXPMAX && (expected.significand << 1) != 0;
  if (nan) {
    EXPECT_FALSE(from_bits(got) == from_bits(got)) << c.what;
  } else {
    EXPECT_EQ(got, expected) << c.what << ": " << c.f->name << "(" << show(c.x)
                             << ") = " << show(got) << ", MPFR " << show(expected);
  }
  EXPECT_EQ(slow, c.path == Path::Slow ? 1u : 0u)
      << c.what << ": " << c.f->name << "(" << show(c.x) << ") took the other path";
}

ExtBits negated(ExtBits b) {
  b.sign_exponent ^= 0x8000;
  return b;
}

TEST(ElementaryFastPath, EdgesOfTheDomains) {
  const ExtBits max_exp = bits_of_double(11355.0);
  const ExtBits inf = bits_of_double(std::numeric_limits<double>::infinity());
  const ExtBits nan = bits_of_double(std::numeric_limits<double>::quiet_NaN());
  const ExtBits below_64 = step(bits_of_double(64.0), -1);
  const std::vector<EdgeCase> cases = {
      {"the largest argument of exp's domain", &EXP, max_exp, Path::Fast},
      {"one unit above", &EXP, step(max_exp, 1), Path::Slow},
      {"its negative", &EXP, negated(max_exp), Path::Fast},
      {"one unit below", &EXP, negated(step(max_exp, 1)), Path::Slow},
      {"the top binade", &EXP, bits_of_double(11356.5), Path::Slow},
      {"overflow", &EXP, bits_of_double(11357.0), Path::Slow},
      {"the bottom of the normal range", &EXP, bits_of_double(-11355.13), Path::Slow},
      {"a subnormal result", &EXP, bits_of_double(-11390.25), Path::Slow},
      {"2^-63", &EXP, bits_of_double(0x1p-63), Path::Fast},
      {"-2^-64", &EXP, bits_of_double(-0x1p-64), Path::Fast},
      {"2^-72", &EXP, bits_of_double(0x1p-72), Path::Fast},
      {"-2^-72", &EXP, bits_of_double(-0x1p-72), Path::Fast},
      {"2^-140 (truncated in the reduction)", &EXP, bits_of_double(0x1p-140), Path::Fast},
      {"-2^-140", &EXP, bits_of_double(-0x1p-140), Path::Fast},
      {"the least normal number", &EXP, {1, 1ull << 63}, Path::Fast},
      {"a subnormal argument", &EXP, {0x8000, 1}, Path::Slow},
      {"zero", &EXP, {0, 0}, Path::Slow},
      {"-infinity", &EXP, negated(inf), Path::Slow},
      {"NaN", &EXP, nan, Path::Slow},
      {"the largest argument of sin's domain", &SIN, below_64, Path::Fast},
      {"64", &SIN, bits_of_double(64.0), Path::Slow},
      {"-64 one unit up", &SIN, negated(below_64), Path::Fast},
      {"1e22", &SIN, bits_of_double(1.0E22), Path::Slow},
      {"the least normal number", &SIN, {1, 1ull << 63}, Path::Fast},
      {"minus the least normal number", &SIN, {0x8001, 1ull << 63}, Path::Fast},
      {"a subnormal argument", &SIN, {0, 12345}, Path::Slow},
      {"-0", &SIN, {0x8000, 0}, Path::Slow},
      {"infinity", &SIN, inf, Path::Slow},
      {"NaN", &SIN, nan, Path::Slow},
      {"the last double below 1/2 (no reduction)", &SIN, step(bits_of_double(0.5), -1), Path::Fast},
      {"1/2 (the first reduced)", &SIN, bits_of_double(0.5), Path::Fast},
  };
  for (const EdgeCase& c : cases) check_edge(c);
}

// Next to each multiple of pi/2 in the domain, the reduced argument r is as
// small as it gets: its relative accuracy is what the bound of the sine
// branch rests on. Near the even multiples it is never below 2^-72 in the
// domain (the fast path would leave such an argument to MPFR): the nearest
// value of the format to j pi, j = 1 ... 20, is 2^-64.67 from it at the
// least, at 10 pi (and 2^-65.67 at 5 pi/2, for the cosine branch).
TEST(ElementaryFastPath, NextToMultiplesOfHalfPi) {
  Exact exact;
  NearestInteger multiple;
  double least_even = 1.0;
  std::int64_t checked = 0;
  for (int k = 1; k <= 40; ++k) {
    mpfr_const_pi(multiple.value(), MPFR_RNDN);
    mpfr_mul_si(multiple.value(), multiple.value(), k, MPFR_RNDN);
    mpfr_div_2ui(multiple.value(), multiple.value(), 1, MPFR_RNDN);
    const ExtBits center = nearest_ext(multiple.value());
    for (std::int64_t s = -2; s <= 2; ++s) {
      for (const ExtBits x : {step(center, s), negated(step(center, s))}) {
        MPFR_DECL_INIT(r, 64);
        set_exact(r, x);
        mpfr_abs(r, r, MPFR_RNDN);
        MPFR_DECL_INIT(distance, EXACT);
        mpfr_sub(distance, r, multiple.value(), MPFR_RNDN);
        const double log2_r = std::log2(std::fabs(mpfr_get_d(distance, MPFR_RNDN)));
        if (k % 2 == 0) least_even = std::min(least_even, log2_r);
        EXPECT_TRUE(k % 2 == 1 || log2_r >= -72.0) << k << " pi/2";
        check_edge({"next to a multiple of pi/2", &SIN, x, Path::Fast});
        ++checked;
      }
    }
  }
  std::printf(
      "%lld arguments next to multiples of pi/2; the least |r| near an even multiple "
      "2^%.2f\n",
      static_cast<long long>(checked), least_even);
}

// ---------------------------------------------------------------------------
// Hard cases: arguments whose exact value lies within 2^-34.5 units in the
// last place of a midpoint between two neighbours of the format, nearer
// than the fast evaluations' bounds can settle (exp 2^-31.2 ulp; sin 2^-27.9
// from the sine polynomial and 2^-32.9 from the cosine polynomial). Found by
//   tools/search-hard-cases exp|sin [--doubles] --blocks 2000000 --threads 14 --threshold 0x1p-33
// (2000000 blocks of 2^16 consecutive arguments, 1.3e11 arguments, from
// random starting points of [-60, 0] and [0, 60]; seed 1), the six nearest
// of each search; then exp(2^-64) and exp(-2^-65), whose exact values lie
// 2^-129 above the midpoint 1 + 2^-64 and 2^-131 above 1 - 2^-65.

struct HardCase {
  const Function* f;
  ExtBits x;
  double log2_distance;  // to the midpoint, in ulps, as the search found it
};

const HardCase HARD_CASES[] = {
    // exp, all values of the format in [-60, 0]
    {&EXP, {0xc004, 0xbd4300ff33b56b45}, -38.22},  // -47.315433490305945047
    {&EXP, {0xc004, 0xd1b27a1888230180}, -36.32},  // -52.424293883618476197
    {&EXP, {0xc004, 0xba9e63b7eb0832e7}, -36.23},  // -46.654677270622459864
    {&EXP, {0xbffe, 0x897c37ac8aa8eb41}, -35.81},  // -0.5370516582721937445
    {&EXP, {0xc004, 0x991f940227230df3}, -35.71},  // -38.280838044775704131
    {&EXP, {0xc004, 0xbf0384f0d3a68e0d}, -35.61},  // -47.753436816137435673
    // exp, doubles in [-60, 0]
    {&EXP, {0xc003, 0xb5768a56e4a50000}, -38.21},  // -22.682881049015691133
    {&EXP, {0xc003, 0xf1535c96937f3800}, -37.87},  // -30.165703941704034463
    {&EXP, {0xc004, 0xb14f02a0b6962800}, -37.55},  // -44.32715846170825813
    {&EXP, {0xc000, 0x93c59df6edabd800}, -36.94},  // -2.3089365874681653246
    {&EXP, {0xc002, 0x8c43363c4aff9000}, -36.86},  // -8.7664091448968726183
    {&EXP, {0xc003, 0x90e30cb56dc80000}, -36.68},  // -18.110864083683736681
    // sin, all values of the format in [0, 60]
    {&SIN, {0x4003, 0x9d957307cb2a316e}, -36.65},  // 19.697973309409711997
    {&SIN, {0x4003, 0xc41843bd88b3c748}, -35.57},  // 24.511847954496690641
    {&SIN, {0x4004, 0xa801196ae9e2b9b0}, -35.37},  // 42.00107352306866354
    {&SIN, {0x4000, 0xe70b0453ca52880b}, -35.35},  // 3.6100474184288846604
    {&SIN, {0x4004, 0xc407ca1fcf61b0ba}, -34.89},  // 49.00760698035485128
    {&SIN, {0x4004, 0xb5f4d47a0085cd0f}, -34.79},  // 45.489091783792400977
    // sin, doubles in [0, 60]
    {&SIN, {0x4003, 0xcae43f321219a000}, -39.97},  // 25.361448661019679207
    {&SIN, {0x4002, 0xd27af5bf04865000}, -36.60},  // 13.15501951805380898
    {&SIN, {0x4004, 0xd723c9a611792800}, -35.05},  // 53.784948916260226781
    {&SIN, {0x4004, 0x9d8540ab3a328000}, -34.70},  // 39.380129504611090852
    {&SIN, {0x4003, 0xbde716e5e447b000}, -34.57},  // 23.73783664324670184
    {&SIN, {0x4004, 0xecb0499534b47000}, -34.56},  // 59.172155696241233613
    // exp of tiny arguments
    {&EXP, {0x3fbf, 1ull << 63}, -66.0},  // 2^-64
    {&EXP, {0xbfbe, 1ull << 63}, -67.0},  // -2^-65
};

// Each is as near a midpoint as the table says, in the fast path's domain
// with its error within the bound, takes the slow path and gives MPFR's bits;
// so do the sines of the negated arguments.
TEST(ElementaryHardCases, TakeTheSlowPathAndGiveMpfrsBits) {
  Exact exact;
  for (const HardCase& c : HARD_CASES) {
    exact.evaluate(*c.f, c.x);
    const double distance = exact.midpoint_distance();
    EXPECT_NEAR(std::log2(distance), c.log2_distance, 0.01) << c.f->name << "(" << show(c.x) << ")";
    Approximation a{};
    ASSERT_TRUE(c.f->approximate(c.x, a)) << c.f->name << "(" << show(c.x) << ")";
    EXPECT_LE(std::fabs(exact.error_units(a)), static_cast<double>(a.bound)) << show(c.x);
    check_edge({"a hard case", c.f, c.x, Path::Slow});
    if (c.f == &SIN) check_edge({"a hard case, negated", c.f, negated(c.x), Path::Slow});
  }
}

// ---------------------------------------------------------------------------
// The conversions between the format and MPFR (elementary::to_mpfr and
// from_mpfr, which the slow paths and the tests of pow use) against the
// values MPFR reads from their hexadecimal text: all 64 bits of the
// significand, subnormals (exponent field 0, scaled as the least normal
// binade), signed zeros and infinities.

struct Conversion {
  ExtBits bits;
  const char* text;  // m 2^e, m the significand
};

const Conversion CONVERSIONS[] = {
    {{0x3fff, 1ull << 63}, "0x8000000000000000p-63"},
    {{0x3fff, 0xc000000000000001}, "0xc000000000000001p-63"},  // 1.5 + 2^-62
    {{0x3fff, 0xc000000000000008}, "0xc000000000000008p-63"},  // 1.5 + 2^-60
    {{0x403e, 0x8000000000000001}, "0x8000000000000001p0"},    // 2^63 + 1
    {{0xbffe, 0xaaaaaaaaaaaaaaab}, "-0xaaaaaaaaaaaaaaabp-64"},
    {{0x0000, 0x0000000000000001}, "0x1p-16445"},  // the least subnormal
    {{0x8000, 0x4000000000000001}, "-0x4000000000000001p-16445"},
    {{0x0000, 0x7fffffffffffffff}, "0x7fffffffffffffffp-16445"},  // the largest subnormal
    {{0x0001, 0x8000000000000000}, "0x8000000000000000p-16445"},  // the least normal
    {{0x8001, 0xffffffffffffffff}, "-0xffffffffffffffffp-16445"},
    {{0x0002, 0x8000000000000001}, "0x8000000000000001p-16444"},
    {{0x7ffe, 0xffffffffffffffff}, "0xffffffffffffffffp16320"},  // the largest finite
    {{0x0000, 0}, "0"},
    {{0x8000, 0}, "-0"},
    {{0x7fff, 1ull << 63}, "@Inf@"},
    {{0xffff, 1ull << 63}, "-@Inf@"},
};

// The patterns the x87 takes as invalid operands (unnormals, pseudo-infinities,
// pseudo-NaNs: a nonzero exponent field with the integer bit clear) give the
// default NaN, as an operation of the type does; well-formed neighbours do
// not.
TEST(ElementaryInvalidOperands, GiveTheDefaultNan) {
  const ExtBits default_nan{0xffff, 0xc000000000000000ull};
  const ExtBits invalid[] = {{0x3fff, 0x4000000000000000ull}, {0x3fff, 0},
                             {0x401d, 0x6000000000000000ull}, {0x8001, 0x7fffffffffffffffull},
                             {0x7fff, 0},                     {0x7fff, 0x4000000000000001ull},
                             {0xffff, 1}};
  for (const ExtBits b : invalid) {
    const ext x = from_bits(b);
    SCOPED_TRACE(testing::Message() << std::hex << b.sign_exponent << ":" << b.significand);
    EXPECT_EQ(bits_of(exp(x)), default_nan);
    EXPECT_EQ(bits_of(sin(x)), default_nan);
    EXPECT_EQ(bits_of(pow(x, ext(1.5))), default_nan);
    EXPECT_EQ(bits_of(pow(x, ext(2.0))), default_nan);
    EXPECT_EQ(bits_of(pow(ext(2.0), x)), default_nan);
    EXPECT_EQ(bits_of(pow(ext(1.0), x)), default_nan);  // not 1, as for a quiet NaN
  }
  // The well-formed pattern with the same fields but the integer bit set.
  const ext two = from_bits({0x4000, 1ull << 63});
  EXPECT_EQ(bits_of(exp(from_bits({0x3fff, 0xc000000000000000ull}))), bits_of(exp(ext(1.5))));
  EXPECT_EQ(bits_of(pow(two, ext(2.0))), bits_of(ext(4.0)));
}

TEST(ElementaryMpfr, ConversionsAreExact) {
  for (const Conversion& c : CONVERSIONS) {
    MPFR_DECL_INIT(want, 64);
    ASSERT_EQ(mpfr_set_str(want, c.text, 0, MPFR_RNDN), 0) << c.text;
    for (const mpfr_prec_t precision : {64, 200}) {
      mpfr_t got;
      mpfr_init2(got, precision);
      elementary::to_mpfr(got, from_bits(c.bits));
      EXPECT_TRUE(mpfr_equal_p(got, want))
          << show(c.bits) << " at precision " << precision << ": not " << c.text;
      EXPECT_EQ(mpfr_signbit(got) != 0, mpfr_signbit(want) != 0) << show(c.bits);
      mpfr_clear(got);
    }
    EXPECT_EQ(bits_of(elementary::from_mpfr(want)), c.bits) << c.text;
  }
  // NaN: any significand beside the integer bit, and MPFR's NaN comes back
  // as the x87's default NaN.
  MPFR_DECL_INIT(v, 64);
  elementary::to_mpfr(v, from_bits({0x7fff, (1ull << 63) | 1}));
  EXPECT_TRUE(mpfr_nan_p(v));
  mpfr_set_nan(v);
  EXPECT_EQ(bits_of(elementary::from_mpfr(v)), (ExtBits{0xffff, 0xc000000000000000ull}));
  // Both ways on random values of every binade and on subnormals.
  std::mt19937_64 rng(401);
  for (int i = 0; i < 20'000; ++i) {
    const std::uint64_t m = rng();
    const auto e = static_cast<std::uint16_t>(i % 4 == 0 ? 0 : 1 + rng() % 0x7ffe);
    const ExtBits b{static_cast<std::uint16_t>(e | (rng() & 0x8000)),
                    e == 0 ? m >> (1 + rng() % 63) : m | (1ull << 63)};
    elementary::to_mpfr(v, from_bits(b));
    ASSERT_EQ(bits_of(elementary::from_mpfr(v)), b);
  }
}

// ---------------------------------------------------------------------------
// Subnormals: exp and sin of subnormal arguments (exponent field 0), and exp
// whose results are subnormal, against f(x) rounded once by MPFR with
// gradual underflow, the argument and the result read by set_exact (not by
// the core's conversion). A result is also in the canonical encoding: the
// exponent field is 0 exactly when the integer bit is clear.

class X87Exponents {
 public:
  X87Exponents() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(-16444);
    mpfr_set_emax(16384);
  }
  ~X87Exponents() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }
  X87Exponents(const X87Exponents&) = delete;
  X87Exponents& operator=(const X87Exponents&) = delete;

 private:
  mpfr_exp_t emin_, emax_;
};

// f(x) equals MPFR's rounding of it to the format; false with a message if not.
testing::AssertionResult rounded_as_mpfr(const Function& f, const ExtBits x) {
  const ExtBits got = bits_of(f.call(from_bits(x)));
  const X87Exponents range;
  MPFR_DECL_INIT(a, 64);
  MPFR_DECL_INIT(want, 64);
  MPFR_DECL_INIT(value, 64);
  set_exact(a, x);
  const int ternary = mpfr_check_range(want, f.exact(want, a, MPFR_RNDN), MPFR_RNDN);
  mpfr_subnormalize(want, ternary, MPFR_RNDN);
  set_exact(value, got);
  const bool canonical = ((got.sign_exponent & EXPMAX) == 0) == ((got.significand >> 63) == 0);
  if (canonical && mpfr_equal_p(value, want) &&
      (mpfr_signbit(value) != 0) == (mpfr_signbit(want) != 0)) {
    return testing::AssertionSuccess();
  }
  char text[96];
  mpfr_snprintf(text, sizeof text, "%Ra", want);
  return testing::AssertionFailure() << f.name << "(" << show(x) << ") = " << show(got)
                                     << ", MPFR " << text;
}

TEST(ElementarySubnormals, ArgumentsAndResults) {
  std::mt19937_64 rng(402);
  std::vector<ExtBits> subnormals = {{0, 1}, {0x8000, 1}, {0, 0x7fffffffffffffff},
                                     {0x8000, 0x7fffffffffffffff}, {0, 0x4000000000000001},
                                     {0x8000, 0x0123456789abcdef}};
  for (int i = 0; i < 200; ++i) {
    subnormals.push_back({static_cast<std::uint16_t>(rng() & 0x8000), rng() >> (1 + rng() % 63)});
  }
  for (const ExtBits x : subnormals) {
    EXPECT_TRUE(rounded_as_mpfr(SIN, x));
    EXPECT_TRUE(rounded_as_mpfr(EXP, x));
  }
  // exp(x) from 2^-16382, the least normal number, down past half the least
  // subnormal, 2^-16446 (x = -11399.5): x with full significands, and the
  // binade just below the normal range, [2^-16383, 2^-16382), on its own.
  for (int i = 0; i < 2000; ++i) {
    const double lo = i % 4 == 0 ? -11355.83 : -11400.0;
    EXPECT_TRUE(rounded_as_mpfr(EXP, uniform_argument(lo, -11355.14, rng, i)));
  }
}

}  // namespace
}  // namespace oscillg
