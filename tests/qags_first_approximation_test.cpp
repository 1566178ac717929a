// QAGS up to and including the rule on the whole interval: the input check
// (both tolerances negative), the accuracy target formed from the
// tolerances and held in binary32, and the early returns after the first
// rule: its estimate meeting the target, an empty interval or a zero
// integrand, and the estimate at the rounding level (round-off). Then the two
// tests made on that first rule, each with an integrand tuned to the last bit
// of its bound: whether the first estimate is at the rounding level,
// ERREST <= 100 RELPREC ABSWHOLE, and whether f keeps one sign, FIRSTMAG >=
// (1 - 50 RELPREC) ABSWHOLE, on which the divergence test may be skipped.
// Both bounds are formed in 64 bits in the order written. Each of these
// tests first checks with QK21 where the rule's values lie against the
// bound, then the outcome of QAGS.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>

#include "quadrature/qags.hpp"
#include "quadrature/qk21.hpp"
#include "quadrature/qk21_tables.hpp"
#include "runtime/extended.hpp"
#include "runtime/qmaco.hpp"
#include "tests/qags_support.hpp"

namespace oscillg {
namespace {

using qags_testing::counted;
using qags_testing::expect_bits;
using qags_testing::exponential;
using qags_testing::integrate;
using qags_testing::inv_sqrt;
using qags_testing::Outcome;
using qags_testing::relprec;
using qags_testing::set_known_history;
using qags_testing::step_third;

double zero(double) { return 0.0; }

TEST(QAGSFirstApproximation, BothTolerancesNegativeIsAnInputErrorWithoutAnyEvaluation) {
  const double tolerances[][2] = {{-1.0, -1.0}, {-1.0E-300, -5.0}};
  for (const auto& t : tolerances) {
    const Outcome r = integrate(counted<exponential>, 0.0, 1.0, t[0], t[1]);
    EXPECT_EQ(r.ICODE, 6);
    EXPECT_EQ(r.NFUNC, 0);
    EXPECT_EQ(r.ANSWER, 0.0);
    EXPECT_EQ(r.ANSERR, 0.0);
    EXPECT_EQ(r.evaluations, 0);
  }
}

TEST(QAGSFirstApproximation, OneNegativeToleranceAloneIsNoError) {
  const double tolerances[][2] = {{-1.0, 1.0E-10}, {1.0E-10, -1.0}, {0.0, -1.0}, {-1.0, 0.0}};
  for (const auto& t : tolerances) {
    const Outcome r = integrate(counted<inv_sqrt>, 0.0, 1.0, t[0], t[1]);
    EXPECT_NE(r.ICODE, 6);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    EXPECT_TRUE(abs(ext(r.ANSWER) - 2.0) <= r.ANSERR);
  }
}

TEST(QAGSFirstApproximation, FirstEstimateIsReturnedExactlyAsTheRuleGaveIt) {
  double INTEGRAL, ERREST, ABSINT, DEVINT;
  QK21(counted<exponential>, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  for (double TOLABS : {1.0E-10, 0.0}) {  // target met; round-off code 2 at a zero target
    const Outcome r = integrate(counted<exponential>, 0.0, 1.0, TOLABS, 0.0);
    EXPECT_EQ(r.ICODE, TOLABS > 0 ? 0 : 2);
    EXPECT_EQ(r.NFUNC, 21);
    EXPECT_EQ(r.ANSWER, INTEGRAL);
    EXPECT_EQ(r.ANSERR, ERREST);
  }
}

TEST(QAGSFirstApproximation, EmptyIntervalOrZeroIntegrandGivesZerosAfterOneRule) {
  struct {
    INTEGRAND f;
    double LOWER, UPPER, TOLABS, TOLREL;
  } const cases[] = {
      {.f = counted<exponential>, .LOWER = 0.5, .UPPER = 0.5, .TOLABS = 1.0E-10, .TOLREL = 0.0},
      {.f = counted<exponential>, .LOWER = 0.5, .UPPER = 0.5, .TOLABS = 0.0, .TOLREL = 0.0},
      {.f = counted<zero>, .LOWER = 0.0, .UPPER = 1.0, .TOLABS = 1.0E-10, .TOLREL = 0.0},
      {.f = counted<zero>, .LOWER = -3.0, .UPPER = 2.0, .TOLABS = 0.0, .TOLREL = 0.0}};
  for (const auto& c : cases) {
    const Outcome r = integrate(c.f, c.LOWER, c.UPPER, c.TOLABS, c.TOLREL);
    EXPECT_EQ(r.ANSWER, 0.0);
    EXPECT_EQ(r.ANSERR, 0.0);
    EXPECT_EQ(r.NFUNC, 21);
    EXPECT_EQ(r.ICODE, 0);
    EXPECT_EQ(r.evaluations, 21);
  }
}

TEST(QAGSFirstApproximation, EstimateEqualToTheDeviationIntegralDoesNotFinishEarly) {
  // For the jump the rule's estimate is capped at DEVINT exactly; it is
  // within TOLABS = 1 but is not trusted, so one bisection is made, after
  // which the two halves' estimates meet the target.
  double INTEGRAL, ERREST, ABSINT, DEVINT;
  QK21(counted<step_third>, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  ASSERT_EQ(ERREST, DEVINT);
  ASSERT_LE(ERREST, 1.0);
  const Outcome r = integrate(counted<step_third>, 0.0, 1.0, 1.0, 0.0);
  EXPECT_EQ(r.NFUNC, 63);
  EXPECT_EQ(r.ICODE, 0);
}

// SCALE * sin(20 x) on [0, 1]: the rule's first estimate (about 1.2E-4 times
// SCALE) is far above its floor and below DEVINT, and after one bisection the
// error sum is some 1.0E-8 of it. Scaling moves the first estimate to any
// place on the number line, so that the early finish shows where the target
// lies.
double SCALE = 1.0;
double scaled_sin20(double x) { return SCALE * std::sin(20.0 * x); }

double first_estimate() {
  double INTEGRAL, ERREST, ABSINT, DEVINT;
  QK21(counted<scaled_sin20>, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  return ERREST;
}

// Sets SCALE so that the first estimate comes out close to `estimate`, and
// returns the estimate as it comes out.
double aim_first_estimate_at(double estimate) {
  SCALE = 1.0;
  SCALE = estimate / first_estimate();
  return first_estimate();
}

// Whether QAGS finished after the first estimate (21 evaluations) or went on
// to bisect (the error sum then meets any of these targets at once: 63).
std::int32_t nfunc_with(double TOLABS, double TOLREL = 0.0) {
  const Outcome r = integrate(counted<scaled_sin20>, 0.0, 1.0, TOLABS, TOLREL);
  EXPECT_EQ(r.ICODE, 0);
  EXPECT_EQ(r.NFUNC, r.evaluations);
  return r.NFUNC;
}

TEST(QAGSFirstApproximation, TargetIsHeldInBinary32SoAnEstimateJustBelowTheDoubleTargetMissesIt) {
  // 1.0E-12 rounded to binary32 is 2B8CBCCC = 9.999999960041972E-13, below 1.0E-12.
  const double ERRTOL_1E_12 = std::bit_cast<float>(std::uint32_t{0x2B8CBCCC});
  ASSERT_EQ(ERRTOL_1E_12, 9.999999960041972E-13);

  const double between = aim_first_estimate_at(9.99999999800E-13);
  ASSERT_GT(between, ERRTOL_1E_12);
  ASSERT_LE(between, 1.0E-12);
  EXPECT_EQ(nfunc_with(1.0E-12), 63);  // below 1.0E-12, yet above the binary32 target

  const double below = aim_first_estimate_at(9.99999990000E-13);
  ASSERT_LT(below, ERRTOL_1E_12);
  EXPECT_EQ(nfunc_with(1.0E-12), 21);

  // The same target asked for relatively: TOLREL * |first estimate| = 1.0E-12.
  const ext sin10 = sin(ext(10.0));
  const double INTEGRAL_OF_SIN20 = dbl(ext(2.0) * sin10 * sin10 / 20.0);  // (1 - cos 20) / 20
  aim_first_estimate_at(9.99999999800E-13);
  EXPECT_EQ(nfunc_with(0.0, 1.0E-12 / (SCALE * INTEGRAL_OF_SIN20)), 63);
}

TEST(QAGSFirstApproximation, TargetBeyondTheBinary32RangeRoundsToTheLargestFloatOrToInfinity) {
  // Between FLT_MAX and the midpoint 2^128 - 2^103 to the next power of two a
  // target rounds down to FLT_MAX; from the midpoint on (ties to even) to
  // infinity, which every estimate meets.
  const double ABOVE_FLT_MAX = 0x1.fffffe8p127;  // rounds to FLT_MAX
  const double MIDPOINT = 0x1.ffffffp127;        // rounds to infinity
  const double estimate = aim_first_estimate_at(0x1.fffffe4p127);
  ASSERT_GT(estimate, FLT_MAX);
  ASSERT_LE(estimate, ABOVE_FLT_MAX);

  EXPECT_EQ(nfunc_with(ABOVE_FLT_MAX), 63);
  EXPECT_EQ(nfunc_with(MIDPOINT), 21);
  EXPECT_EQ(nfunc_with(DBL_MAX), 21);
  EXPECT_EQ(nfunc_with(std::numeric_limits<double>::infinity()), 21);
  EXPECT_EQ(nfunc_with(0.0, DBL_MAX), 21);  // TOLREL * |x| beyond the double range too
}

double sine(double x) { return std::sin(x); }

TEST(QAGSFirstApproximation, NegativeTargetBeyondTheBinary32RangeKeepsItsSignAndIsNeverMet) {
  // sin on [-1, 1]: the first estimate is exactly 0 and its error the rule's
  // rounding floor. TOLREL = infinity times 0 has no value, so the target is
  // TOLABS = -1.0E300, which rounds to -infinity in binary32: the estimate,
  // at the rounding level, misses it (round-off, code 2) instead of meeting
  // an infinite target (code 0).
  const Outcome r =
      integrate(counted<sine>, -1.0, 1.0, -1.0E300, std::numeric_limits<double>::infinity());
  EXPECT_EQ(r.ANSWER, 0.0);
  EXPECT_GT(r.ANSERR, 0.0);
  EXPECT_EQ(r.NFUNC, 21);
  EXPECT_EQ(r.ICODE, 2);
}

// Evaluations at the points that only the rule on the whole interval sees
// (no later rule has them among its abscissae) count here.
std::int64_t first_rule_points = 0;

// LEVEL on [-1, 1], except at three points of the rule on the whole
// interval: the centre, LEVEL + 3380 units of 2^-52, lifts the Kronrod sum
// above the Gauss sum, so that the rule's error is its DEVINT; the outermost
// pair, LEVEL - 326 and LEVEL + 326 units, adds to DEVINT alone. LEVEL is
// chosen so that the error then exceeds 100 RELPREC ABSWHOLE by one unit in
// the last of the bound's 64 bits.
constexpr double LEVEL = 0x1.0a5f49fb4b89cp+0;
constexpr double UNIT_AT_LEVEL = 0x1p-52;
double level_with_three_points(double x) {
  if (x == 0.0) {
    ++first_rule_points;
    return LEVEL + 3380.0 * UNIT_AT_LEVEL;
  }
  if (x == KNODE(1) || x == -KNODE(1)) {
    ++first_rule_points;
    return x > 0 ? LEVEL + 326.0 * UNIT_AT_LEVEL : LEVEL - 326.0 * UNIT_AT_LEVEL;
  }
  return LEVEL;
}

TEST(QAGSFirstApproximation, ErrorOneUnitAboveTheRoundingLevelIsNotRoundOff) {
  const double RELPREC = relprec();
  double INTEGRAL, ERREST, ABSINT, DEVINT;
  QK21(counted<level_with_three_points>, -1.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  ASSERT_EQ(ERREST, DEVINT);
  // 100 RELPREC is exact in 64 bits; its product with ABSWHOLE, rounded
  // once, lies in [2^-43, 2^-42), where a unit in the last of 64 bits is
  // 2^-106: the error is that one unit above it.
  const ext bound = ext(100.0) * RELPREC * ABSINT;
  ASSERT_TRUE(bound >= ext(0x1p-43) && bound < ext(0x1p-42));
  ASSERT_TRUE(ext(ERREST) - bound == ext(0x1p-106));

  // Not at the rounding level: QAGS bisects. Every later rule sees only the
  // constant, and its bisections stall (round-off, code 2, after eleven
  // bisections); the estimate at the rounding level would have ended the
  // call after 21 evaluations with the rule's values.
  set_known_history();
  first_rule_points = 0;
  const Outcome r = integrate(counted<level_with_three_points>, -1.0, 1.0, 0.0, 0.0);
  EXPECT_EQ(first_rule_points, 3);
  EXPECT_EQ(r.ICODE, 2);
  EXPECT_EQ(r.NFUNC, 12 * 42 - 21);
  EXPECT_EQ(r.NFUNC, r.evaluations);
  EXPECT_TRUE(abs(ext(r.ANSWER) - ext(LEVEL) * 2.0) <= r.ANSERR)
      << std::hexfloat << r.ANSWER << " " << r.ANSERR;
  expect_bits(r.ANSWER, 0x1.0a5f49fb4b89dp+1);
  expect_bits(r.ANSERR, 0x1.d49b625e6cbf5p-44);
}

// x^-1.5 on [0, 1] with a spike SPIKE at 1/2, the centre of the first rule,
// and the value -DIP at its node 1/2 - KNODE(1)/2; neither point is
// evaluated by a later rule. The spike makes ABSWHOLE (about 7.5E7) dwarf
// every later result; the dip, the one negative value, makes FIRSTMAG fall
// short of ABSWHOLE by twice its term in the rule (about 5.0E-14 ABSWHOLE
// here), and so places FIRSTMAG against (1 - 50 RELPREC) ABSWHOLE. Each case
// sets SPIKE and DIP.
double SPIKE = 0.0, DIP = 0.0;
// The rule's abscissa c - h KNODE(1): the difference is exact, in double as
// in 64 bits, as 0.5 KNODE(1) lies within a factor 2 of 0.5.
constexpr double DIP_NODE = 0.5 - 0.5 * KNODE(1);
double spike_and_dip(double x) {
  if (x == 0.5) {
    ++first_rule_points;
    return SPIKE;
  }
  if (x == DIP_NODE) {
    ++first_rule_points;
    return -DIP;
  }
  return 1.0 / (x * std::sqrt(x));
}

enum class Place {
  AtTheBound,            // FIRSTMAG == (1 - 50 RELPREC) ABSWHOLE exactly
  AboveTheBound,         // above it, but below (1 - 49 RELPREC) ABSWHOLE
  OneUnitBelowTheBound,  // one unit in the last of the bound's 64 bits below it
};

TEST(QAGSFirstApproximation, FirstRuleBelowOneMinus50RelprecOfAbswholeSkipsTheDivergenceTest) {
  const double RELPREC = relprec();
  struct {
    const char* what;
    double SPIKE, DIP;
    Place place;
    std::int32_t ICODE;
  } const cases[] = {
      // FIRSTMAG equal to the bound counts as one sign: the divergence test
      // is made, and the extrapolated value -2 against the growing plain sum
      // (a negative ratio) fails it.
      {.what = "at the bound",
       .SPIKE = 1001084400.0,
       .DIP = 3.2E-4,
       .place = Place::AtTheBound,
       .ICODE = 5},
      // Above the bound, but below (1 - 49 RELPREC) ABSWHOLE: one sign, the
      // divergence test fails.
      {.what = "above the bound",
       .SPIKE = 1.0E9,
       .DIP = 3.15E-4,
       .place = Place::AboveTheBound,
       .ICODE = 5},
      // One unit of the 64-bit bound below it: f changes sign, and with both
      // results below 0.01 ABSWHOLE the divergence test is skipped; the
      // extrapolated value is returned with code 0.
      {.what = "one unit below the bound",
       .SPIKE = 1001083500.0,
       .DIP = 3.2E-4,
       .place = Place::OneUnitBelowTheBound,
       .ICODE = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SPIKE = c.SPIKE;
    DIP = c.DIP;
    double INTEGRAL, ERREST, ABSINT, DEVINT;
    QK21(counted<spike_and_dip>, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
    const ext FIRSTMAG = std::fabs(INTEGRAL);
    const ext bound = (ext(1.0) - ext(50.0) * RELPREC) * ABSINT;
    // The bound lies in [2^26, 2^27), where a unit in the last of 64 bits is 2^-37.
    ASSERT_TRUE(bound >= ext(0x1p26) && bound < ext(0x1p27));
    switch (c.place) {
      case Place::AtTheBound:
        ASSERT_TRUE(FIRSTMAG == bound);
        break;
      case Place::AboveTheBound:
        ASSERT_TRUE(FIRSTMAG > bound && FIRSTMAG < (ext(1.0) - ext(49.0) * RELPREC) * ABSINT);
        break;
      case Place::OneUnitBelowTheBound:
        ASSERT_TRUE(bound - FIRSTMAG == ext(0x1p-37));
        break;
    }

    set_known_history();
    first_rule_points = 0;
    const Outcome r = integrate(counted<spike_and_dip>, 0.0, 1.0, 1.0E-10, 0.0);
    EXPECT_EQ(first_rule_points, 2);
    EXPECT_EQ(r.ICODE, c.ICODE);
    EXPECT_EQ(r.NFUNC, 7 * 42 - 21);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    EXPECT_TRUE(abs(ext(r.ANSWER) + 2.0) <= r.ANSERR)
        << std::hexfloat << r.ANSWER << " " << r.ANSERR;
    expect_bits(r.ANSWER, -0x1.000000000002fp+1);
    expect_bits(r.ANSERR, 0x1.7dp-41);
  }
}

}  // namespace
}  // namespace oscillg
