// QAGS at the divergence test in two borderline situations: the plain sum
// TOTINT exactly 0 (an extrapolated value beside it is an infinite ratio, 0
// beside it is 0 / 0), and the error sum TOTERR exactly equal to |TOTINT|.
// The integrands are built from the rule's own abscissae so that every rule
// sum they give is known: each is a constant except at a few points, where it
// takes a chosen value within a window far narrower than the spacing of the
// nodes of any rule the call applies.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ios>
#include <vector>

#include "extrapolation/qext.hpp"
#include "quadrature/qags.hpp"
#include "quadrature/qk21_tables.hpp"
#include "runtime/extended.hpp"
#include "runtime/qmaco.hpp"
#include "tests/qags_support.hpp"

namespace oscillg {
namespace {

using qags_testing::evaluations;
using qags_testing::expect_bits;
using qags_testing::integrate;
using qags_testing::Outcome;
using qags_testing::relprec;
using qags_testing::rule_abscissa;
using qags_testing::set_known_history;

// The integrand of the running case: p.value within WINDOW of p.x for each p
// in POINTS, and BACKGROUND everywhere else.
struct PointValue {
  double x;
  double value;
};
constexpr double WINDOW = 1.0E-12;
std::vector<PointValue> POINTS;
double BACKGROUND = 0.0;

double pointwise(const double& x) {
  ++evaluations;
  for (const PointValue& p : POINTS) {
    if (std::fabs(x - p.x) < WINDOW) return p.value;
  }
  return BACKGROUND;
}

// The value whose centre term in the rule, KWEIGHT(11) times it rounded to
// double, is exactly 1: a piece of half-length h with only 2^e times this
// value at its centre (and 0 at its other nodes) has the integral 2^e h
// exactly.
constexpr double UNIT_AT_CENTRE = 0x1.ac3fe6586a103p+2;
// Twenty values +-2^1022 at the nodes off the centre sum in pairs to 0
// exactly, but their sum of |f| on [-1, 1], about 1.85 times 2^1022,
// overflows once multiplied by the half-length 3.
constexpr double HUGE_VALUE = 0x1p1022;

// On [0, 12]: on the rule of the left half [0, 6] (centre 3, half-length 3),
// +HUGE_VALUE at its ten nodes left of 3 and -HUGE_VALUE at the ten right of
// it. Each pair sums to 0, so that half's integral is its centre term and
// its two rule sums agree, but its integral of |f| overflows, and the error
// estimate, raised to its floor 50 RELPREC times that, is +infinity. The
// next pass bisects it (its halves see none of these nodes), and TOTERR,
// (TOTERR + PAIRERR) - WORSTERR, becomes infinity - infinity, NaN: from then
// on the error sum never meets the target, and every extrapolation waits
// for all large subintervals to be bisected, so that at the k-th DQEXT call
// the pieces are exactly the 2^(k+1) of length 12 / 2^(k+1).
// Besides, HEIGHT[k] UNIT_AT_CENTRE at the centre of each of the 2^k pieces
// of length 12 / 2^k, k = 0 ... 4: only the rule on that piece sees the
// value (it is an end point of every smaller piece), and gives it the
// integral HEIGHT[k] 6 / 2^k exactly. So the first estimate and the plain
// sums at the first bisection and at the four DQEXT calls are 6 HEIGHT[0],
// ..., 6 HEIGHT[4] and 0, each exact. The first rule sees HEIGHT[0] alone:
// f does not change sign there, and the divergence test is never skipped.
void set_vanishing_sum(const double (&HEIGHT)[5]) {
  BACKGROUND = 0.0;
  POINTS.clear();
  for (std::int32_t j = 1; j <= 10; ++j) {
    POINTS.push_back({rule_abscissa(3.0, 3.0, j, -1.0), HUGE_VALUE});
    POINTS.push_back({rule_abscissa(3.0, 3.0, j, +1.0), -HUGE_VALUE});
  }
  for (std::int32_t k = 0; k <= 4; ++k) {
    const double length = 12.0 / static_cast<double>(1 << k);
    for (std::int32_t m = 0; m < (1 << k); ++m) {
      POINTS.push_back({length * m + length * 0.5, HEIGHT[k] * UNIT_AT_CENTRE});
    }
  }
}

TEST(QAGSZeroPlainSum, AnExtrapolatedValueBesideAZeroPlainSumFailsTheDivergenceTestUnlessZero) {
  ASSERT_EQ(dbl(ext(KWEIGHT(11)) * UNIT_AT_CENTRE), 1.0);
  struct {
    const char* what;
    double HEIGHT[5];
    std::int32_t ICODE;
  } const cases[] = {
      // The fourth DQEXT call, on 6, 12, 6, 24, 6, 0, is the first with a
      // finite error, and is accepted within TOLABS = 100: its value -3
      // beside the plain sum 0 is an infinite ratio, which fails the test.
      {"sums 6, 12, 6, 24, 6, 0: extrapolated to -3, divergent", {1.0, 2.0, 1.0, 4.0, 1.0}, 5},
      // On 6, 12, 24, 12, 6, 0 the three newest sums lie on a line: the
      // fourth call is irregular at its first step and returns the newest
      // element, 0, with a finite error, accepted: 0 beside 0 is 0 / 0,
      // which passes the ratio tests, and the NaN error sum is not above 0.
      {"sums 6, 12, 24, 12, 6, 0: extrapolated to 0, target met", {1.0, 2.0, 4.0, 2.0, 1.0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_known_history();
    set_vanishing_sum(c.HEIGHT);

    // What DQEXT makes of the same sums when called as the loop calls it.
    EpsilonTable table;
    LastThree last;
    std::int32_t n = 2, calls = 0;
    double result = 0, error = 0;
    table(1) = 6.0 * c.HEIGHT[0];
    table(2) = 6.0 * c.HEIGHT[1];
    for (const double sum : {6.0 * c.HEIGHT[2], 6.0 * c.HEIGHT[3], 6.0 * c.HEIGHT[4], 0.0}) {
      n = n + 1;
      table(n) = sum;
      DQEXT(n, table, result, error, last, calls);
    }

    const Outcome r = integrate(pointwise, 0.0, 12.0, 100.0, 0.0);
    EXPECT_EQ(r.ICODE, c.ICODE);
    EXPECT_EQ(r.NFUNC, 32 * 42 - 21);  // the 32 pieces of length 0.375
    EXPECT_EQ(r.NFUNC, r.evaluations);
    expect_bits(r.ANSWER, result, "ANSWER");
    expect_bits(r.ANSERR, error, "ANSERR");
  }
}

// The constant 1 on [0, 12], except:
// - on the first rule (centre 6, half-length 6), 1.5 at its innermost Gauss
//   nodes and 1 - 0.5 KWEIGHT(10) / KWEIGHT(9) at the Kronrod nodes next to
//   them: the Kronrod sum is unchanged (to well within its rounding) but
//   the Gauss sum is not, so the first estimate has an error far above the
//   rounding level and the loop starts;
// - on the rule of the quarter [0, 3] (centre 1.5, half-length 1.5), 1 + P
//   and 1 - P at its innermost Gauss nodes: the pair still sums to 2, but
//   the quarter's integral of |f|, and with it its error estimate (50
//   RELPREC times that), grows with P.
// The plain sums are 12 at every stage, so the first DQEXT call, after the
// four quarters are made, converges on 12, 12, 12 and meets TOLABS; the
// error sum, about 12 by the choice of P, is then compared with |TOTINT| = 12.
void set_error_sum_near_twelve(double P) {
  BACKGROUND = 1.0;
  POINTS.clear();
  const double KRONROD_NEXT = 1.0 - 0.5 * KWEIGHT(10) / KWEIGHT(9);
  for (const double side : {-1.0, +1.0}) {
    POINTS.push_back({rule_abscissa(6.0, 6.0, 10, side), 1.5});
    POINTS.push_back({rule_abscissa(6.0, 6.0, 9, side), KRONROD_NEXT});
  }
  POINTS.push_back({rule_abscissa(1.5, 1.5, 10, -1.0), 1.0 + P});
  POINTS.push_back({rule_abscissa(1.5, 1.5, 10, +1.0), 1.0 - P});
}

TEST(QAGSDivergenceTest, AnErrorSumEqualToThePlainSumIsNotDivergent) {
  struct {
    const char* what;
    double P;  // doubles near it are 2^-4 apart, so 1 + P and 1 - P are exact
    std::int32_t ICODE;
  } const cases[] = {
      // TOTERR = 12 exactly: not above |TOTINT|, the test passes.
      {"error sum equal to the plain sum", 0x1.ec7ca6867e5f3p+48, 0},
      // Two doubles further on, TOTERR is the next double above 12: the test
      // fails.
      {"error sum one ulp above the plain sum", 0x1.ec7ca6867e5f5p+48, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_known_history();
    set_error_sum_near_twelve(c.P);
    const Outcome r = integrate(pointwise, 0.0, 12.0, 1.0E-13, 0.0);
    EXPECT_EQ(r.ICODE, c.ICODE);
    EXPECT_EQ(r.NFUNC, 4 * 42 - 21);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    // The converged value is the newest sum, with DQEXT's floor as its error.
    expect_bits(r.ANSWER, 12.0, "ANSWER");
    expect_bits(r.ANSERR, dbl(ext(12.0) * relprec() * 0.5), "ANSERR");
  }
}

}  // namespace
}  // namespace oscillg
