// The part of JBESS that comes before its passes, shared by the interleaved
// JBESS and the one-pass-at-a-time JBESS_PLAIN so that both check their
// arguments and choose their passes alike: the argument checks, the order
// limit NLIM and the first start index MSTART.
//
// Beyond the documented codes 1, 2 and 4 it settles the arguments that the
// formulas cannot take:
// - a NaN argument is not a positive x: code 2, as x <= 0;
// - from x = 1.0E9 on (and for x = +inf) the start index, and further up the
//   order limit, no longer fit in 32 bits. No pass is made there anyway (for
//   every x >= 212 the start index trunc(x * 1.4 + 60 / x) already exceeds
//   NLIM = trunc(x / 2 + 190)), so the routine returns what the formulas give:
//   code 4 when n >= NLIM, otherwise code 3 with no pass made.
#pragma once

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

}  // namespace oscillg::jbess
