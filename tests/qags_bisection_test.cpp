// QAGS's bisection loop and its list of subintervals: the error sum TOTERR
// meeting the target after bisections (updated by difference in extended
// precision), the plain result added over the list in the order of the
// subintervals' numbers, reversed limits, the search of ORDER for a large
// subinterval when the list is nearly full, and cases from a random search
// that pin the running sums, the stall and growth counts, the search bound
// and the size of the epsilon table to the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "quadrature/qags.hpp"
#include "quadrature/qk21.hpp"
#include "runtime/extended.hpp"
#include "tests/qags_support.hpp"

namespace oscillg {
namespace {

using qags_testing::counted;
using qags_testing::expect_bits;
using qags_testing::FULL_LIST_NFUNC;
using qags_testing::integrate;
using qags_testing::inv_sqrt;
using qags_testing::logarithm;
using qags_testing::lorentz20;
using qags_testing::Outcome;
using qags_testing::set_known_history;
using qags_testing::sin20;
using qags_testing::sin30;
using qags_testing::sin_integral;
using qags_testing::u;

// Nonzero at the single point 0.5, the centre of [0, 1]: only the first
// application of the rule sees it.
double point_at_half(double x) { return x == 0.5 ? 1.0 : 0.0; }

TEST(QAGSBisection, OneBisectionMeetingTheTargetReturnsTheSumOfTheHalves) {
  double I0, E0, A0, D0, I1, E1, A1, D1, I2, E2, A2, D2;
  QK21(counted<sin20>, 0.0, 1.0, I0, E0, A0, D0);
  QK21(counted<sin20>, 0.0, 0.5, I1, E1, A1, D1);
  QK21(counted<sin20>, 0.5, 1.0, I2, E2, A2, D2);
  const double TOLABS = 1.0E-10;
  ASSERT_GT(E0, TOLABS);
  ASSERT_LT(E1 + E2, TOLABS);
  set_known_history();
  const Outcome r = integrate(counted<sin20>, 0.0, 1.0, TOLABS, 0.0);
  EXPECT_EQ(r.ICODE, 0);
  EXPECT_EQ(r.NFUNC, 63);
  EXPECT_EQ(r.ANSWER, dbl(ext(I1) + I2));
  // TOTERR is updated by difference, (E0 + (E1 + E2)) - E0, in extended
  // precision: equal to E1 + E2 up to a unit of E0's last extended place.
  EXPECT_NEAR(r.ANSERR, E1 + E2, 1.0E-22);
  EXPECT_TRUE(abs(ext(r.ANSWER) - sin_integral(20.0)) <= r.ANSERR);
}

TEST(QAGSBisection, ErrorSumOfExactlyZeroMeetsAZeroTarget) {
  double INTEGRAL, ERREST, ABSINT, DEVINT;
  QK21(counted<point_at_half>, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  ASSERT_GT(ERREST, 0.0);  // so the first estimate does not end the call
  const Outcome r = integrate(counted<point_at_half>, 0.0, 1.0, 0.0, 0.0);
  EXPECT_EQ(r.ICODE, 0);
  EXPECT_EQ(r.NFUNC, 63);  // both halves see only zeros: TOTERR = (E + 0) - E = 0
  EXPECT_EQ(r.ANSWER, 0.0);
  EXPECT_EQ(r.ANSERR, 0.0);
}

TEST(QAGSBisection, PlainResultAddsTheSubintervalsInTheOrderOfTheirNumbers) {
  // Two bisections: the half with the larger estimate keeps number 1 and is
  // bisected next; its quarter with the larger estimate keeps number 1, the
  // other quarter becomes number 3. The result is ((S1 + S2) + S3), each sum
  // rounded, which here differs in its last bit from the running sum TOTINT.
  struct Piece {
    double lo, hi, I, E;
  };
  auto rule = [](double lo, double hi) {
    double I, E, A, D;
    QK21(counted<lorentz20>, lo, hi, I, E, A, D);
    return Piece{lo, hi, I, E};
  };
  const double TOLABS = 1.0E-10;
  const Piece whole = rule(0.0, 1.0);
  const Piece left = rule(0.0, 0.5), right = rule(0.5, 1.0);
  const Piece first = right.E > left.E ? right : left;
  const Piece second = right.E > left.E ? left : right;
  const double mid = dbl((ext(first.lo) + first.hi) * 0.5);
  const Piece q1 = rule(first.lo, mid), q2 = rule(mid, first.hi);
  const Piece keeps = q2.E > q1.E ? q2 : q1;
  const Piece third = q2.E > q1.E ? q1 : q2;
  ASSERT_GT(whole.E, TOLABS);
  ASSERT_GT(left.E + right.E, TOLABS);
  ASSERT_LT(second.E + keeps.E + third.E, TOLABS);

  set_known_history();
  const Outcome r = integrate(counted<lorentz20>, 0.0, 1.0, TOLABS, 0.0);
  EXPECT_EQ(r.ICODE, 0);
  EXPECT_EQ(r.NFUNC, 105);
  const double S12 = dbl(ext(dbl(ext(0.0) + keeps.I)) + second.I);
  EXPECT_EQ(r.ANSWER, dbl(ext(S12) + third.I));
  // atan(sqrt(20)) / sqrt(20), in double: within 1.0E-16 of the integral.
  const double exact = std::atan(std::sqrt(20.0)) / std::sqrt(20.0);
  EXPECT_TRUE(abs(ext(r.ANSWER) - exact) <= ext(r.ANSERR) + 1.0E-16);
}

TEST(QAGSBisection, ReversedLimitsNegateTheIntegralExactly) {
  struct {
    const char* what;
    INTEGRAND f;
    double TOLABS;
  } const cases[] = {{.what = "1/sqrt(x), extrapolated", .f = counted<inv_sqrt>, .TOLABS = 1.0E-10},
                     {.what = "sin(20x), error sum", .f = counted<sin20>, .TOLABS = 1.0E-10},
                     {.what = "log(x), no gain", .f = counted<logarithm>, .TOLABS = 0.0},
                     {.what = "sin(30x), stalled", .f = counted<sin30>, .TOLABS = 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_known_history();
    const Outcome forward = integrate(c.f, 0.0, 1.0, c.TOLABS, 0.0);
    set_known_history();
    const Outcome backward = integrate(c.f, 1.0, 0.0, c.TOLABS, 0.0);
    EXPECT_EQ(backward.ANSWER, -forward.ANSWER);
    EXPECT_EQ(backward.ANSERR, forward.ANSERR);
    EXPECT_EQ(backward.NFUNC, forward.NFUNC);
    EXPECT_EQ(backward.ICODE, forward.ICODE);
  }
}

// 2^1023 on the 17 doubles [2 - 15u, 2 + 2u]: the rule's sums overflow and
// every result is NaN, so no target is ever met and the list fills. On the
// way, the pass with 252 subintervals searches ORDER for a large subinterval
// up to place 252, NSUB itself (the bound MAXSUB + 3 - NSUB applies only
// beyond 252): this run depends on that place being examined, and a search
// stopping one place earlier would end the call at 253 subintervals.
double top_binade(double) { return 0x1p1023; }

TEST(QAGSBisection, SearchWith252SubintervalsExaminesPlace252) {
  set_known_history();
  const Outcome r = integrate(counted<top_binade>, 2.0 - 15.0 * u, 2.0 + 2.0 * u, 0.0, 1.0E-15);
  EXPECT_EQ(r.ICODE, 7);
  EXPECT_EQ(r.NFUNC, FULL_LIST_NFUNC);
  EXPECT_EQ(r.NFUNC, r.evaluations);
  EXPECT_TRUE(std::isnan(r.ANSWER)) << r.ANSWER;
  EXPECT_TRUE(std::isnan(r.ANSERR)) << r.ANSERR;
}

// Cases from a random search over integrand families, limits and tolerances:
// on each, a one-line change of QAGS that the cases above miss changes a
// result in its last bits (the change is named). The parameters are the
// doubles the search drew.
double P1 = 0.0, P2 = 0.0;
double wave(double x) { return std::cos(P1 * x + P2); }
double step_at(double x) { return x < P1 ? 0.0 : 1.0; }
double log_distance(double x) { return std::log(std::fabs(x - P1)); }
double lorentz(double x) { return 1.0 / (1.0 + P1 * x * x); }
double power_log_abs(double x) { return std::pow(std::fabs(x), P1) * std::log(std::fabs(x)); }

TEST(QAGSBisection, RandomCasesKeepEveryBit) {
  struct {
    const char* what;
    INTEGRAND f;
    double P1, P2, LOWER, UPPER, TOLABS, TOLREL;
    std::int32_t ICODE, NFUNC;
    double ANSWER, ANSERR;
  } const cases[] = {
      {.what = "TOTERR formed as (TOTERR + PAIRERR) - WORSTERR",
       .f = counted<wave>,
       .P1 = 0x1.c1e2d83a3cafdp+5,
       .P2 = -0x1.c2306655c6e7ap+0,
       .LOWER = 0.0,
       .UPPER = -0x1.c26982d2be3c6p-1,
       .TOLABS = 0x1.eedb82dc0086ep-37,
       .TOLREL = 0x1.d856e96fc0301p-31,
       .ICODE = 0,
       .NFUNC = 231,
       .ANSWER = 0x1.76ba0a6ac6624p-9,
       .ANSERR = 0x1.c3f843f30e46dp-38},
      {.what = "TOTINT formed as (TOTINT - SUBINT(IWORST)) + PAIRINT",
       .f = counted<step_at>,
       .P1 = -0x1.f6e174ae83b74p-1,
       .P2 = 0.0,
       .LOWER = 0.0,
       .UPPER = -0x1.764afb21458ep+0,
       .TOLABS = 0.0,
       .TOLREL = 0x1.49a2560c7d8abp-44,
       .ICODE = 0,
       .NFUNC = 987,
       .ANSWER = -0x1.f6e174ca28f2dp-1,
       .ANSERR = 0x1.1b18beb6cd53p-51},
      {.what = "a stall needs |SUBINT - PAIRINT| <= 1.0E-5 |PAIRINT|, equality included",
       .f = counted<log_distance>,
       .P1 = -0x1.362f3e731f5bap+0,
       .P2 = 0.0,
       .LOWER = -0x1.881e7c5d1248ap+0,
       .UPPER = 0x1.2b93dc902be6cp+0,
       .TOLABS = 0x1.f86d42a597d37p-50,
       .TOLREL = 0.0,
       .ICODE = 5,
       .NFUNC = 2835,
       .ANSWER = -0x1.ffaae664ff736p-1,
       .ANSERR = 0x1.10beaca57ebd2p-40},
      {.what = "NGROW counts only beyond NSUB = 10",
       .f = counted<lorentz>,
       .P1 = -0x1.9dd29cbf5d99p-1,
       .P2 = 0.0,
       .LOWER = -0x1.9dd29cbf5d99p-1,
       .UPPER = -0x1.39da929428466p+0,
       .TOLABS = 0.0,
       .TOLREL = 0x1.a0ec7e8ac8f11p-47,
       .ICODE = 2,
       .NFUNC = 11697,
       .ANSWER = -0x1.29241f9491018p+1,
       .ANSERR = 0x1.bcbbd5526033p-8},
      {.what = "the search for large subintervals stops at place MAXSUB + 3 - NSUB, not later",
       .f = counted<step_at>,
       .P1 = 0x1.4fcb335629464p+0,
       .P2 = 0.0,
       .LOWER = 0x1.de69879e221cp-2,
       .UPPER = 0x1.5130a53bd80cp+0,
       .TOLABS = 0.0,
       .TOLREL = 0x1.e4226432ca062p-60,
       .ICODE = 2,
       .NFUNC = 16107,
       .ANSWER = 0x1.6571e5aec5dp-8,
       .ANSERR = 0x1.3a927ee6d3237p-52},
      {.what = "the epsilon table is full at NSEQ = 50, not 49",
       .f = counted<power_log_abs>,
       .P1 = -0x1.2425b4d387302p+0,
       .P2 = 0.0,
       .LOWER = -0x1.3130d231d2188p-1,
       .UPPER = 0x1.eb3c814e0153cp+0,
       .TOLABS = 0x1.e27d39f17f712p-6,
       .TOLREL = 0.0,
       .ICODE = 5,
       .NFUNC = 2289,
       .ANSWER = 0x1.cd10db2c454e8p+5,
       .ANSERR = 0x1.1ac51a0ff1722p+6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_known_history();
    P1 = c.P1;
    P2 = c.P2;
    const Outcome r = integrate(c.f, c.LOWER, c.UPPER, c.TOLABS, c.TOLREL);
    EXPECT_EQ(r.ICODE, c.ICODE);
    EXPECT_EQ(r.NFUNC, c.NFUNC);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    expect_bits(r.ANSWER, c.ANSWER, "ANSWER");
    expect_bits(r.ANSERR, c.ANSERR, "ANSERR");
  }
}

}  // namespace
}  // namespace oscillg
