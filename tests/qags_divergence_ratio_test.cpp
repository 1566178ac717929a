// QAGS: the divergence test of an extrapolated value at the exact edges of
// its two comparisons. The ratio R = ANSWER / TOTINT, rounded to double,
// fails only below 0.01 (or above 100), and the test is skipped for an
// integrand that changes sign when the larger of |ANSWER| and |TOTINT| is
// at most 0.01 ABSWHOLE, equality included. Each case makes one of these
// equalities hold exactly at the divergence test.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ios>

#include "quadrature/qags.hpp"
#include "quadrature/qk21.hpp"
#include "runtime/extended.hpp"
#include "tests/qags_support.hpp"

namespace oscillg {
namespace {

using qags_testing::evaluations;
using qags_testing::integrate;
using qags_testing::Outcome;
using qags_testing::set_known_history;

// x^-EXPONENT - SHIFT on [0, 1], plus AT_HALF at x = 1/2 and PEAK at x =
// PEAK_AT. The point 1/2 is the centre of the first rule and a node of no
// later one, so AT_HALF enters only the first approximation and the integral
// of |f| it gives, ABSWHOLE. PEAK_AT is the centre of one half made by the
// last bisection, so PEAK moves the plain sum TOTINT of that pass alone, in
// steps far below one unit in its last place, and nothing before it. Neither
// point value changes the integral, 1 / (1 - EXPONENT) - SHIFT. With zero
// tolerances, after a few bisections elsewhere every pass bisects [0, 2^-k]
// and extrapolates, until the loop ends by the no-gain test (code 4).
constexpr double EXPONENT = 0.999;
double SHIFT = 0.0, AT_HALF = 0.0, PEAK_AT = -1.0, PEAK = 0.0;
double shifted_power(const double& x) {
  ++evaluations;
  double v = dbl(pow(ext(x), ext(-EXPONENT))) - SHIFT;
  if (x == 0.5) v = v + AT_HALF;
  if (x == PEAK_AT) v = v + PEAK;
  return v;
}

TEST(QAGSDivergenceTest, RatioOfExactly0_01AndResultOfExactly0_01AbswholeAreNotDivergent) {
  struct {
    const char* what;
    double SHIFT, AT_HALF, PEAK_AT, PEAK;
    std::int32_t NFUNC;
    double ANSWER, ANSERR;
  } const cases[] = {
      // f < 0 at every node of the first rule, so the sign test never skips.
      // The value accepted at NSUB = 19 (about -9.89) is kept to the end at
      // NSUB = 25, and the plain sum TOTINT of that last pass (about -989.2)
      // is such that ANSWER / TOTINT rounds to exactly the double 0.01; TOTERR
      // (about 9.2) is below |TOTINT|, so the ratio alone decides. R = 0.01 is
      // not below 0.01: the test passes and the code stays 4, not 5.
      {"ratio exactly 0.01", 0x1.f8f23574bc4b9p+9, 0.0, 0x1.8p-19, 0x1.1328b6d86ec18p-4,
       25 * 42 - 21, -0x1.3c8d5d3816dc9p+3, 0x1.3a3acp-26},
      // AT_HALF makes the first rule see a large positive value among
      // negative ones (a sign change) and its integral of |f| exactly 2^16.
      // At NSUB = 27 an extrapolated value (about 322.6) is accepted and the
      // no-gain test ends the loop; TOTINT is then exactly -0.01 * 2^16, the
      // larger of the two in magnitude. Both are at most 0.01 ABSWHOLE, so the
      // divergence test is skipped and the code stays 4, although the ratio,
      // about -0.49, would fail it.
      {"larger result exactly 0.01 ABSWHOLE, sign change", 0x1.52b110bfa0946p+9,
       0x1.a888705ced699p+19, 0x1.8p-21, -0x1.9e815fe6f0648p-4, 27 * 42 - 21,
       0x1.429dde80a1a9bp+8, 0x1.9d1f8p-29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SHIFT = c.SHIFT;
    AT_HALF = c.AT_HALF;
    PEAK_AT = c.PEAK_AT;
    PEAK = c.PEAK;
    double INTEGRAL, ERREST, ABSINT, DEVINT;
    QK21(shifted_power, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
    // The first rule sees a sign change exactly when AT_HALF is set: |f| and
    // f then integrate to values far apart; otherwise to the same value up to
    // rounding.
    if (c.AT_HALF != 0.0) {
      EXPECT_EQ(ABSINT, 0x1p16);
      EXPECT_LT(std::fabs(INTEGRAL), 0.99 * ABSINT);
    } else {
      EXPECT_GT(std::fabs(INTEGRAL), (1.0 - 1.0E-15) * ABSINT);
    }

    set_known_history();
    const Outcome r = integrate(shifted_power, 0.0, 1.0, 0.0, 0.0);
    EXPECT_EQ(r.ICODE, 4);
    EXPECT_EQ(r.NFUNC, c.NFUNC);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    const ext exact = ext(1.0) / (ext(1.0) - EXPONENT) - c.SHIFT;
    // The extrapolated value is returned, within 1.0E-7 of the integral; the
    // plain sum TOTINT lies some 980 away from it in both cases.
    EXPECT_TRUE(abs(ext(r.ANSWER) - exact) <= 1.0E-7)
        << "ANSWER " << r.ANSWER << " exact " << dbl(exact);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.ANSWER), std::bit_cast<std::uint64_t>(c.ANSWER))
        << std::hexfloat << r.ANSWER;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.ANSERR), std::bit_cast<std::uint64_t>(c.ANSERR))
        << std::hexfloat << r.ANSERR;
  }
}

}  // namespace
}  // namespace oscillg
