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
//
// Arithmetic: every formula is carried at extended precision and each c_k,
// the normalisation sum and JVAL are rounded to double where they are stored.
// The start index (trunc(x * 1.4 + 60 / x), from the double nearest 1.4) and
// the agreement test on the unrounded quotient depend on this: at x = 10 the
// start index is 19 only because x * 1.4 is not rounded to double first.
#include "special/jbess_plain.hpp"

#include <cmath>

#include "runtime/extended.hpp"

namespace oscillg {

namespace {
constexpr double SEED = 1.0E-28;  // c_(m-1) of every pass
constexpr double MSCALE = 1.4;    // start index factor for x >= 5
}  // namespace

void JBESS_PLAIN(const double& XARG, const std::int32_t& NORD, double& JVAL, const double& ACC,
                 std::int32_t& JERR) {
  JVAL = 0.0;
  if (NORD < 0) {
    JERR = 1;
    return;
  }
  if (XARG <= 0.0) {
    JERR = 2;
    return;
  }
  const ext x = XARG;
  const std::int32_t n = NORD;

  // Order limit; it jumps from 95 to 197 just above x = 15.
  const std::int32_t NLIM = XARG <= 15.0
                                ? static_cast<std::int32_t>(((x * 10.0) - ((x * x) / 3.0)) + 20.0)
                                : static_cast<std::int32_t>((x / 2.0) + 190.0);
  if (n >= NLIM) {
    JERR = 4;
    return;
  }
  JERR = 0;
  double p = 0.0;  // the previous pass's rounded value

  const std::int32_t a = XARG >= 5.0 ? static_cast<std::int32_t>((x * MSCALE) + (60.0 / x))
                                     : static_cast<std::int32_t>(x + 6.0);
  const std::int32_t b = (static_cast<std::int32_t>(XARG) / 4) + n + 2;
  const std::int32_t MSTART = a > b ? a : b;

  for (std::int32_t m = MSTART; m <= NLIM; m += 3) {
    double above = 0.0;  // c_(k+1)
    double here = SEED;  // c_k, starting at k = m - 1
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

    const ext q = ext(v) / sum;
    JVAL = dbl(q);
    if (fabsl(q - p) - fabsl(ext(ACC) * q) <= 0.0) return;
    p = JVAL;
  }
  JERR = 3;
}

}  // namespace oscillg
