// QK21, the 21-point Gauss-Kronrod rule: its tables, the order and the
// arguments of its integrand calls, its results bit for bit against an
// independent model of its arithmetic, and the behaviour of the error
// estimate (sharpening, the DEVINT cap, the floor and where the floor stops).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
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
//
// The rule is computed afresh here from its definition, in extended
// arithmetic: the Gauss nodes are the zeros of the Legendre polynomial P10
// with the weights 2 / ((1 - x^2) P10'(x)^2); the Kronrod nodes are the zeros
// of the Stieltjes polynomial E11, the odd polynomial of degree 11 orthogonal
// to P10 x^k (k < 11), and the 21-point weights are those of the interpolatory
// rule on all 21 nodes. Each exact value, rounded to 16 significant digits and
// read as a double, must give the table entry, bit for bit.

struct ValueAndSlope {
  ext p, dp;
};

// P_n(x) and P_n'(x), n >= 1, by the three-term recurrence.
ValueAndSlope legendre(std::int32_t n, ext x) {
  ext p0 = 1.0, p1 = x, d0 = 0.0, d1 = 1.0;
  for (std::int32_t k = 2; k <= n; ++k) {
    const ext p2 = (ext(2 * k - 1) * x * p1 - ext(k - 1) * p0) / ext(k);
    const ext d2 = d0 + ext(2 * k - 1) * p1;  // P_k' = P_(k-2)' + (2k - 1) P_(k-1)
    p0 = p1;
    p1 = p2;
    d0 = d1;
    d1 = d2;
  }
  return {p1, d1};
}

// The n-point Gauss-Legendre rule, positive nodes first (decreasing) and
// their weights, by Newton's method from the usual cosine guesses.
struct GaussRule {
  std::vector<ext> x, w;
};
GaussRule gauss_legendre(std::int32_t n) {
  GaussRule g;
  for (std::int32_t i = 1; i <= n / 2; ++i) {
    ext x = std::cos(3.14159265358979323846 * (i - 0.25) / (n + 0.5));
    for (std::int32_t it = 0; it < 12; ++it) {
      const ValueAndSlope v = legendre(n, x);
      x = x - v.p / v.dp;
    }
    const ValueAndSlope v = legendre(n, x);
    g.x.push_back(x);
    g.w.push_back(ext(2.0) / ((ext(1.0) - x * x) * v.dp * v.dp));
  }
  return g;
}

// The integral over [-1, 1] of an even function, by a Gauss rule.
template <class F>
ext integrate_even(const GaussRule& g, F f) {
  ext s = 0.0;
  for (std::size_t i = 0; i < g.x.size(); ++i) s = s + ext(2.0) * g.w[i] * f(g.x[i]);
  return s;
}

// All of P_0(x) ... P_11(x).
std::vector<ext> legendre_all(ext x) {
  std::vector<ext> p{ext(1.0), x};
  for (std::int32_t k = 2; k <= 11; ++k)
    p.push_back((ext(2 * k - 1) * x * p[k - 1] - ext(k - 1) * p[k - 2]) / ext(k));
  return p;
}

struct ExactRule {
  std::vector<ext> knode, kweight, gweight;  // cells 1 ... 11, 1 ... 11, 1 ... 5
};

ExactRule exact_rule() {
  const GaussRule g10 = gauss_legendre(10);
  const GaussRule g20 = gauss_legendre(20);  // exact for the degree-31 integrands below

  // E11 = P11 + a9 P9 + a7 P7 + a5 P5 + a3 P3 + a1 P1, orthogonal to P10 P_k
  // for odd k < 11 (even k are orthogonal by parity): a 5 x 5 linear system.
  const std::int32_t odd[5] = {1, 3, 5, 7, 9};
  std::vector<std::vector<ext>> A(5, std::vector<ext>(6, ext(0.0)));
  for (std::int32_t r = 0; r < 5; ++r) {
    for (std::int32_t c = 0; c <= 5; ++c) {
      const std::int32_t degree = c < 5 ? odd[c] : 11;
      A[r][c] = integrate_even(g20, [&](ext x) {
        const std::vector<ext> p = legendre_all(x);
        return p[10] * p[odd[r]] * p[degree];
      });
    }
    A[r][5] = ext(0.0) - A[r][5];
  }
  for (std::int32_t c = 0; c < 5; ++c) {  // Gaussian elimination with partial pivoting
    std::int32_t pivot = c;
    for (std::int32_t r = c + 1; r < 5; ++r)
      if (abs(A[r][c]) > abs(A[pivot][c])) pivot = r;
    for (std::int32_t k = 0; k <= 5; ++k) std::swap(A[c][k], A[pivot][k]);
    for (std::int32_t r = 0; r < 5; ++r) {
      if (r == c) continue;
      const ext f = A[r][c] / A[c][c];
      for (std::int32_t k = c; k <= 5; ++k) A[r][k] = A[r][k] - f * A[c][k];
    }
  }
  std::vector<ext> a(12, ext(0.0));
  for (std::int32_t c = 0; c < 5; ++c) a[odd[c]] = A[c][5] / A[c][c];
  a[11] = 1.0;
  const auto stieltjes = [&](ext x) {
    const std::vector<ext> p = legendre_all(x);
    ext e = 0.0;
    for (std::int32_t k = 1; k <= 11; k += 2) e = e + a[k] * p[k];
    return e;
  };

  // The Kronrod nodes interlace the Gauss nodes: one in (g1, 1), one
  // between each pair of Gauss nodes, and 0. Bisection to the last bit.
  std::vector<ext> nodes;  // KNODE(1 ... 11)
  for (std::int32_t i = 0; i < 5; ++i) {
    ext lo = g10.x[i], hi = i == 0 ? ext(1.0) : g10.x[i - 1];
    const bool rising = stieltjes(hi) > 0.0;
    for (std::int32_t it = 0; it < 80; ++it) {
      const ext mid = (lo + hi) / 2.0;
      if ((stieltjes(mid) > 0.0) == rising) hi = mid; else lo = mid;
    }
    nodes.push_back((lo + hi) / 2.0);
    nodes.push_back(g10.x[i]);
  }
  nodes.push_back(ext(0.0));

  ExactRule rule;
  rule.knode = nodes;
  // Interpolatory weights: the integral of the Lagrange polynomial of each
  // node over the 21 nodes +-KNODE(j) and 0.
  std::vector<ext> all{ext(0.0)};
  for (std::int32_t j = 0; j < 10; ++j) {
    all.push_back(nodes[j]);
    all.push_back(ext(0.0) - nodes[j]);
  }
  for (std::int32_t j = 0; j < 11; ++j) {
    const ext xj = nodes[j];
    const auto lagrange = [&](ext x) {  // l_j(x) + l_j(-x), even
      ext l1 = 1.0, l2 = 1.0, lj = 1.0;
      bool skipped = false;
      for (const ext xi : all) {
        if (!skipped && xi == xj) { skipped = true; continue; }
        l1 = l1 * (x - xi);
        l2 = l2 * (ext(0.0) - x - xi);
        lj = lj * (xj - xi);
      }
      return (l1 + l2) / lj / 2.0;
    };
    const ext w = integrate_even(g20, lagrange);
    rule.kweight.push_back(w);
  }
  rule.gweight = g10.w;
  return rule;
}

// The double read from v (> 0) rounded to 16 significant digits; `margin`
// is how far, in units of the 16th digit, v lies from a rounding tie.
double to_16_digits(ext v, double& margin) {
  std::int32_t p = 0;  // 10^15 <= v 10^p < 10^16
  ext scale = 1.0;
  while (v * scale < ext(1.0E15)) {
    scale = scale * 10.0;
    ++p;
  }
  const ext s = v * scale;  // the 16 digits, before rounding
  const ext e8 = 1.0E8;
  std::int32_t hi = static_cast<std::int32_t>(s / e8);
  ext rem = s - ext(hi) * e8;
  if (rem < 0.0) { --hi; rem = rem + e8; }
  std::int32_t lo = static_cast<std::int32_t>(rem);
  const ext fraction = rem - ext(lo);
  margin = dbl(abs(fraction - 0.5));
  if (fraction >= 0.5) ++lo;
  if (lo == 100000000) { ++hi; lo = 0; }
  char text[64];
  std::snprintf(text, sizeof text, "%08d%08de-%d", static_cast<int>(hi), static_cast<int>(lo),
                static_cast<int>(p));
  return std::strtod(text, nullptr);
}

TEST(QK21Tables, AreTheExactRuleRoundedTo16DigitsBitForBit) {
  const ExactRule exact = exact_rule();
  const struct {
    const char* table;
    std::int32_t n;
    const FixedArray<double, 11>* table11;
    const FixedArray<double, 5>* table5;
    const std::vector<ext>* values;
  } tables[] = {{"KNODE", 10, &KNODE, nullptr, &exact.knode},  // KNODE(11) = 0 is checked below
                {"KWEIGHT", 11, &KWEIGHT, nullptr, &exact.kweight},
                {"GWEIGHT", 5, nullptr, &GWEIGHT, &exact.gweight}};
  for (const auto& t : tables) {
    for (std::int32_t i = 1; i <= t.n; ++i) {
      const double entry = t.table11 ? (*t.table11)(i) : (*t.table5)(i);
      double margin = 0.0;
      const double expected = to_16_digits((*t.values)[static_cast<std::size_t>(i - 1)], margin);
      // The computed values are good to a few 1e-19, a few thousandths of the
      // 16th digit; the closest entry to a tie, KWEIGHT(7) = 0.12349197626206585...,
      // lies a hundredth of it away.
      EXPECT_GT(margin, 0.005) << t.table << "(" << i << ") is too close to a rounding tie";
      EXPECT_EQ(bits(entry), bits(expected)) << t.table << "(" << i << ") = " << entry;
    }
  }
  EXPECT_EQ(bits(KNODE(11)), bits(0.0));
}

// What the rule is for: the weights sum to 2, the Gauss rule integrates x^18
// and the Kronrod rule x^30 over [-1, 1] to the accuracy of the entries, and
// neither is exact one even degree further.
TEST(QK21Tables, GaussRuleHasDegree19AndKronrodRuleDegree31) {
  const auto moment = [](bool gauss, std::int32_t degree) {
    ext s = gauss ? ext(0.0) : (degree == 0 ? ext(KWEIGHT(11)) : ext(0.0));
    for (std::int32_t j = 1; j <= 10; ++j) {
      if (gauss && j % 2 == 1) continue;
      const ext w = gauss ? ext(GWEIGHT(j / 2)) : ext(KWEIGHT(j));
      ext power = 1.0;
      for (std::int32_t i = 0; i < degree; ++i) power = power * KNODE(j);
      s = s + ext(2.0) * w * power;
    }
    return s;
  };
  for (std::int32_t degree = 0; degree <= 32; degree += 2) {
    const ext exact = ext(2.0) / ext(degree + 1);
    SCOPED_TRACE("degree " + std::to_string(degree));
    const double gauss_error = dbl(abs(moment(true, degree) - exact));
    const double kronrod_error = dbl(abs(moment(false, degree) - exact));
    if (degree <= 18) EXPECT_LT(gauss_error, 1e-15);
    else EXPECT_GT(gauss_error, 1e-9);
    if (degree <= 30) EXPECT_LT(kronrod_error, 1e-15);
    else EXPECT_GT(kronrod_error, 1e-12);
  }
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
  } intervals[] = {{2.0, 3.0}, {0.0761781558591553, 0.187217516976738}, {-7.5, 1.0e-3}, {1.0e6, 1.0e6 + 1.0},
                   // a + b overflows double but not the extended range: c is still finite
                   {1.0e308, 1.7e308}};
  const std::int32_t order[] = {2, 4, 6, 8, 10, 1, 3, 5, 7, 9};
  for (const auto& iv : intervals) {
    apply(zero, iv.a, iv.b);
    ASSERT_EQ(abscissae.size(), 21u);
    const ext c = (ext(iv.a) + iv.b) / 2.0, h = (ext(iv.b) - iv.a) / 2.0;
    const ext tolerance = ext(2.0) * std::ldexp(1.0, std::ilogb(std::fmax(std::fabs(iv.a), std::fabs(iv.b))) - 52);
    EXPECT_LE(abs(ext(abscissae[0]) - c), tolerance);
    for (std::size_t i = 0; i < 10; ++i) {
      const ext d = h * KNODE(order[i]);
      EXPECT_LE(abs(ext(abscissae[1 + 2 * i]) - (c - d)), tolerance) << "pair " << i + 1;
      EXPECT_LE(abs(ext(abscissae[2 + 2 * i]) - (c + d)), tolerance) << "pair " << i + 1;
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
      {"peak", peak, 0.03771000000000002, 0.23984000000000003, 0x4035C127BC808512, 0x3EF3C7969B73230B, 0x4035C127BC808512, 0x40327E3925DD6F6F},  // sharpened, (200 ERREST) / DEVINT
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
