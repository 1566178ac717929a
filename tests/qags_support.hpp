// Shared by the QAGS tests: a call of QAGS with its four results and the
// number of integrand evaluations actually made, counted by the integrands.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ios>

#include "quadrature/qags.hpp"
#include "quadrature/qk21_tables.hpp"
#include "runtime/extended.hpp"
#include "runtime/qmaco.hpp"

namespace oscillg::qags_testing {

// Every test integrand adds one here per evaluation.
inline std::int64_t evaluations = 0;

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

inline double power_minus_1_5(const double& x) {
  ++evaluations;
  return std::pow(x, -1.5);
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

// A result compared bit for bit (the sign of zero included).
inline void expect_bits(double actual, double expected, const char* what = "") {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
      << what << " " << std::hexfloat << actual << " expected " << expected;
}

// QAGS keeps the last three extrapolated results from one call to the next.
// This call sets all three to known values whatever ran before: x^-1.5 on
// [0, 1] with TOLABS 1.0E-10 makes four DQEXT calls and none of the first
// three returns early, so each writes its cell. Tests that must not depend
// on the order in which tests run call it first.
inline void set_known_history() { integrate(power_minus_1_5, 0.0, 1.0, 1.0E-10, 0.0); }

}  // namespace oscillg::qags_testing
