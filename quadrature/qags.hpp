// QAGS: the integral of f over the finite interval [LOWER, UPPER], to the
// accuracy max(TOLABS, TOLREL * |integral|), by globally adaptive bisection
// with the 21-point Gauss-Kronrod rule and extrapolation by the epsilon
// algorithm (method in qags.cpp).
//
// Arguments (all by reference; the five inputs are only read):
//   f        the integrand; QAGS only passes it on to QK21, 21 calls per rule
//            (contract in quadrature/integrand.hpp)
//   LOWER, UPPER  the limits; LOWER > UPPER integrates with that orientation,
//            LOWER = UPPER gives ANSWER = ANSERR = 0 after one rule (for a
//            finite value of f there)
//   TOLABS, TOLREL  requested absolute and relative accuracy; 0 or a negative
//            value asks nothing of that kind, but not both negative. The
//            target is held in binary32: 1.0E-12 becomes 9.999999960041972E-13
//   ANSWER   the approximation of the integral
//   ANSERR   its estimated absolute error; never negative beyond a rounding
//            drift of the error sum (kept by differences)
//   NFUNC    integrand evaluations made: 42 * NSUB - 21 for NSUB subintervals
//            (1 ... 500), 0 on the input error
//   ICODE    why the call ended:
//     0  the target was met, by the first estimate, by the sum of the error
//        estimates or by an accepted extrapolated value
//     1  the list of subintervals is full (500) without meeting the target
//     2  round-off: the first estimate is at the rounding level yet above the
//        target; or ten bisections reproduced their parent's integral without
//        cutting its error by a hundredth, or twenty made the error grow; or
//        five such stalls came while extrapolating (an extrapolated ANSERR
//        then has the error sum of the large subintervals added to it)
//     3  a subinterval became too small to bisect (its midpoint meets an end)
//     4  more than five extrapolations without a gain while the best one's
//        error is below 1.0E-3 of the error sum
//     5  the extrapolated value fails the divergence test: the integral is
//        probably divergent, or converges too slowly
//     6  both tolerances negative, or either NaN: nothing computed,
//        ANSWER = ANSERR = 0, NFUNC = 0, f not called
//     7  ANSWER or ANSERR is not finite: an integrand value was infinite or
//        NaN, or the rule's sums overflowed
//   With every code but 6, ANSWER and ANSERR are the values computed (the
//   extrapolated value or the plain sum over the subintervals), unchanged.
//   Precedence: 6 is decided before anything is computed; 7 overrides every
//   other code; 5 overrides any code the loop set when the extrapolated value
//   is returned; a bisection that meets the target returns the code it set
//   itself; within one bisection 3 overrides 1, which overrides 2.
//
// State: QAGS is a thin wrapper on one process-wide Integrator
// (quadrature/integrator.hpp), whose working storage is allocated once. Every
// call sets what it reads, with one exception: the last three extrapolated
// results of its epsilon table are never cleared and carry over from one
// call to the next (zeros before the first call of the process), so a call's
// result can depend on the call made before it. The limits are not checked:
// a non-finite limit gives what the arithmetic gives (code 7).
//
// Not reentrant: one call at a time in the whole process; a call that
// overlaps a running one (from another thread, or from f) throws
// IntegratorBusy. An exception thrown by f propagates, and the carried
// results are cleared. For several threads or nested integrals, use an
// Integrator each.
#pragma once

#include <cstdint>

#include "quadrature/integrand.hpp"

namespace oscillg {

void QAGS(INTEGRAND f, const double& LOWER, const double& UPPER, const double& TOLABS,
          const double& TOLREL, double& ANSWER, double& ANSERR, std::int32_t& NFUNC,
          std::int32_t& ICODE);

}  // namespace oscillg
