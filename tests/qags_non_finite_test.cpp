// QAGS on integrands whose values or whose sums are not finite: an infinite
// or NaN result is code 7 whichever way the loop ended (after the first rule,
// with the list full, with a subinterval too small, on stalled bisections),
// and finite values whose sum overflows are code 7 with a finite error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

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
using qags_testing::inverse_distance;
using qags_testing::Outcome;
using qags_testing::set_known_history;

// Integrands with points where their value is not finite; each counts those
// values (counted<f> counts all evaluations). 1/3 below is the double nearest
// 1/3, on which a Kronrod node falls once the bisection has come close enough.
std::int64_t nonfinite_values = 0;
double count_nonfinite(double v) {
  if (!std::isfinite(v)) ++nonfinite_values;
  return v;
}
double log_distance_to_half(double x) { return count_nonfinite(std::log(std::fabs(x - 0.5))); }
double inv_distance_to_third(double x) { return count_nonfinite(inverse_distance(x, 1.0 / 3.0)); }
double inv_distance_to_one(double x) { return count_nonfinite(inverse_distance(x, 1.0)); }
double sqrt_of_x_minus_half(double x) { return count_nonfinite(std::sqrt(x - 0.5)); }

enum class Value { MinusInfinity, PlusInfinity, NaN, Finite };
bool is(Value kind, double v) {
  switch (kind) {
    case Value::MinusInfinity:
      return std::isinf(v) && v < 0;
    case Value::PlusInfinity:
      return std::isinf(v) && v > 0;
    case Value::NaN:
      return std::isnan(v);
    case Value::Finite:
      return std::isfinite(v);
  }
  return false;
}

TEST(QAGSNonFinite, InfiniteOrNaNResultIsCode7WhateverTheLoopEndedWith) {
  struct {
    const char* what;
    INTEGRAND f;
    double TOLABS, TOLREL;
    Value ANSWER, ANSERR;
    bool first_rule;  // the call ends after the rule on the whole interval
    std::int32_t NFUNC;
  } const cases[] = {
      // The centre of the first rule is 1/2: the relative target is infinite
      // and "met" (the loop ends with code 0), the absolute one is missed at
      // the rounding level (the loop ends with code 2).
      {.what = "log|x - 1/2|, relative target",
       .f = counted<log_distance_to_half>,
       .TOLABS = 0.0,
       .TOLREL = 1.0E-6,
       .ANSWER = Value::MinusInfinity,
       .ANSERR = Value::PlusInfinity,
       .first_rule = true,
       .NFUNC = 21},
      {.what = "log|x - 1/2|, absolute target",
       .f = counted<log_distance_to_half>,
       .TOLABS = 1.0E-10,
       .TOLREL = 0.0,
       .ANSWER = Value::MinusInfinity,
       .ANSERR = Value::PlusInfinity,
       .first_rule = true,
       .NFUNC = 21},
      // A node on 1/3 makes one subinterval's integral infinite: the
      // relative target is then met (the loop ends with code 0); the absolute
      // one never is, and the error sum, inf - inf, is NaN when the list
      // fills (the loop ends with code 1) while the plain sum stays finite.
      {.what = "1/|x - 1/3|, relative target",
       .f = counted<inv_distance_to_third>,
       .TOLABS = 0.0,
       .TOLREL = 1.0E-3,
       .ANSWER = Value::PlusInfinity,
       .ANSERR = Value::PlusInfinity,
       .first_rule = false,
       .NFUNC = 0},
      {.what = "1/|x - 1/3|, absolute target",
       .f = counted<inv_distance_to_third>,
       .TOLABS = 1.0E-10,
       .TOLREL = 0.0,
       .ANSWER = Value::Finite,
       .ANSERR = Value::NaN,
       .first_rule = false,
       .NFUNC = FULL_LIST_NFUNC},
      // The pole at the end is reached only by a subinterval too small to
      // bisect (the loop ends with code 3).
      {.what = "1/|x - 1|, absolute target",
       .f = counted<inv_distance_to_one>,
       .TOLABS = 1.0E-10,
       .TOLREL = 0.0,
       .ANSWER = Value::NaN,
       .ANSERR = Value::NaN,
       .first_rule = false,
       .NFUNC = 0},
      // NaN values on half the interval; the bisections stall (the loop ends with code 2).
      {.what = "sqrt(x - 1/2)",
       .f = counted<sqrt_of_x_minus_half>,
       .TOLABS = 0.0,
       .TOLREL = 0.0,
       .ANSWER = Value::NaN,
       .ANSERR = Value::NaN,
       .first_rule = false,
       .NFUNC = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_known_history();
    nonfinite_values = 0;
    const Outcome r = integrate(c.f, 0.0, 1.0, c.TOLABS, c.TOLREL);
    EXPECT_EQ(r.ICODE, 7);
    EXPECT_GT(nonfinite_values, 0);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    if (c.NFUNC != 0) {
      EXPECT_EQ(r.NFUNC, c.NFUNC);
    }
    EXPECT_TRUE(is(c.ANSWER, r.ANSWER)) << r.ANSWER;
    EXPECT_TRUE(is(c.ANSERR, r.ANSERR)) << r.ANSERR;
    if (c.first_rule) {  // the rule's values, returned as they are
      double INTEGRAL, ERREST, ABSINT, DEVINT;
      QK21(c.f, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
      expect_bits(r.ANSWER, INTEGRAL, "ANSWER");
      expect_bits(r.ANSERR, ERREST, "ANSERR");
    }
  }
}

// Finite values whose integral overflows: 1.5 * 2^1022 on [0, 4], except at
// the points left of 2 where the first rule evaluates it, where it is 0. The
// first rule so sees a jump and gives a finite integral and error; every later
// rule sees the constant, two halves of [0, 4] hold 3 * 2^1022 each, and the
// plain result, their sum and more, overflows while the error sum stays
// finite: code 7 with a finite ANSERR.
constexpr double HUGE_LEVEL = 0x1.8p1022;
double first_rule_nodes[21];
std::int32_t nodes_recorded = -1;  // -1: evaluating, not recording
double huge_level_hidden_from_the_first_rule(double x) {
  if (nodes_recorded >= 0) {
    first_rule_nodes[nodes_recorded++] = x;
    return 0.0;
  }
  for (const double node : first_rule_nodes) {
    if (x == node && x < 2.0) return 0.0;
  }
  return HUGE_LEVEL;
}

TEST(QAGSNonFinite, OverflowingSumOfFiniteValuesIsCode7WithAFiniteError) {
  double INTEGRAL, ERREST, ABSINT, DEVINT;
  nodes_recorded = 0;
  QK21(counted<huge_level_hidden_from_the_first_rule>, 0.0, 4.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  ASSERT_EQ(nodes_recorded, 21);
  nodes_recorded = -1;
  QK21(counted<huge_level_hidden_from_the_first_rule>, 0.0, 4.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  ASSERT_TRUE(std::isfinite(INTEGRAL) && std::isfinite(ERREST));
  ASSERT_GT(ext(HUGE_LEVEL) * 4.0, ext(std::numeric_limits<double>::max()));

  set_known_history();
  const Outcome r =
      integrate(counted<huge_level_hidden_from_the_first_rule>, 0.0, 4.0, 1.0E-10, 0.0);
  EXPECT_EQ(r.ICODE, 7);
  EXPECT_TRUE(std::isinf(r.ANSWER) && r.ANSWER > 0) << r.ANSWER;
  EXPECT_TRUE(std::isfinite(r.ANSERR)) << r.ANSERR;
  EXPECT_GT(r.NFUNC, 21);
  EXPECT_EQ(r.NFUNC, r.evaluations);
}

}  // namespace
}  // namespace oscillg
