// Shared by the QAGS tests: a call of QAGS with its four results and the
// number of integrand evaluations actually made, counted by the wrapper
// counted<f>; bit-for-bit comparison; integrands used by several of them.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ios>
#include <limits>

#include "quadrature/qags.hpp"
#include "quadrature/qk21_tables.hpp"
#include "runtime/extended.hpp"
#include "runtime/qmaco.hpp"

namespace oscillg::qags_testing {

// Every integrand made by counted<f> adds one here per evaluation.
inline std::int64_t evaluations = 0;

// f as a QAGS integrand (an INTEGRAND) that counts its evaluations: the test
// integrands are plain functions of x, and QAGS is handed counted<f>.
template <auto f>
double counted(const double& x) {
  ++evaluations;
  return f(x);
}

struct Outcome {
  double ANSWER;
  double ANSERR;
  std::int32_t NFUNC;
  std::int32_t ICODE;
  std::int64_t evaluations;  // counted, to be compared with NFUNC
};

// The outputs are preset to values QAGS never returns, so that every one of
// them is seen to be set.
inline Outcome integrate(INTEGRAND f, double LOWER, double UPPER, double TOLABS, double TOLREL) {
  evaluations = 0;
  Outcome r{-123.0, -456.0, -7, -8, 0};
  QAGS(f, LOWER, UPPER, TOLABS, TOLREL, r.ANSWER, r.ANSERR, r.NFUNC, r.ICODE);
  r.evaluations = evaluations;
  return r;
}

// QMACO's relative precision, to form QAGS's bounds in a test as QAGS does.
inline double relprec() {
  double RELPREC, UNDERLIM, OVERLIM;
  QMACO(RELPREC, UNDERLIM, OVERLIM);
  return RELPREC;
}

// The abscissa c - h KNODE(j) (side -1) or c + h KNODE(j) (side +1) of the
// rule on the interval with centre c and half-length h, rounded as QK21 forms
// it, so that an integrand can give chosen values at chosen nodes.
inline double rule_abscissa(double c, double h, std::int32_t j, double side) {
  const double d = dbl(ext(h) * KNODE(j));
  return side < 0 ? dbl(ext(c) - d) : dbl(ext(c) + d);
}

// The bits of a double, for a bit-for-bit precondition (ASSERT_EQ).
inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// A result compared bit for bit (the sign of zero included).
inline void expect_bits(double actual, double expected, const char* what = "") {
  EXPECT_EQ(bits(actual), bits(expected))
      << what << " " << std::hexfloat << actual << " expected " << expected;
}

// NFUNC when the list of subintervals fills: the first rule, then 42
// evaluations for each of the 499 bisections.
constexpr std::int32_t FULL_LIST_NFUNC = 42 * 500 - 21;  // 20979
// The spacing of the doubles above 1.
inline const double u = std::numeric_limits<double>::epsilon();
inline constexpr double PI = 3.141592653589793;

// Integrands used by the tests of several phases.
inline double exponential(double x) { return std::exp(x); }
inline double inv_sqrt(double x) { return 1.0 / std::sqrt(x); }
inline double logarithm(double x) { return std::log(x); }
inline double sin20(double x) { return std::sin(20.0 * x); }
inline double sin30(double x) { return std::sin(30.0 * x); }
inline double power_minus_1_5(double x) { return std::pow(x, -1.5); }
inline double lorentz20(double x) { return 1.0 / (1.0 + 20.0 * x * x); }
// A jump at 1/3.
inline double step_third(double x) { return x < 1.0 / 3.0 ? 0.0 : 1.0; }
// 1 / |x - s|, +infinity at s itself without dividing by zero.
inline double inverse_distance(double x, double s) {
  const double d = std::fabs(x - s);
  return d == 0 ? std::numeric_limits<double>::infinity() : 1.0 / d;
}

// The integral of sin(w x) over [0, 1], (1 - cos w) / w = 2 sin(w / 2)^2 / w.
inline ext sin_integral(double w) {
  const ext s = sin(ext(w) * 0.5);
  return ext(2.0) * s * s / w;
}

// QAGS keeps the last three extrapolated results from one call to the next.
// This call sets all three to known values whatever ran before: x^-1.5 on
// [0, 1] with TOLABS 1.0E-10 makes four DQEXT calls and none of the first
// three returns early, so each writes its cell. Tests that must not depend
// on the order in which tests run call it first.
inline void set_known_history() { integrate(counted<power_minus_1_5>, 0.0, 1.0, 1.0E-10, 0.0); }

}  // namespace oscillg::qags_testing
