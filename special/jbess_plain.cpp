// JBESS_PLAIN: J_n(x), the Bessel function of the first kind of integer
// order n >= 0, for real x > 0, one pass at a time.
//
// This is the reference form of JBESS (special/jbess.cpp), which computes the
// same passes interleaved for speed: the two must agree in every bit of JVAL
// and in JERR for every argument, and the tests and the benchmarks compare
// them. Change the arithmetic of both or of neither.
//
// Method: Miller's backward recurrence. Forward recurrence is unstable once
// the order exceeds the argument, so each pass starts at an index m well above
// n with c_m = 0 and c_(m-1) = 1.0E-28, runs
//     c_(k-1) = (((k * c_k) * 2) / x) - c_(k+1),   k = m-1, ..., 1,
// down to order 0 and normalises once by J_0 + 2 (J_2 + J_4 + ...) = 1. The
// pass is repeated with m raised by 3 until two passes agree to the relative
// accuracy ACC or m passes the order limit NLIM.
//
// Codes in JERR (JVAL is 0.0 unless stated):
//   0  two successive passes agreed to ACC; JVAL is the last pass's value
//   1  n < 0
//   2  x <= 0
//   3  m passed NLIM without agreement; JVAL is the last pass's value (0.0 if
//      no pass was made)
//   4  n >= NLIM: the order is too large for this x
//   5  a pass left the double range (x so small, below about 1E-19, that the
//      ratios 2k/x overflow it); JVAL is the value of the last pass that
//      stayed within it (0.0 if the first did not, below about 1E-66)
// A NaN x gives code 2; x from 1.0E9 up (and +inf) gives code 4 or code 3
// with no pass, as the formulas do (see jbess_start.hpp).
//
// Arithmetic: every formula is carried at extended precision and each c_k,
// the normalisation sum and JVAL are rounded to double where they are stored.
// The start index (trunc(x * 1.4 + 60 / x), from the double nearest 1.4) and
// the agreement test on the unrounded quotient depend on this: at x = 10 the
// start index is 19 only because x * 1.4 is not rounded to double first.
#include "special/jbess_plain.hpp"

#include <cmath>

#include "runtime/extended.hpp"
#include "special/jbess_start.hpp"

namespace oscillg {

void JBESS_PLAIN(const double& XARG, const std::int32_t& NORD, double& JVAL, const double& ACC,
                 std::int32_t& JERR) {
  JVAL = 0.0;
  std::int32_t NLIM, MSTART;
  if (!jbess::start(XARG, NORD, JERR, NLIM, MSTART)) return;
  const ext x = XARG;
  const std::int32_t n = NORD;
  double p = 0.0;  // the previous pass's rounded value

  for (std::int32_t m = MSTART; m <= NLIM; m += jbess::MSTEP) {
    double above = 0.0;  // c_(k+1)
    double here = jbess::SEED;  // c_k, starting at k = m - 1
    double v = 0.0;      // c_n
    double sum = 0.0;    // 2 (c_(m-2) + ... ) over even orders, then + c_0
    for (std::int32_t k = m - 1; k >= 1; --k) {
      const double below = dbl((((ext(k) * here) * 2.0) / x) - above);  // c_(k-1)
      above = here;
      here = below;
      const std::int32_t j = k - 1;  // order of the value just made
      if (j == n) v = below;
      if (j > 0 && j % 2 == 0) sum = dbl((ext(2.0) * below) + sum);
    }
    sum = dbl(ext(here) + sum);  // here is c_0
    if (!std::isfinite(sum)) {  // x so small that the pass overflowed
      JERR = jbess::OUT_OF_RANGE;
      return;
    }

    const ext q = ext(v) / sum;
    JVAL = dbl(q);
    if (abs(q - p) - abs(ext(ACC) * q) <= 0.0) return;
    p = JVAL;
  }
  JERR = jbess::NO_AGREEMENT;
}

}  // namespace oscillg
