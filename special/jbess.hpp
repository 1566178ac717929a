// JBESS: J_n(x), the Bessel function of the first kind of integer order n, by
// normalised backward recurrence, repeated with a start index raised by 3
// until two passes agree (the method and its arithmetic in jbess_common.hpp,
// the running of the passes in jbess.cpp).
//
// Arguments (all by reference):
//   XARG  in: the argument x, for x > 0
//   NORD  in: the order n >= 0
//   JVAL  out: J_n(x); 0.0 unless a code below says otherwise
//   ACC   in: the relative accuracy two successive passes must agree to
//   JERR  out: the code
//     0  two passes agreed to ACC; JVAL is the last pass's value
//     1  n < 0 (checked first)
//     2  x <= 0, or x is NaN
//     3  the start index passed the order limit NLIM without agreement; JVAL
//        is the last pass's value, 0.0 if no pass was made (so for every
//        x >= 212, and from x = 1.0E9 on and for +inf when n < NLIM)
//     4  n >= NLIM: the order is too large for this x
//     5  a pass left the double range (x below about 1.0E-19, where the
//        ratios 2k/x overflow it); JVAL is the value of the last pass that
//        stayed within it, 0.0 if none did (x below about 1.0E-66)
// Code 3 is the usual return for ACC = 1.0E-28, as the integrand asks.
// JBESS_PLAIN (jbess_plain.hpp) gives the same JVAL and JERR, bit for bit.
//
// State: none; a call depends only on its arguments. Reentrant.
#pragma once

#include <cstdint>

namespace oscillg {

void JBESS(const double& XARG, const std::int32_t& NORD, double& JVAL, const double& ACC,
           std::int32_t& JERR);

}  // namespace oscillg
