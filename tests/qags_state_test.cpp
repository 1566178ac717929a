// QAGS: the accuracy target held in binary32 (its rounding, and targets beyond
// the binary32 range), the last-three-results array that carries over from
// one call to the next, and the integrals of the program's integrand over the
// first three pieces of the half line against independent values.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "driver/oscillg.hpp"
#include "quadrature/qags.hpp"
#include "quadrature/qk21.hpp"
#include "runtime/extended.hpp"
#include "tests/qags_support.hpp"

namespace oscillg {
namespace {

using qags_testing::evaluations;
using qags_testing::integrate;
using qags_testing::Outcome;
using qags_testing::power_minus_1_5;
using qags_testing::set_known_history;

// SCALE * sin(20 x) on [0, 1]: the rule's first estimate (about 1.2E-4 times
// SCALE) is far above its floor and below DEVINT, and after one bisection the
// error sum is some 1.0E-8 of it. Scaling moves the first estimate to any
// place on the number line, so that the early finish shows where the target
// lies.
double SCALE = 1.0;
double scaled_sin20(const double& x) {
  ++evaluations;
  return SCALE * std::sin(20.0 * x);
}

double first_estimate() {
  double INTEGRAL, ERREST, ABSINT, DEVINT;
  QK21(scaled_sin20, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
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
  const Outcome r = integrate(scaled_sin20, 0.0, 1.0, TOLABS, TOLREL);
  EXPECT_EQ(r.ICODE, 0);
  EXPECT_EQ(r.NFUNC, r.evaluations);
  return r.NFUNC;
}

TEST(QAGSTarget, TargetIsHeldInBinary32SoAnEstimateJustBelowTheDoubleTargetMissesIt) {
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

TEST(QAGSTarget, TargetBeyondTheBinary32RangeRoundsToTheLargestFloatOrToInfinity) {
  // Between FLT_MAX and the midpoint 2^128 - 2^103 to the next power of two a
  // target rounds down to FLT_MAX; from the midpoint on (ties to even) to
  // infinity, which every estimate meets.
  const double ABOVE_FLT_MAX = 0x1.fffffe8p127;   // rounds to FLT_MAX
  const double MIDPOINT = 0x1.ffffffp127;         // rounds to infinity
  const double estimate = aim_first_estimate_at(0x1.fffffe4p127);
  ASSERT_GT(estimate, FLT_MAX);
  ASSERT_LE(estimate, ABOVE_FLT_MAX);

  EXPECT_EQ(nfunc_with(ABOVE_FLT_MAX), 63);
  EXPECT_EQ(nfunc_with(MIDPOINT), 21);
  EXPECT_EQ(nfunc_with(DBL_MAX), 21);
  EXPECT_EQ(nfunc_with(std::numeric_limits<double>::infinity()), 21);
  EXPECT_EQ(nfunc_with(0.0, DBL_MAX), 21);  // TOLREL * |x| beyond the double range too
}

double sine(const double& x) {
  ++evaluations;
  return std::sin(x);
}

TEST(QAGSTarget, NegativeTargetBeyondTheBinary32RangeKeepsItsSignAndIsNeverMet) {
  // sin on [-1, 1]: the first estimate is exactly 0 and its error the rule's
  // rounding floor. TOLREL = infinity times 0 has no value, so the target is
  // TOLABS = -1.0E300, which rounds to -infinity in binary32: the estimate,
  // at the rounding level, misses it (round-off, code 2) instead of meeting
  // an infinite target (code 0).
  const Outcome r = integrate(sine, -1.0, 1.0, -1.0E300, std::numeric_limits<double>::infinity());
  EXPECT_EQ(r.ANSWER, 0.0);
  EXPECT_GT(r.ANSERR, 0.0);
  EXPECT_EQ(r.NFUNC, 21);
  EXPECT_EQ(r.ICODE, 2);
}

// x^1.96 on [0, 1] with zero tolerances: the third DQEXT call of the call of
// QAGS returns by its convergence test, which leaves the third cell of the
// last-three array as the previous call of QAGS left it, and the fourth DQEXT
// call measures its result against that cell.
constexpr double EXPONENT = 1.96;
double power_1_96(const double& x) {
  ++evaluations;
  return std::pow(x, EXPONENT);
}

TEST(QAGSHistory, LastThreeResultsOfThePreviousCallReachTheFourthExtrapolation) {
  const ext exact = ext(1.0) / (ext(1.0) + EXPONENT);

  set_known_history();  // last results about -2
  const Outcome after_other = integrate(power_1_96, 0.0, 1.0, 0.0, 0.0);
  set_known_history();
  integrate(power_1_96, 0.0, 1.0, 0.0, 0.0);  // leaves its own result, about 0.338
  const Outcome after_itself = integrate(power_1_96, 0.0, 1.0, 0.0, 0.0);

  // After itself, the fourth extrapolation agrees with the stale cell and is
  // accepted; after x^-1.5 it is 2.3 away and rejected.
  EXPECT_NE(after_itself.ANSWER, after_other.ANSWER);
  EXPECT_NE(after_itself.ANSERR, after_other.ANSERR);
  for (const Outcome& r : {after_other, after_itself}) {
    EXPECT_EQ(r.NFUNC, r.evaluations);
    EXPECT_TRUE(abs(ext(r.ANSWER) - exact) <= r.ANSERR);
  }

  // The difference comes from the history alone: the same history gives the
  // same result bit for bit.
  set_known_history();
  const Outcome again = integrate(power_1_96, 0.0, 1.0, 0.0, 0.0);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(again.ANSWER),
            std::bit_cast<std::uint64_t>(after_other.ANSWER));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(again.ANSERR),
            std::bit_cast<std::uint64_t>(after_other.ANSERR));
  EXPECT_EQ(again.ICODE, after_other.ICODE);
}

double inv_sqrt(const double& x) {
  ++evaluations;
  return 1.0 / std::sqrt(x);
}

TEST(QAGSHistory, CallThatNeverReadsAStaleCellDoesNotDependOnHistory) {
  // 1/sqrt(x) with TOLABS 1.0E-10 ends at its third DQEXT call, before any
  // call reads the last three results; x^-1.5 makes a fourth call, but each
  // of its first three wrote its own cell.
  struct {
    const char* what;
    INTEGRAND f;
  } const cases[] = {{"1/sqrt(x)", inv_sqrt}, {"x^-1.5", power_minus_1_5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_known_history();
    const Outcome after_known = integrate(c.f, 0.0, 1.0, 1.0E-10, 0.0);
    set_known_history();
    integrate(power_1_96, 0.0, 1.0, 0.0, 0.0);  // leaves other values behind
    const Outcome after_other = integrate(c.f, 0.0, 1.0, 1.0E-10, 0.0);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(after_other.ANSWER),
              std::bit_cast<std::uint64_t>(after_known.ANSWER));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(after_other.ANSERR),
              std::bit_cast<std::uint64_t>(after_known.ANSERR));
    EXPECT_EQ(after_other.NFUNC, after_known.NFUNC);
    EXPECT_EQ(after_other.ICODE, after_known.ICODE);
  }
}

double integrand_F(const double& x) {
  ++evaluations;
  return F(x);
}

TEST(QAGSReference, FirstThreePiecesOfTheHalfLineAgreeWithIndependentValues) {
  // Reference values computed with mpmath at mp.dps = 30:
  //   f = lambda x: exp(-x) * sin(x) * besselj(0, 20 * sqrt(x))
  //   mpmath.quad(f, [mpf(a), mpf(b)])
  // with a, b the doubles below converted exactly (mpf of a Python float);
  // tanh-sinh, Gauss-Legendre, and tanh-sinh at dps 40 split at the midpoint
  // agree to all 25 digits shown:
  //   2.763674565854599684186943E-5, -6.200003493628490554795428E-4,
  //   2.361235745370095147918598E-3.
  // Each is written as the double nearest it and the double nearest the
  // remainder; their sum, formed in ext, holds it to the 64-bit significand.
  struct {
    double LOWER, UPPER;
    double reference_high, reference_low;
  } const pieces[] = {
      {0.0, 0.0144579649073672, 2.7636745658545998e-05, -8.628279339724926e-22},
      {0.0144579649073672, 0.0761781558591553, -0.0006200003493628491, 3.3048006690379445e-20},
      {0.0761781558591553, 0.187217516976738, 0.0023612357453700952, -8.130444172336522e-20},
  };
  for (const auto& p : pieces) {
    SCOPED_TRACE(p.UPPER);
    const Outcome r = integrate(integrand_F, p.LOWER, p.UPPER, 1.0E-12, 0.0);
    EXPECT_EQ(r.ICODE, 0);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    EXPECT_LE(r.ANSERR, 1.0E-12);
    const ext reference = ext(p.reference_high) + p.reference_low;
    EXPECT_TRUE(abs(ext(r.ANSWER) - reference) <= r.ANSERR);
  }
}

}  // namespace
}  // namespace oscillg
