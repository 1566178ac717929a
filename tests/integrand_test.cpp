// The integrand F(X) = exp(-X) sin(X) J0(20 sqrt(X)): values against mpmath,
// its zeros at the cut points, and where it rounds to double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "driver/oscillg.hpp"
#include "runtime/extended.hpp"
#include "special/jbess.hpp"
#include "special/zerog.hpp"

namespace oscillg {
namespace {

// mpmath 1.3.0, mp.dps = 40: exp(-x) * sin(x) * besselj(0, 20 * sqrt(x)).
// At 1 and 0.25 the Bessel argument 20 sqrt(x) is exact (20 and 10), so the
// only errors are those of JBESS and of exp and sin, a few units in the last
// place each.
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

// F rounds to double in two places only: the Bessel argument sqrt(X) * 20,
// and the value ((exp(-X) sin(X)) * J0), whose first product stays extended.
// At these arguments each of three plausible other roundings gives a
// different double: everything in double, the product exp(-X) sin(X) rounded,
// or sqrt(X) rounded before the multiplication by 20.
TEST(Integrand, RoundsOnlyTheBesselArgumentAndTheValue) {
  const double xs[] = {15.0 / 53.0, 27.0 / 53.0, 59.0 / 53.0};
  for (double x : xs) {
    const ext e = x;
    const double besarg = dbl(sqrt(e) * 20.0);
    const double value = F(x);
    EXPECT_EQ(value, dbl((exp(-e) * sin(e)) * J0(besarg))) << x;
    EXPECT_NE(value, (std::exp(-x) * std::sin(x)) * J0(std::sqrt(x) * 20.0)) << x;
    EXPECT_NE(value, dbl(ext(dbl(exp(-e) * sin(e))) * J0(besarg))) << x;
    EXPECT_NE(value, dbl((exp(-e) * sin(e)) * J0(dbl(ext(std::sqrt(x)) * 20.0)))) << x;
  }
}

}  // namespace
}  // namespace oscillg
