// JBESS: error codes and their boundaries, the start index and the step of
// the passes, the agreement test, and accuracy against mpmath.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "runtime/extended.hpp"
#include "special/jbess.hpp"

namespace oscillg {
namespace {

struct Result {
  double JVAL;
  std::int32_t JERR;
};

// JVAL and JERR start as values the routine must overwrite.
Result jbess(double x, std::int32_t n, double acc) {
  Result r{-7.0, -7};
  JBESS(x, n, r.JVAL, acc, r.JERR);
  return r;
}

constexpr double INTEGRAND_ACC = 1.0E-28;  // the accuracy the integrand asks for
const double ABOVE_15 = std::nextafter(15.0, INFINITY);

// Codes with the values they leave. NLIM shows as the boundary between code 4
// (n >= NLIM) and code 3 with no pass (n + 2 > NLIM, since b >= n + 2): at
// x = 1 NLIM is 29, at 0.5 it is 24, near 0 it is 20, at 15 it is 95 and just
// above 15 it is 197.
TEST(Jbess, CodesAndTheirValues) {
  struct Case {
    double x;
    std::int32_t n;
    std::int32_t code;
    double value;
  };
  const Case cases[] = {
      // x <= 0 and n < 0, tested n first: code 1 even when x <= 0 too.
      {0.0, 0, 2, 0.0},  // not J0(0) = 1
      {-1.0, 0, 2, 0.0},
      {0.0, 100, 2, 0.0},  // x is tested before the order limit
      {1.0, -1, 1, 0.0},
      {0.0, -1, 1, 0.0},
      {-3.0, -5, 1, 0.0},
      // Eight passes at x = 1 (m = 7, 10, ..., 28), none agreeing to 1.0E-28.
      {1.0, 0, 3, 0.7651976865579666},
      {1.0, 1, 3, 0.44005058574493355},
      // Order limit boundaries.
      {1.0, 29, 4, 0.0},
      {1.0, 1000, 4, 0.0},
      {1.0, 28, 3, 0.0},  // MSTART = 30 > NLIM = 29: no pass
      {0.5, 24, 4, 0.0},
      {0.5, 23, 3, 0.0},
      {1.0E-3, 20, 4, 0.0},
      {1.0E-3, 19, 3, 0.0},
      {15.0, 95, 4, 0.0},
      {15.0, 94, 3, 0.0},
      // Just below 15 the exact limit formula lies 1.3E-18 below 95; formed
      // at extended precision in the written order it gives exactly 95.0
      // (mpmath with a 64-bit significand agrees), so NLIM is 95, not 94.
      {0x1.dffffffef0787p+3, 95, 4, 0.0},
      {0x1.dffffffef0787p+3, 94, 3, 0.0},
      {ABOVE_15, 197, 4, 0.0},
      {ABOVE_15, 196, 3, 0.0},
  };
  for (const Case& c : cases) {
    const Result r = jbess(c.x, c.n, INTEGRAND_ACC);
    EXPECT_EQ(r.JERR, c.code) << "x=" << c.x << " n=" << c.n;
    EXPECT_EQ(r.JVAL, c.value) << "x=" << c.x << " n=" << c.n;
  }
}

// A single pass just below the order limit does run: code 3 with that pass's
// value (the truncated recurrence of the next test, from mpmath 1.3.0 at
// mp.dps = 60), where one order higher there is no pass at all.
TEST(Jbess, OnePassAtTheOrderLimitGivesItsValue) {
  struct Case {
    double x;
    std::int32_t n;
    double pass;  // the pass started at m = n + 2 = NLIM
  };
  const Case cases[] = {
      {1.0, 27, 6.781551362219416359908e-37},  // J_27(1) = 6.781552053554111e-37
      {0.5, 22, 5.043515703716400844523e-35},  // J_22(0.5) = 5.043515774284865e-35
  };
  for (const Case& c : cases) {
    const Result r = jbess(c.x, c.n, INTEGRAND_ACC);
    EXPECT_EQ(r.JERR, 3) << "x=" << c.x << " n=" << c.n;
    EXPECT_NEAR(r.JVAL, c.pass, 1e-14 * c.pass) << "x=" << c.x << " n=" << c.n;
  }
}

// The value of one pass started at index m is the truncated Miller
// recurrence: c_m = 0, c_(m-1) = 1, c_(k-1) = 2k c_k / x - c_(k+1), and c_n
// divided by c_0 + 2 (c_2 + c_4 + ... + c_(m-2)). Computed with 60 digits by
// mpmath 1.3.0 (mp.dps = 60) for m - 1, m and m + 1.
//
// With ACC = 1 the first pass ends the call (|q - 0| - |q| = 0), so JVAL is
// the pass at MSTART; with ACC = 0.5 the second pass ends it (the first fails,
// |q| - |q|/2 > 0), so JVAL is the pass at MSTART + 3. The neighbouring start
// indices give values 2e-12 ... 6e-3 apart (relative), far beyond the
// rounding (a few units in the last place), so each row pins the start index.
TEST(Jbess, PassesStartAtMSTARTAndStepByThree) {
  struct Case {
    double x;
    std::int32_t n;
    double acc;
    std::int32_t m;  // the start index of the pass that ends the call
    double below, at, above;  // pass values started at m - 1, m, m + 1
  };
  const Case cases[] = {
      // x < 5: a = trunc(x + 6).
      {1.0, 0, 1.0, 7, 0.765230312035661218425, 0.7652298790767373613337, 0.765197832043167705579},
      {1.0, 0, 0.5, 10, 0.7651978311635548193439, 0.7651976869627386047937,
       0.7651976869613241196776},
      {0.5, 0, 1.0, 6, 0.9387722391408879628146, 0.9384704407368116501109,
       0.9384704387303353555718},
      // b = trunc(x)/4 + n + 2 = 8 wins over a = 7.
      {1.0, 6, 1.0, 8, 0.00002081295398255874456262, 0.00002093777293882580969359,
       0.00002093833996897182140742},
      // x >= 5: a = trunc(x * 1.4 + 60 / x) with the double nearest 1.4 and
      // an extended sum: 19.99999999999999911... gives 19 (20 had x * 1.4
      // been rounded to double), and 30.99999999999999822... gives 30 at x = 20.
      {10.0, 0, 1.0, 19, -0.2460275184724521861493, -0.2460177244342627710658,
       -0.2459423544348359062435},
      {10.0, 0, 0.5, 22, -0.24594182673271176889, -0.2459361508189246049894,
       -0.2459361264125743422419},
      {20.0, 0, 1.0, 30, 0.1673629728771979683024, 0.1670814243097052548937,
       0.1670733151009915409198},
      // At x = 10, b = 2 + n + 2: n = 15 ties with a = 19, n = 16 gives 20.
      {10.0, 15, 1.0, 19, 0.004502710269566433701832, 0.00450887466453111066753,
       0.004508048071524428073487},
      {10.0, 16, 1.0, 20, 0.00156573625893875691742, 0.001566680449756788607556,
       0.001566786807860685664198},
  };
  for (const Case& c : cases) {
    const Result r = jbess(c.x, c.n, c.acc);
    EXPECT_EQ(r.JERR, 0) << "x=" << c.x << " n=" << c.n << " acc=" << c.acc;
    const double tolerance = 1e-14 * std::fabs(c.at);
    EXPECT_NEAR(r.JVAL, c.at, tolerance) << "x=" << c.x << " n=" << c.n << " m=" << c.m;
    EXPECT_GT(std::fabs(r.JVAL - c.below), 100 * tolerance) << "m-1 for x=" << c.x;
    EXPECT_GT(std::fabs(r.JVAL - c.above), 100 * tolerance) << "m+1 for x=" << c.x;
  }
}

// One pass, written out over the whole array c_0 ... c_m: every c_k is
// rounded to double as it is stored, each formula runs in extended
// precision, and the quotient is rounded once. The start indices are those
// pinned by the test above (and, at 60 and 121.7, a = trunc(1.4 x + 60/x):
// 84 and 170). JBESS with ACC = 1 returns its first pass, so the two must
// agree to the bit; the same pass run in double arithmetic differs in 6 of
// these 9 cases.
// A value stored: rounded to double (a no-op for the all-double pass).
double stored(double v) { return v; }
double stored(ext v) { return dbl(v); }

template <class Real>
double one_pass(double x, std::int32_t n, std::int32_t m) {
  std::array<double, 256> c{};
  c[static_cast<std::size_t>(m)] = 0.0;
  c[static_cast<std::size_t>(m - 1)] = 1.0E-28;
  for (std::int32_t k = m - 1; k >= 1; --k) {
    const auto i = static_cast<std::size_t>(k);
    c[i - 1] = stored(Real(k) * c[i] * 2 / x - c[i + 1]);
  }
  double sum = 0.0;
  for (std::int32_t j = m - 2; j >= 1; --j)
    if (j % 2 == 0) sum = stored(Real(2) * c[static_cast<std::size_t>(j)] + sum);
  sum = stored(Real(c[0]) + sum);
  return stored(Real(c[static_cast<std::size_t>(n)]) / sum);
}

TEST(Jbess, PassRoundsEachRecurrenceValueAndKeepsFormulasExtended) {
  struct Case {
    double x;
    std::int32_t n, m;
  };
  const Case cases[] = {{0.5, 0, 6},  {1.0, 0, 7},   {1.0, 6, 8},   {10.0, 0, 19}, {10.0, 16, 20},
                        {20.0, 0, 30}, {60.0, 1, 84}, {121.7, 0, 170}, {121.7, 5, 170}};
  std::int32_t differs_in_double = 0;
  for (const Case& c : cases) {
    const double extended = one_pass<ext>(c.x, c.n, c.m);
    EXPECT_EQ(jbess(c.x, c.n, 1.0).JVAL, extended) << "x=" << c.x << " n=" << c.n;
    if (one_pass<double>(c.x, c.n, c.m) != extended) ++differs_in_double;
  }
  EXPECT_GT(differs_in_double, 0) << "the cases do not tell extended from double arithmetic";
}

// The start index is trunc(x * 1.4 + 60 / x) from x = 5 on and trunc(x + 6)
// below: at x = 5 the passes start at 19 and the last is m = 61 (NLIM = 61),
// just below 5 they start at 10 and the last is m = 58. Without agreement the
// value is that of the last pass.
TEST(Jbess, StartIndexFormulaSwitchesAtFive) {
  const struct {
    double x;
    std::int32_t last, other;
  } cases[] = {{5.0, 61, 59}, {std::nextafter(5.0, 0.0), 58, 60}};
  for (const auto& c : cases) {
    const Result r = jbess(c.x, 0, INTEGRAND_ACC);
    EXPECT_EQ(r.JERR, 3) << c.x;
    EXPECT_EQ(r.JVAL, one_pass<ext>(c.x, 0, c.last)) << c.x;
    EXPECT_NE(one_pass<ext>(c.x, 0, c.other), one_pass<ext>(c.x, 0, c.last)) << "no contrast at " << c.x;
  }
}

// With ACC = 1.0E-28 the agreement test is met only when the extended
// quotient equals the previous pass's rounded value exactly, so nearly every
// call runs all its passes (code 3). Testing the rounded value instead, or
// running the passes in double, stops about half the calls early with code 0.
TEST(Jbess, AgreementTestIsOnTheUnroundedQuotient) {
  constexpr std::int32_t NPOINTS = 2000;
  constexpr double XMAX = 121.7;  // the largest argument the integrand passes
  std::int32_t early = 0;
  for (std::int32_t i = 1; i <= NPOINTS; ++i) {
    const Result r = jbess(XMAX * i / NPOINTS, 0, INTEGRAND_ACC);
    ASSERT_TRUE(r.JERR == 0 || r.JERR == 3) << "i=" << i << " JERR=" << r.JERR;
    if (r.JERR == 0) ++early;
  }
  EXPECT_LT(early, NPOINTS / 20);
}

// Accuracy against mpmath 1.3.0 (mp.dps = 40, mpmath.besselj(n, x) with x the
// double shown, 121.7 included). The recurrence and the normalisation make
// absolute errors of a few units of rounding relative to the normalisation
// sum, whose terms are of order one: measured here at most 9e-17, which is at
// most 2.7e-15 relative for these values (the worst, J0(15) = -0.014, lies
// near a zero). The tolerance 1e-14 relative keeps a margin of four over that
// and is still far below the effect of any wrong step of the recurrence or
// the sum (1e-8 or more, compare the start-index test above).
TEST(Jbess, AgreesWithMpmathForOrders0_1_5) {
  struct Case {
    double x;
    double j0, j1, j5;
  };
  const Case cases[] = {
      {0.5, 0.9384698072408129042284, 0.242268457674873886384, 0.000008053627241357474085978},
      {1.0, 0.7651976865579665514497, 0.4400505857449335159597, 0.0002497577302112344313751},
      {10.0, -0.2459357644513483351978, 0.04347274616886143666975, -0.2340615281867936404437},
      {15.0, -0.01422447282678077323386, 0.2051040386135227611471, 0.1304561345650295526659},
      {20.0, 0.1670246643405831547273, 0.06683312417585004557899, 0.1511697679823949746071},
      {60.0, -0.09147180408906186953148, 0.04659838375816631786881, 0.02745474422834409975043},
      {121.7, 0.002729099772151330309437, 0.07228606362471445404899, 0.07220359385506560997989},
  };
  constexpr double RELTOL = 1e-14;
  for (const Case& c : cases) {
    const struct {
      std::int32_t n;
      double exact;
    } orders[] = {{0, c.j0}, {1, c.j1}, {5, c.j5}};
    for (const auto& o : orders) {
      const Result r = jbess(c.x, o.n, INTEGRAND_ACC);
      EXPECT_NEAR(r.JVAL, o.exact, RELTOL * std::fabs(o.exact)) << "x=" << c.x << " n=" << o.n;
    }
  }
}

}  // namespace
}  // namespace oscillg
