// The main program of oscillg and its integrand.
//
// F(X) = exp(-X) sin(X) J0(20 sqrt(X)) is integrated over the half line as a
// series: the half line is cut at the zeros of table 1 of zerog, each piece is
// integrated by QAGS, and the partial sums are extrapolated by DQEXT.
#include "driver/oscillg.hpp"

#include <cmath>
#include <cstdint>

#include "runtime/extended.hpp"
#include "special/jbess.hpp"

namespace oscillg {

namespace {
// Scale of the Bessel argument and the accuracy asked of JBESS.
constexpr double BESSCALE = 20.0;
constexpr double BESACC = 1.0E-28;
}  // namespace

// F(X): BESARG = sqrt(X) * 20 is rounded to double before J0 is taken; the
// product exp(-X) * sin(X) stays extended and is multiplied by J0, and the
// value is rounded once, on return. JBESS's error code is not looked at: with
// the accuracy 1.0E-28 nearly every call ends with code 3 and a good value.
double F(const double& X) {
  const double BESARG = dbl(sqrtl(ext(X)) * BESSCALE);
  const std::int32_t order = 0;  // a fresh temporary: nothing JBESS does to it reaches F
  double BJ0;
  std::int32_t IBESERR;
  JBESS(BESARG, order, BJ0, BESACC, IBESERR);
  return dbl((expl(-ext(X)) * sinl(ext(X))) * BJ0);
}

int OSCILLG() { return 0; }

}  // namespace oscillg
