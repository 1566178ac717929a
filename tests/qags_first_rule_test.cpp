// QAGS: the two tests made on the rule over the whole interval, each with an
// integrand tuned to the last bit of its bound: whether the first estimate is
// at the rounding level, ERREST <= 100 RELPREC ABSWHOLE, and whether f keeps
// one sign, FIRSTMAG >= (1 - 50 RELPREC) ABSWHOLE, on which the divergence
// test may be skipped. Both bounds are formed in 64 bits in the order
// written. Each test first checks with QK21 where the rule's values lie
// against the bound, then the outcome of QAGS.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ios>

#include "quadrature/qags.hpp"
#include "quadrature/qk21.hpp"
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
using qags_testing::set_known_history;

// Evaluations at the points that only the rule on the whole interval sees
// (no later rule has them among its abscissae) count here.
std::int64_t first_rule_points = 0;

// LEVEL on [-1, 1], except at three points of the rule on the whole
// interval: the centre, LEVEL + 3380 units of 2^-52, lifts the Kronrod sum
// above the Gauss sum, so that the rule's error is its DEVINT; the outermost
// pair, LEVEL - 326 and LEVEL + 326 units, adds to DEVINT alone. LEVEL is
// chosen so that the error then exceeds 100 RELPREC ABSWHOLE by one unit in
// the last of the bound's 64 bits.
constexpr double LEVEL = 0x1.0a5f49fb4b89cp+0;
constexpr double UNIT_AT_LEVEL = 0x1p-52;
double level_with_three_points(const double& x) {
  ++evaluations;
  if (x == 0.0) {
    ++first_rule_points;
    return LEVEL + 3380.0 * UNIT_AT_LEVEL;
  }
  if (x == KNODE(1) || x == -KNODE(1)) {
    ++first_rule_points;
    return x > 0 ? LEVEL + 326.0 * UNIT_AT_LEVEL : LEVEL - 326.0 * UNIT_AT_LEVEL;
  }
  return LEVEL;
}

TEST(QAGSFirstRule, ErrorOneUnitAboveTheRoundingLevelIsNotRoundOff) {
  const double RELPREC = relprec();
  double INTEGRAL, ERREST, ABSINT, DEVINT;
  QK21(level_with_three_points, -1.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  ASSERT_EQ(ERREST, DEVINT);
  // 100 RELPREC is exact in 64 bits; its product with ABSWHOLE, rounded
  // once, lies in [2^-43, 2^-42), where a unit in the last of 64 bits is
  // 2^-106: the error is that one unit above it.
  const ext bound = ext(100.0) * RELPREC * ABSINT;
  ASSERT_TRUE(bound >= ext(0x1p-43) && bound < ext(0x1p-42));
  ASSERT_TRUE(ext(ERREST) - bound == ext(0x1p-106));

  // Not at the rounding level: QAGS bisects. Every later rule sees only the
  // constant, and its bisections stall (round-off, code 2, after eleven
  // bisections); the estimate at the rounding level would have ended the
  // call after 21 evaluations with the rule's values.
  set_known_history();
  first_rule_points = 0;
  const Outcome r = integrate(level_with_three_points, -1.0, 1.0, 0.0, 0.0);
  EXPECT_EQ(first_rule_points, 3);
  EXPECT_EQ(r.ICODE, 2);
  EXPECT_EQ(r.NFUNC, 12 * 42 - 21);
  EXPECT_EQ(r.NFUNC, r.evaluations);
  EXPECT_TRUE(abs(ext(r.ANSWER) - ext(LEVEL) * 2.0) <= r.ANSERR)
      << std::hexfloat << r.ANSWER << " " << r.ANSERR;
  expect_bits(r.ANSWER, 0x1.0a5f49fb4b89dp+1);
  expect_bits(r.ANSERR, 0x1.d49b625e6cbf5p-44);
}

// x^-1.5 on [0, 1] with a spike SPIKE at 1/2, the centre of the first rule,
// and the value -DIP at its node 1/2 - KNODE(1)/2; neither point is
// evaluated by a later rule. The spike makes ABSWHOLE (about 7.5E7) dwarf
// every later result; the dip, the one negative value, makes FIRSTMAG fall
// short of ABSWHOLE by twice its term in the rule (about 5.0E-14 ABSWHOLE
// here), and so places FIRSTMAG against (1 - 50 RELPREC) ABSWHOLE. Each case
// sets SPIKE and DIP.
double SPIKE = 0.0, DIP = 0.0;
// The rule's abscissa c - h KNODE(1): the difference is exact, in double as
// in 64 bits, as 0.5 KNODE(1) lies within a factor 2 of 0.5.
constexpr double DIP_NODE = 0.5 - 0.5 * KNODE(1);
double spike_and_dip(const double& x) {
  ++evaluations;
  if (x == 0.5) {
    ++first_rule_points;
    return SPIKE;
  }
  if (x == DIP_NODE) {
    ++first_rule_points;
    return -DIP;
  }
  return 1.0 / (x * std::sqrt(x));
}

enum class Place {
  AtTheBound,            // FIRSTMAG == (1 - 50 RELPREC) ABSWHOLE exactly
  AboveTheBound,         // above it, but below (1 - 49 RELPREC) ABSWHOLE
  OneUnitBelowTheBound,  // one unit in the last of the bound's 64 bits below it
};

TEST(QAGSSignTest, FirstRuleBelowOneMinus50RelprecOfAbswholeSkipsTheDivergenceTest) {
  const double RELPREC = relprec();
  struct {
    const char* what;
    double SPIKE, DIP;
    Place place;
    std::int32_t ICODE;
  } const cases[] = {
      // FIRSTMAG equal to the bound counts as one sign: the divergence test
      // is made, and the extrapolated value -2 against the growing plain sum
      // (a negative ratio) fails it.
      {"at the bound", 1001084400.0, 3.2E-4, Place::AtTheBound, 5},
      // Above the bound, but below (1 - 49 RELPREC) ABSWHOLE: one sign, the
      // divergence test fails.
      {"above the bound", 1.0E9, 3.15E-4, Place::AboveTheBound, 5},
      // One unit of the 64-bit bound below it: f changes sign, and with both
      // results below 0.01 ABSWHOLE the divergence test is skipped; the
      // extrapolated value is returned with code 0.
      {"one unit below the bound", 1001083500.0, 3.2E-4, Place::OneUnitBelowTheBound, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SPIKE = c.SPIKE;
    DIP = c.DIP;
    double INTEGRAL, ERREST, ABSINT, DEVINT;
    QK21(spike_and_dip, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
    const ext FIRSTMAG = std::fabs(INTEGRAL);
    const ext bound = (ext(1.0) - ext(50.0) * RELPREC) * ABSINT;
    // The bound lies in [2^26, 2^27), where a unit in the last of 64 bits is 2^-37.
    ASSERT_TRUE(bound >= ext(0x1p26) && bound < ext(0x1p27));
    switch (c.place) {
      case Place::AtTheBound:
        ASSERT_TRUE(FIRSTMAG == bound);
        break;
      case Place::AboveTheBound:
        ASSERT_TRUE(FIRSTMAG > bound && FIRSTMAG < (ext(1.0) - ext(49.0) * RELPREC) * ABSINT);
        break;
      case Place::OneUnitBelowTheBound:
        ASSERT_TRUE(bound - FIRSTMAG == ext(0x1p-37));
        break;
    }

    set_known_history();
    first_rule_points = 0;
    const Outcome r = integrate(spike_and_dip, 0.0, 1.0, 1.0E-10, 0.0);
    EXPECT_EQ(first_rule_points, 2);
    EXPECT_EQ(r.ICODE, c.ICODE);
    EXPECT_EQ(r.NFUNC, 7 * 42 - 21);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    EXPECT_TRUE(abs(ext(r.ANSWER) + 2.0) <= r.ANSERR)
        << std::hexfloat << r.ANSWER << " " << r.ANSERR;
    expect_bits(r.ANSWER, -0x1.000000000002fp+1);
    expect_bits(r.ANSERR, 0x1.7dp-41);
  }
}

}  // namespace
}  // namespace oscillg
