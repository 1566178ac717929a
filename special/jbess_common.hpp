// What JBESS (special/jbess.cpp) and its reference JBESS_PLAIN
// (special/jbess_plain.cpp) share: the method, the constants, the argument
// checks before the passes and the end of a pass. The two routines differ only
// in how they run the steps of their passes (JBESS several passes at a time,
// JBESS_PLAIN one after the other) and call the same functions here for the
// rest, so that they return the same JVAL and JERR, bit for bit, for every
// argument. The arguments and codes are those of special/jbess.hpp.
//
// Method: Miller's backward recurrence. Forward recurrence is unstable once
// the order exceeds the argument, so each pass starts at an index m well above
// n with c_m = 0 and c_(m-1) = SEED = 1.0E-28, runs
//     c_(k-1) = (((k * c_k) * 2) / x) - c_(k+1),   k = m-1, ..., 1,
// down to order 0 and normalises once by J_0 + 2 (J_2 + J_4 + ...) = 1, the
// terms of even order below m - 1 summed in the order they are made, c_0
// last. The first pass starts at MSTART; each next one at m raised by
// MSTEP = 3, until two successive passes agree to the relative accuracy ACC
// or m passes the order limit NLIM.
//
// Arithmetic: every formula is carried at extended precision and each c_k,
// the normalisation sum and JVAL are rounded to double where they are stored.
// The start index (see start()) and the agreement test, which is made on the
// unrounded quotient (see end_pass()), depend on this.
//
// Beyond the codes 1, 2 and 4 the argument checks settle the arguments that
// the formulas cannot take:
// - a NaN argument is not a positive x: code 2, as x <= 0;
// - from x = 1.0E9 on (and for x = +inf) the start index, and further up the
//   order limit, no longer fit in 32 bits. No pass is made there anyway (for
//   every x >= 212 the start index trunc(x * 1.4 + 60 / x) already exceeds
//   NLIM = trunc(x / 2 + 190)), so the routine returns what the formulas give:
//   code 4 when n >= NLIM, otherwise code 3 with no pass made.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/extended.hpp"

namespace oscillg::jbess {

// Error codes of JBESS.
inline constexpr std::int32_t AGREED = 0;
inline constexpr std::int32_t NEGATIVE_ORDER = 1;
inline constexpr std::int32_t NOT_POSITIVE = 2;
inline constexpr std::int32_t NO_AGREEMENT = 3;
inline constexpr std::int32_t ORDER_TOO_LARGE = 4;
inline constexpr std::int32_t OUT_OF_RANGE = 5;  // the recurrence left the double range

inline constexpr double SEED = 1.0E-28;       // c_(m-1) of every pass
inline constexpr std::int32_t MSTEP = 3;      // start index increment from one pass to the next
inline constexpr double MSCALE = 1.4;         // start index factor for x >= 5
inline constexpr double NOPASS_FROM = 1.0E9;  // from here on the start index is not formed
inline constexpr double INT32_END = 2147483648.0;  // 2^31

// Checks the arguments and forms NLIM and MSTART. Returns false, with JERR
// set, when no pass is to be made; otherwise true with JERR = 0.
inline bool start(const double& XARG, const std::int32_t& NORD, std::int32_t& JERR,
                  std::int32_t& NLIM, std::int32_t& MSTART) {
  if (NORD < 0) {
    JERR = NEGATIVE_ORDER;
    return false;
  }
  if (!(XARG > 0.0)) {  // x <= 0, or a NaN
    JERR = NOT_POSITIVE;
    return false;
  }
  const ext x = XARG;
  const std::int32_t n = NORD;
  if (XARG >= NOPASS_FROM) {
    const ext limit = (x / 2.0) + 190.0;  // NLIM before truncation; above every order from 2^31 on
    JERR = limit < INT32_END && n >= static_cast<std::int32_t>(limit) ? ORDER_TOO_LARGE
                                                                       : NO_AGREEMENT;
    return false;
  }

  // Order limit; it jumps from 95 to 197 just above x = 15.
  NLIM = XARG <= 15.0 ? static_cast<std::int32_t>(((x * 10.0) - ((x * x) / 3.0)) + 20.0)
                      : static_cast<std::int32_t>((x / 2.0) + 190.0);
  if (n >= NLIM) {
    JERR = ORDER_TOO_LARGE;
    return false;
  }
  JERR = AGREED;

  // Start index: trunc(x * 1.4 + 60 / x) is formed at extended precision
  // (at x = 10 it is 19, where a product rounded to double would give 20).
  const std::int32_t a = XARG >= 5.0 ? static_cast<std::int32_t>((x * MSCALE) + (60.0 / x))
                                     : static_cast<std::int32_t>(x + 6.0);
  const std::int32_t b = (static_cast<std::int32_t>(XARG) / 4) + n + 2;
  MSTART = a > b ? a : b;
  return true;
}

// The end of a pass, once its recurrence has reached c_0: v is its c_n, c0 its
// c_0, even_sum its 2 (c_2 + c_4 + ...) up to order m - 2, and p the value of
// the pass before (0.0 before the first). Forms the normalisation sum and the
// quotient q = c_n / sum, and returns true when the call ends here: with JERR
// unchanged (0) and JVAL the rounded quotient when q, unrounded, agrees with p
// to ACC (|q - p| - |ACC q| <= 0), with JERR = OUT_OF_RANGE and JVAL unchanged (the value of the pass before,
// 0.0 if none) when the sum left the double range. Otherwise returns false
// with JVAL and p the rounded quotient, for the next pass.
[[gnu::always_inline]] inline bool end_pass(const double v, const double c0,
                                            const double even_sum, const double& ACC, double& p,
                                            double& JVAL, std::int32_t& JERR) {
  const double sum = dbl(ext(c0) + even_sum);
  if (!std::isfinite(sum)) {  // x so small that the pass overflowed
    JERR = OUT_OF_RANGE;
    return true;
  }
  const ext q = ext(v) / sum;
  JVAL = dbl(q);
  if (abs(q - p) - abs(ext(ACC) * q) <= 0.0) return true;
  p = JVAL;
  return false;
}

}  // namespace oscillg::jbess
