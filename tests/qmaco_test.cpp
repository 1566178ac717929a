// QMACO hands out three fixed doubles whose bit patterns are binding, and the
// products its callers form from them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/extended.hpp"
#include "runtime/qmaco.hpp"

namespace oscillg {
namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(QMACO, StoresTheBindingBitPatternsWhateverTheArgumentsHeld) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double RELPREC, UNDERLIM, OVERLIM;
  } before[] = {
      {0.0, 0.0, 0.0},
      {nan, -inf, inf},
      {-1.0, 1.0e300, -0.0},
      // The better-known neighbours, which are not the values used.
      {std::numeric_limits<double>::epsilon(), std::numeric_limits<double>::min(),
       std::numeric_limits<double>::max()},
  };
  for (const auto& b : before) {
    double RELPREC = b.RELPREC, UNDERLIM = b.UNDERLIM, OVERLIM = b.OVERLIM;
    QMACO(RELPREC, UNDERLIM, OVERLIM);
    EXPECT_EQ(bits(RELPREC), 0x3CD203AF9EE75616u);
    EXPECT_EQ(bits(UNDERLIM), 0x000FFFFFFFFFFFFFu);
    EXPECT_EQ(bits(OVERLIM), 0x7FEFFFFFFFFFFFFBu);
  }
}

// The values are the neighbours the documentation names: 1.0E-15, which is
// neither the unit in the last place of 1.0 nor half of it but lies between
// four and five of those units (so near 1 a relative tolerance of RELPREC
// admits four units and not five), the largest subnormal, and four units in
// the last place below the largest double.
TEST(QMACO, ValuesLieNextToTheBetterKnownLimitsNotOnThem) {
  double RELPREC, UNDERLIM, OVERLIM;
  QMACO(RELPREC, UNDERLIM, OVERLIM);
  const double unit = std::numeric_limits<double>::epsilon();
  EXPECT_GT(RELPREC, 4.0 * unit);
  EXPECT_LT(RELPREC, 5.0 * unit);
  EXPECT_EQ(UNDERLIM, std::nextafter(std::numeric_limits<double>::min(), 0.0));
  EXPECT_EQ(UNDERLIM, std::ldexp(std::ldexp(1.0, 52) - 1.0, -1074));
  double four_below = std::numeric_limits<double>::max();
  for (int i = 0; i < 4; ++i) four_below = std::nextafter(four_below, 0.0);
  EXPECT_EQ(OVERLIM, four_below);
  EXPECT_EQ(OVERLIM, std::ldexp(std::ldexp(1.0, 53) - 5.0, 971));
}

// 50 RELPREC, formed at extended precision and stored, is the floor factor of
// QK21 and a margin of QAGS; UNDERLIM over it is QK21's floor threshold.
TEST(QMACO, FiftyTimesRelprecAndTheUnderflowThreshold) {
  double RELPREC, UNDERLIM, OVERLIM;
  QMACO(RELPREC, UNDERLIM, OVERLIM);
  const double t = dbl(ext(50.0) * RELPREC);
  EXPECT_EQ(bits(t), 0x3D2C25C268497682u);
  EXPECT_EQ(t, 5.0E-14);
  const ext threshold = ext(UNDERLIM) / t;
  EXPECT_NEAR(dbl(threshold / ext(4.450147717014402E-295)), 1.0, 1e-15);
}

}  // namespace
}  // namespace oscillg
