// QK21, the 21-point Gauss-Kronrod rule: its tables, the order and the
// arguments of its integrand calls, its results bit for bit against an
// independent model of its arithmetic, and the behaviour of the error
// estimate (sharpening, the DEVINT cap, the floor and where the floor stops).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/oscillg.hpp"
#include "quadrature/qk21.hpp"
#include "quadrature/qk21_tables.hpp"
#include "runtime/extended.hpp"

namespace oscillg {
namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

// 50 * RELPREC, the factor of the floor of ERREST, as the bit pattern it has.
const double FLOORFAC = from_bits(0x3D2C25C268497682);
double floor_of(double ABSINT) { return dbl(ext(FLOORFAC) * ABSINT); }

struct Rule {
  double INTEGRAL, ERREST, ABSINT, DEVINT;
};

// Every abscissa the integrand under test was called with, in call order.
std::vector<double> abscissae;
INTEGRAND logged_integrand = nullptr;
double logged(const double& x) {
  abscissae.push_back(x);
  return logged_integrand(x);
}

Rule apply(INTEGRAND f, double a, double b) {
  abscissae.clear();
  logged_integrand = f;
  Rule r{-1.0, -1.0, -1.0, -1.0};
  QK21(logged, a, b, r.INTEGRAL, r.ERREST, r.ABSINT, r.DEVINT);
  return r;
}

// Test integrands, each written with the program's arithmetic rule.
double zero(const double&) { return 0.0; }
double runge(const double& x) { return dbl(ext(1.0) / (ext(1.0) + ext(x) * x)); }
double peak(const double& x) { return dbl(ext(1.0) / (ext(1.0E-4) + ext(x) * x)); }
double step(const double& x) { return x < 0.3 ? 1.0 : 0.0; }
double power20(const double& x) {
  ext p = x;
  for (int i = 1; i < 20; ++i) p = p * x;
  return dbl(p);
}
double cubic(const double& x) { return dbl(((ext(x) - 0.25) * x - 0.5) * x); }
double exponential(const double& x) { return dbl(exp(ext(x))); }

double constant_value = 0.0;
double constant(const double&) { return constant_value; }

std::int32_t monomial_degree = 0;
double monomial(const double& x) {
  ext p = 1.0;
  for (std::int32_t i = 0; i < monomial_degree; ++i) p = p * x;
  return dbl(p);
}

double odd_scale = 1.0;
double odd_line(const double& x) { return dbl(ext(odd_scale) * x); }

// --- The tables ---------------------------------------------------------

TEST(QK21Tables, EveryEntryHasItsBindingBitPattern) {
  struct Entry {
    const char* table;
    std::int32_t index;
    double value;
    std::uint64_t pattern;
  };
  const Entry entries[] = {
      {"KNODE", 1, KNODE(1), 0x3FEFDC6C69272AE5},     {"KNODE", 2, KNODE(2), 0x3FEF2A3E062AF2D8},
      {"KNODE", 3, KNODE(3), 0x3FEDC3D9A4B011C6},     {"KNODE", 4, KNODE(4), 0x3FEBAE995E9CB2F3},
      {"KNODE", 5, KNODE(5), 0x3FE8FC7574FA6C62},     {"KNODE", 6, KNODE(6), 0x3FE5BDB9228DE198},
      {"KNODE", 7, KNODE(7), 0x3FE2021B401FC120},     {"KNODE", 8, KNODE(8), 0x3FDBBCC009016ADC},
      {"KNODE", 9, KNODE(9), 0x3FD2D755295EA137},     {"KNODE", 10, KNODE(10), 0x3FC30E507891E279},
      {"KNODE", 11, KNODE(11), 0x0000000000000000},   {"KWEIGHT", 1, KWEIGHT(1), 0x3F87F35BDBCA883D},
      {"KWEIGHT", 2, KWEIGHT(2), 0x3FA0AB76A4A94043}, {"KWEIGHT", 3, KWEIGHT(3), 0x3FAC08F7021999A3},
      {"KWEIGHT", 4, KWEIGHT(4), 0x3FB335CCD53722E5}, {"KWEIGHT", 5, KWEIGHT(5), 0x3FB7D711DDDCB38A},
      {"KWEIGHT", 6, KWEIGHT(6), 0x3FBC00CBFDA8818C}, {"KWEIGHT", 7, KWEIGHT(7), 0x3FBF9D2B8F5D2DE2},
      {"KWEIGHT", 8, KWEIGHT(8), 0x3FC13E26D16948D3}, {"KWEIGHT", 9, KWEIGHT(9), 0x3FC2467B616C0E06},
      {"KWEIGHT", 10, KWEIGHT(10), 0x3FC2E91D6FF21EB6}, {"KWEIGHT", 11, KWEIGHT(11), 0x3FC321082B7CD10F},
      {"GWEIGHT", 1, GWEIGHT(1), 0x3FB1115F8B62DC1F}, {"GWEIGHT", 2, GWEIGHT(2), 0x3FC32138C878EFE5},
      {"GWEIGHT", 3, GWEIGHT(3), 0x3FCC0B059D00BC30}, {"GWEIGHT", 4, GWEIGHT(4), 0x3FD13BAA7A559BFF},
      {"GWEIGHT", 5, GWEIGHT(5), 0x3FD2E9DE7014D6F0},
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(bits(e.value), e.pattern) << e.table << "(" << e.index << ")";
  }
}

// The tables are a Gauss rule of degree 19 and a Kronrod rule of degree 31 on
// [-1, 1]: their weights sum to 2 and they integrate x^18 and x^30 exactly,
// to the accuracy of 16-digit entries.
TEST(QK21Tables, AreTheTenPointGaussAndTwentyOnePointKronrodRules) {
  ext gauss_sum = 0.0, kronrod_sum = KWEIGHT(11), gauss_18 = 0.0, kronrod_30 = 0.0;
  for (std::int32_t k = 1; k <= 5; ++k) {
    gauss_sum += ext(2.0) * GWEIGHT(k);
    gauss_18 += ext(2.0) * GWEIGHT(k) * pow(ext(KNODE(2 * k)), ext(18));
  }
  for (std::int32_t j = 1; j <= 10; ++j) {
    kronrod_sum += ext(2.0) * KWEIGHT(j);
    kronrod_30 += ext(2.0) * KWEIGHT(j) * pow(ext(KNODE(j)), ext(30));
  }
  EXPECT_NEAR(dbl(gauss_sum), 2.0, 1e-15);
  EXPECT_NEAR(dbl(kronrod_sum), 2.0, 1e-15);
  EXPECT_NEAR(dbl(gauss_18), 2.0 / 19.0, 1e-14);
  EXPECT_NEAR(dbl(kronrod_30), 2.0 / 31.0, 1e-14);
  // Neither rule is exact one degree further.
  ext gauss_20 = 0.0;
  for (std::int32_t k = 1; k <= 5; ++k) gauss_20 += ext(2.0) * GWEIGHT(k) * pow(ext(KNODE(2 * k)), ext(20));
  EXPECT_TRUE(abs(gauss_20 - ext(2.0) / 21.0) > 1e-8);
}

// --- The integrand calls ------------------------------------------------

// On [-1, 1] the abscissae are exactly 0 and +-KNODE(j).
std::vector<double> standard_abscissae(double sign) {
  std::vector<double> x{0.0};
  for (std::int32_t j : {2, 4, 6, 8, 10, 1, 3, 5, 7, 9}) {
    x.push_back(-sign * KNODE(j));
    x.push_back(sign * KNODE(j));
  }
  return x;
}

TEST(QK21Calls, CentreThenGaussThenKronrodPairsOutermostFirstLeftBeforeRight) {
  apply(runge, -1.0, 1.0);
  const std::vector<double> expected = standard_abscissae(1.0);
  ASSERT_EQ(abscissae.size(), 21u);
  for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(bits(abscissae[i]), bits(expected[i])) << "call " << i + 1;
}

TEST(QK21Calls, ReversedIntervalCallsTheRightPointOfEachPairFirst) {
  apply(runge, 1.0, -1.0);
  const std::vector<double> expected = standard_abscissae(-1.0);
  ASSERT_EQ(abscissae.size(), 21u);
  for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(bits(abscissae[i]), bits(expected[i])) << "call " << i + 1;
}

// On an ordinary interval every abscissa is within rounding of its exact
// place c -+ h KNODE(j), lies strictly inside, and none is an end point.
TEST(QK21Calls, OrdinaryIntervalIsNeverEvaluatedAtItsEnds) {
  const struct {
    double a, b;
  } intervals[] = {{2.0, 3.0}, {0.0761781558591553, 0.187217516976738}, {-7.5, 1.0e-3}, {1.0e6, 1.0e6 + 1.0}};
  const std::int32_t order[] = {2, 4, 6, 8, 10, 1, 3, 5, 7, 9};
  for (const auto& iv : intervals) {
    apply(zero, iv.a, iv.b);
    ASSERT_EQ(abscissae.size(), 21u);
    const ext c = (ext(iv.a) + iv.b) / 2.0, h = (ext(iv.b) - iv.a) / 2.0;
    const ext tolerance = ext(2.0) * std::ldexp(1.0, std::ilogb(std::fmax(std::fabs(iv.a), std::fabs(iv.b))) - 52);
    EXPECT_TRUE(abs(abscissae[0] - c) <= tolerance);
    for (std::size_t i = 0; i < 10; ++i) {
      const ext d = h * KNODE(order[i]);
      EXPECT_TRUE(abs(abscissae[1 + 2 * i] - (c - d)) <= tolerance) << "pair " << i + 1;
      EXPECT_TRUE(abs(abscissae[2 + 2 * i] - (c + d)) <= tolerance) << "pair " << i + 1;
    }
    for (double x : abscissae) {
      EXPECT_GT(x, iv.a);
      EXPECT_LT(x, iv.b);
    }
  }
}

TEST(QK21Calls, EmptyIntervalStillCallsTwentyOneTimesAtItsPointAndGivesZeros) {
  constant_value = 3.0;
  for (double a : {0.0, 1.5, -3.25, 1.0e300, 0.0761781558591553}) {
    const Rule r = apply(constant, a, a);
    ASSERT_EQ(abscissae.size(), 21u);
    for (double x : abscissae) EXPECT_EQ(bits(x), bits(a));
    EXPECT_EQ(r.INTEGRAL, 0.0) << a;  // possibly a negative zero
    EXPECT_EQ(bits(r.ERREST), bits(0.0)) << a;
    EXPECT_EQ(bits(r.ABSINT), bits(0.0)) << a;
    EXPECT_EQ(bits(r.DEVINT), bits(0.0)) << a;
  }
}

// Exchanging the limits negates h: the same abscissae are visited with each
// pair in the opposite order, INTEGRAL changes sign exactly and the other
// three results are unchanged to the bit. A second call on the same interval
// reproduces the first (nothing carries over between calls).
TEST(QK21Symmetry, ExchangingTheLimitsNegatesOnlyTheIntegral) {
  const struct {
    const char* name;
    INTEGRAND f;
    double a, b;
  } cases[] = {
      {"runge", runge, 2.0, 3.0},
      {"peak", peak, -0.3, 0.7},
      {"step", step, 0.0, 1.0},
      {"power20", power20, -0.5, 1.25},
      {"F", F, 0.0761781558591553, 0.187217516976738},
      {"F", F, 0.0, 0.0761781558591553},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    const Rule forward = apply(cs.f, cs.a, cs.b);
    const std::vector<double> forward_calls = abscissae;
    const Rule backward = apply(cs.f, cs.b, cs.a);
    const std::vector<double> backward_calls = abscissae;
    EXPECT_EQ(bits(backward.INTEGRAL), bits(-forward.INTEGRAL));
    EXPECT_EQ(bits(backward.ERREST), bits(forward.ERREST));
    EXPECT_EQ(bits(backward.ABSINT), bits(forward.ABSINT));
    EXPECT_EQ(bits(backward.DEVINT), bits(forward.DEVINT));
    ASSERT_EQ(forward_calls.size(), 21u);
    ASSERT_EQ(backward_calls.size(), 21u);
    EXPECT_EQ(bits(backward_calls[0]), bits(forward_calls[0]));
    for (std::size_t i = 1; i < 21; i += 2) {
      EXPECT_EQ(bits(backward_calls[i]), bits(forward_calls[i + 1])) << "call " << i + 1;
      EXPECT_EQ(bits(backward_calls[i + 1]), bits(forward_calls[i])) << "call " << i + 2;
    }
    const Rule again = apply(cs.f, cs.a, cs.b);
    EXPECT_EQ(bits(again.INTEGRAL), bits(forward.INTEGRAL));
    EXPECT_EQ(bits(again.ERREST), bits(forward.ERREST));
    EXPECT_EQ(bits(again.ABSINT), bits(forward.ABSINT));
    EXPECT_EQ(bits(again.DEVINT), bits(forward.DEVINT));
  }
}

// --- Results bit for bit ------------------------------------------------

// Expected bit patterns from tests/qk21_reference.py, an mpmath model of the
// rule with a 64-bit significand for every operation and a rounding to 53
// bits at every store. The comment names what determines ERREST.
TEST(QK21Reference, ResultsMatchAnIndependentModelOfTheArithmeticBitForBit) {
  const struct {
    const char* name;
    INTEGRAND f;
    double a, b;
    std::uint64_t INTEGRAL, ERREST, ABSINT, DEVINT;
  } cases[] = {
      // clang-format off
      {"runge", runge, 2.0, 3.0, 0x3FC229AEC47638DD, 0x3CFFF3CEEBBE97B1, 0x3FC229AEC47638DD, 0x3F992EEFD779BB71},  // floor
      {"runge", runge, -0.75, 1.5, 0x3FFA054DBAD44AAD, 0x3E8143C9AFB49B57, 0x3FFA054DBAD44AAD, 0x3FDB737737C8D350},  // sharpened
      {"runge", runge, 0.0761781558591553, 0.187217516976738, 0x3FBBEA4A531D1170, 0x3CF88DF18605A827, 0x3FBBEA4A531D1170, 0x3F49C90316144DAD},  // floor
      {"peak", peak, -1.0, 1.0, 0x4097A9B88BAA6FA2, 0x40A5952C249B660D, 0x4097A9B88BAA6FA2, 0x40A5952C249B660D},  // DEVINT
      {"peak", peak, -0.3, 0.7, 0x406C4C6A1215FB33, 0x40756392B0363727, 0x406C4C6A1215FB33, 0x40756392B0363727},  // DEVINT
      {"step", step, 0.0, 1.0, 0x3FD44FF8C638DAAF, 0x3FDBBB32B8C9E60F, 0x3FD44FF8C638DAAF, 0x3FDBBB32B8C9E60F},  // DEVINT
      {"power20", power20, 0.0, 1.0, 0x3FA861861861861C, 0x3D12C664BAF06ECB, 0x3FA861861861861C, 0x3FB3FEB839F93A8F},  // sharpened
      {"power20", power20, -0.5, 1.25, 0x4014A6C6BDA0B64D, 0x3E730DC1CCC54B47, 0x4014A6C6BDA0B64D, 0x4021A8EC7945157C},  // sharpened
      {"runge", runge, 0.0, 1.0, 0x3FE921FB54442D18, 0x3D261B63E440E892, 0x3FE921FB54442D19, 0x3FC239E103572FA9},  // floor
      {"runge", runge, -3.0, 0.125, 0x3FF5F97315254A44, 0x3EA2DE869362C2C5, 0x3FF5F97315254A45, 0x3FEADDE8C804F140},  // sharpened
      {"runge", runge, 10.0, 10.5, 0x3F735213971C3EA4, 0x3CB0FE9D6B6D4E08, 0x3F735213971C3EA4, 0x3F1DD1266D3CD755},  // floor
      {"runge", runge, 0.1, 0.35, 0x3FCE5637D3E22587, 0x3D0AAF3CD7832D55, 0x3FCE5637D3E22586, 0x3F79F01053A3469C},  // floor
      {"cubic", cubic, -1.0, 1.5, 0x3FD5AAAAAAAAAAAA, 0x3D262C4647F32CD3, 0x3FE9352D51290875, 0x3FEC1F576D8B7B20},  // floor
      {"cubic", cubic, 0.2, 0.9, 0xBFB6C5F92C5F92C5, 0x3CF4FEABCDCB34CC, 0x3FB7DE4B2ACA0922, 0x3FA2479E83DACE03},  // floor
      {"cubic", cubic, -0.6, -0.1, 0x3FA30CF87D9C54A7, 0x3CE0C5E19E92AC2A, 0x3FA31193F0EBC87E, 0x3F8662AF40BFEF30},  // floor
      {"peak", peak, 0.01, 0.2, 0x405262D08889AC0F, 0x3FE0A53B33E1BC26, 0x405262D08889AC0F, 0x4055A3F60B163ECB},  // sharpened
      // clang-format on
  };
  for (const auto& cs : cases) {
    const Rule r = apply(cs.f, cs.a, cs.b);
    SCOPED_TRACE(std::string(cs.name) + " on [" + std::to_string(cs.a) + ", " + std::to_string(cs.b) + "]");
    EXPECT_EQ(bits(r.INTEGRAL), cs.INTEGRAL);
    EXPECT_EQ(bits(r.ERREST), cs.ERREST);
    EXPECT_EQ(bits(r.ABSINT), cs.ABSINT);
    EXPECT_EQ(bits(r.DEVINT), cs.DEVINT);
  }
}

// --- The error estimate -------------------------------------------------

TEST(QK21Estimate, ZeroIntegrandGivesFourZeros) {
  for (const auto& [a, b] : {std::pair{2.0, 3.0}, std::pair{3.0, 2.0}, std::pair{-1.0e-3, 5.0e2}}) {
    const Rule r = apply(zero, a, b);
    EXPECT_EQ(r.INTEGRAL, 0.0);
    EXPECT_EQ(bits(r.ERREST), bits(0.0));
    EXPECT_EQ(bits(r.ABSINT), bits(0.0));
    EXPECT_EQ(bits(r.DEVINT), bits(0.0));
  }
}

// For a constant the two rules agree to rounding, so ERREST is the floor
// 5.0E-14 ABSINT exactly, and DEVINT is at the level of rounding error.
TEST(QK21Estimate, ConstantIntegrandGetsTheFloorAsItsEstimate) {
  const struct {
    double C, a, b;
  } cases[] = {{3.0, 1.0, 2.5}, {-0.25, -2.0, 7.0}, {1.0e10, 0.0, 1.0e-3}, {2.0, 5.0, -5.0}, {1.0, -1.0, 1.0}};
  for (const auto& cs : cases) {
    constant_value = cs.C;
    const Rule r = apply(constant, cs.a, cs.b);
    const double exact = cs.C * (cs.b - cs.a);  // exact for these cases
    SCOPED_TRACE(cs.C);
    EXPECT_NEAR(r.INTEGRAL, exact, 2e-15 * std::fabs(exact));
    EXPECT_NEAR(r.ABSINT, std::fabs(exact), 2e-15 * std::fabs(exact));
    EXPECT_LE(r.DEVINT, 1e-15 * r.ABSINT);
    EXPECT_EQ(bits(r.ERREST), bits(floor_of(r.ABSINT)));
  }
}

// Both rules integrate polynomials of degree <= 19 exactly, so ERREST is the
// floor; from degree 20 the Gauss sum is no longer exact and ERREST rises
// above the floor, while the Kronrod sum (INTEGRAL) stays exact to degree 31.
TEST(QK21Estimate, PolynomialsUpToDegree19AreExactForBothRulesAndTo31ForKronrod) {
  for (monomial_degree = 0; monomial_degree <= 31; ++monomial_degree) {
    const Rule r = apply(monomial, 0.0, 1.0);
    const double exact = 1.0 / (monomial_degree + 1);
    SCOPED_TRACE("degree " + std::to_string(monomial_degree));
    EXPECT_NEAR(r.INTEGRAL, exact, 2e-15 * exact);
    if (monomial_degree <= 19) {
      EXPECT_EQ(bits(r.ERREST), bits(floor_of(r.ABSINT)));
    } else {
      EXPECT_GT(r.ERREST, floor_of(r.ABSINT));
      EXPECT_LE(r.ERREST, r.DEVINT);
    }
  }
  // On an interval with both signs: the integral of x^n over [-1, 2].
  for (monomial_degree = 0; monomial_degree <= 31; ++monomial_degree) {
    const Rule r = apply(monomial, -1.0, 2.0);
    const double n1 = monomial_degree + 1;
    const double exact = (std::ldexp(1.0, monomial_degree + 1) - std::pow(-1.0, n1)) / n1;
    SCOPED_TRACE("degree " + std::to_string(monomial_degree) + " on [-1, 2]");
    EXPECT_NEAR(r.INTEGRAL, exact, 4e-15 * r.ABSINT);
    if (monomial_degree <= 19) {
      EXPECT_EQ(bits(r.ERREST), bits(floor_of(r.ABSINT)));
    }
  }
}

// A large Gauss-Kronrod difference makes (200 |K - G| h / DEVINT)^1.5 >= 1:
// the minimum then yields exactly 1 and ERREST is DEVINT itself.
TEST(QK21Estimate, LargeGaussKronrodDifferenceCapsTheEstimateAtDevintExactly) {
  const struct {
    const char* name;
    INTEGRAND f;
    double a, b;
  } cases[] = {{"step", step, 0.0, 1.0}, {"step", step, -2.0, 0.5}, {"peak", peak, -1.0, 1.0}, {"peak", peak, -0.3, 0.7}};
  for (const auto& cs : cases) {
    const Rule r = apply(cs.f, cs.a, cs.b);
    SCOPED_TRACE(cs.name);
    EXPECT_GT(r.DEVINT, floor_of(r.ABSINT));
    EXPECT_EQ(bits(r.ERREST), bits(r.DEVINT));
  }
}

// The floor is applied only when ABSINT > UNDERLIM / (50 RELPREC), about
// 4.450147717014402E-295. An odd integrand on [-1, 1] has K = G = 0 exactly,
// so ERREST is 0 before the floor; scaling by powers of two scales ABSINT
// exactly and puts it on either side of the threshold.
TEST(QK21Estimate, FloorStopsWhereAbsintNearsUnderflowSoErrestMayBeZero) {
  const double threshold = 4.450147717014402E-295;
  const struct {
    double scale;
    bool floored;
  } cases[] = {{1.0, true}, {std::ldexp(1.0, -977), true}, {std::ldexp(1.0, -978), false}};
  odd_scale = 1.0;
  const double absint_one = apply(odd_line, -1.0, 1.0).ABSINT;
  for (const auto& cs : cases) {
    odd_scale = cs.scale;
    const Rule r = apply(odd_line, -1.0, 1.0);
    SCOPED_TRACE(cs.scale);
    EXPECT_EQ(bits(r.INTEGRAL), bits(0.0));
    EXPECT_EQ(bits(r.ABSINT), bits(absint_one * cs.scale));
    EXPECT_GT(r.DEVINT, 0.0);
    EXPECT_EQ(r.ABSINT > threshold, cs.floored);
    EXPECT_EQ(bits(r.ERREST), bits(cs.floored ? floor_of(r.ABSINT) : 0.0));
  }
  // A tiny constant: no floor, so the estimate is at most DEVINT, far below
  // what the floor would have been.
  constant_value = 1.0e-300;
  const Rule r = apply(constant, 0.0, 1.0);
  EXPECT_LE(r.ABSINT, threshold);
  EXPECT_LE(r.ERREST, r.DEVINT);
  EXPECT_LT(r.ERREST, floor_of(r.ABSINT));
}

// exp on [0, 1]: the 21-point rule is accurate to rounding, the estimate is
// the floor and covers the true error.
TEST(QK21Estimate, SmoothIntegrandIsAccurateAndItsEstimateIsTheFloor) {
  const double exact = 1.7182818284590452354;  // e - 1
  const Rule r = apply(exponential, 0.0, 1.0);
  EXPECT_NEAR(r.INTEGRAL, exact, 1e-15);
  EXPECT_NEAR(r.ABSINT, exact, 1e-15);
  EXPECT_EQ(bits(r.ERREST), bits(floor_of(r.ABSINT)));
  EXPECT_GE(r.ERREST, std::fabs(r.INTEGRAL - exact));
  // The integral of |exp(x) - (e - 1)| over [0, 1] (mpmath), which the rule
  // resolves only roughly: the integrand has a kink at log(e - 1).
  EXPECT_NEAR(r.DEVINT, 0.4237336650311330, 2e-3);
}

}  // namespace
}  // namespace oscillg
