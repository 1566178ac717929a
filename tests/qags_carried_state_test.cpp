// What QAGS keeps from one call to the next: the last three extrapolated
// results (the last-three array of DQEXT), which a later call's fourth
// extrapolation may read before it writes them. A call that never reads a
// cell it did not write does not depend on them. (An Integrator carries its
// own, and reset() clears them: tests/integrator_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "quadrature/qags.hpp"
#include "runtime/extended.hpp"
#include "tests/qags_support.hpp"

namespace oscillg {
namespace {

using qags_testing::counted;
using qags_testing::expect_bits;
using qags_testing::integrate;
using qags_testing::inv_sqrt;
using qags_testing::Outcome;
using qags_testing::power_minus_1_5;
using qags_testing::set_known_history;
// x^1.96 on [0, 1] with zero tolerances: the third DQEXT call of the call of
// QAGS returns by its convergence test, which leaves the third cell of the
// last-three array as the previous call of QAGS left it, and the fourth DQEXT
// call measures its result against that cell.
constexpr double EXPONENT = 1.96;
double power_1_96(double x) { return std::pow(x, EXPONENT); }

TEST(QAGSCarriedState, LastThreeResultsOfThePreviousCallReachTheFourthExtrapolation) {
  const ext exact = ext(1.0) / (ext(1.0) + EXPONENT);

  set_known_history();  // last results about -2
  const Outcome after_other = integrate(counted<power_1_96>, 0.0, 1.0, 0.0, 0.0);
  set_known_history();
  integrate(counted<power_1_96>, 0.0, 1.0, 0.0, 0.0);  // leaves its own result, about 0.338
  const Outcome after_itself = integrate(counted<power_1_96>, 0.0, 1.0, 0.0, 0.0);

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
  const Outcome again = integrate(counted<power_1_96>, 0.0, 1.0, 0.0, 0.0);
  expect_bits(again.ANSWER, after_other.ANSWER, "ANSWER");
  expect_bits(again.ANSERR, after_other.ANSERR, "ANSERR");
  EXPECT_EQ(again.ICODE, after_other.ICODE);
}

TEST(QAGSCarriedState, CallThatNeverReadsAStaleCellDoesNotDependOnHistory) {
  // 1/sqrt(x) with TOLABS 1.0E-10 ends at its third DQEXT call, before any
  // call reads the last three results; x^-1.5 makes a fourth call, but each
  // of its first three wrote its own cell.
  struct {
    const char* what;
    INTEGRAND f;
  } const cases[] = {{.what = "1/sqrt(x)", .f = counted<inv_sqrt>},
                     {.what = "x^-1.5", .f = counted<power_minus_1_5>}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_known_history();
    const Outcome after_known = integrate(c.f, 0.0, 1.0, 1.0E-10, 0.0);
    set_known_history();
    integrate(counted<power_1_96>, 0.0, 1.0, 0.0, 0.0);  // leaves other values behind
    const Outcome after_other = integrate(c.f, 0.0, 1.0, 1.0E-10, 0.0);
    expect_bits(after_other.ANSWER, after_known.ANSWER, "ANSWER");
    expect_bits(after_other.ANSERR, after_known.ANSERR, "ANSERR");
    EXPECT_EQ(after_other.NFUNC, after_known.NFUNC);
    EXPECT_EQ(after_other.ICODE, after_known.ICODE);
  }
}

}  // namespace
}  // namespace oscillg
