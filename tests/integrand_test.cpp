// The integrand F(X) = exp(-X) sin(X) J0(20 sqrt(X)): values against mpmath,
// its zeros at the cut points, its roundings against an independent model,
// and its integrals by QAGS over the first pieces of the half line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "driver/oscillg.hpp"
#include "runtime/extended.hpp"
#include "special/jbess.hpp"
#include "special/zerog.hpp"
#include "tests/qags_support.hpp"

namespace oscillg {
namespace {

using qags_testing::counted;
using qags_testing::integrate;
using qags_testing::Outcome;

// exp(-x) sin(x) J0(20 sqrt(x)) at 40 digits, with mpmath 1.3.0 and J0 by the
// power series of tests/integrand_reference.py. At 1 and 0.25 the Bessel
// argument 20 sqrt(x) is exact (20 and 10), so the only errors are those of
// JBESS and of exp and sin, a few units in the last place each.
TEST(Integrand, AgreesWithMpmath) {
  struct Case {
    double x, exact;
  };
  const Case cases[] = {
      {1.0, 0.05170413432427372452632988},
      {0.25, -0.04738650890922992782448991},
  };
  for (const Case& c : cases) EXPECT_NEAR(F(c.x), c.exact, 1e-15 * std::fabs(c.exact)) << c.x;
}

// JBESS returns 0.0 with code 2 at argument 0, and sin(0) = 0 anyway.
TEST(Integrand, IsZeroAtZero) { EXPECT_EQ(F(0.0), 0.0); }

// Each of the driver's 50 cut points is a simple zero of F: F changes sign
// across it, and at the cut point itself it is tiny next to its values a
// relative distance 1e-6 away (the tabulated zeros are exact to ~1e-14
// relative, so the ratio is about 1e-8; 1e-6 leaves a margin).
TEST(Integrand, VanishesAtTheCutPoints) {
  for (std::int32_t L = 1; L <= 50; ++L) {
    const double z = zerog(1, L);
    const double d = 1e-6 * z;
    const double left = F(z - d), at = F(z), right = F(z + d);
    EXPECT_LT(left * right, 0.0) << "L=" << L;
    EXPECT_LT(std::fabs(at), 1e-6 * std::min(std::fabs(left), std::fabs(right))) << "L=" << L;
  }
}

double J0(double x) {
  const std::int32_t order = 0;
  double value;
  std::int32_t code;
  JBESS(x, order, value, 1.0E-28, code);
  return value;
}

// F evaluated as defined, by an independent model: tests/integrand_reference.py
// (mpmath 1.3.0 as arbitrary-precision arithmetic, J0 by its power series,
// every extended intermediate rounded to 64 bits and every stored value to 53),
//   python3 tests/integrand_reference.py 1.7261962890625 7.14532470703125 17.0467529296875 27.27880859375
// The arguments were found by search among X = n / 16384 as ones where F's
// value changes when it is computed otherwise: as exp(-X) * (sin(X) * J0)
// (all four), with exp(-X) sin(X) rounded to double (the first three), with
// sqrt(X) rounded before the multiplication by 20 (the first two), or in
// double throughout (the first three); and where JBESS returns the double
// nearest J0, so that F's own roundings are all that is tested. The search is
// tools/search-integrand-roundings; the four are a choice among the eight
// arguments up to 32 it lists.
TEST(Integrand, ValuesOfTheIndependentModel) {
  struct Case {
    double X, BESARG, BJ0, value;
  };
  const Case cases[] = {
      {0x1.b9e8000000000p+0, 0x1.a46e6b63d2083p+4, 0x1.2af9371a72bafp-3, 0x1.a48377d33718bp-6},
      {0x1.c94d000000000p+2, 0x1.abb11c9e19d54p+5, -0x1.4c11d2538d088p-4, -0x1.972803abb915bp-15},
      {0x1.10bf800000000p+4, 0x1.4a4d3cc7847aap+6, 0x1.6594cebc33d00p-4, -0x1.cd568106f2a01p-29},
      {0x1.b476000000000p+4, 0x1.a1d53c4805831p+6, -0x1.3fc2e90216e1ap-4, -0x1.a38aa1f85bc9cp-44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.X);
    ASSERT_EQ(J0(c.BESARG), c.BJ0) << "JBESS no longer gives the nearest double here";
    EXPECT_EQ(F(c.X), c.value);
  }
}

// QAGS on F over the first three pieces of the half line, against integrals
// computed independently.
TEST(Integrand, FirstThreePiecesOfTheHalfLineAgreeWithIndependentValues) {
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
    const Outcome r = integrate(counted<F>, p.LOWER, p.UPPER, 1.0E-12, 0.0);
    EXPECT_EQ(r.ICODE, 0);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    EXPECT_LE(r.ANSERR, 1.0E-12);
    const ext reference = ext(p.reference_high) + p.reference_low;
    EXPECT_TRUE(abs(ext(r.ANSWER) - reference) <= r.ANSERR);
  }
}

}  // namespace
}  // namespace oscillg
