// QK21: the 21-point Gauss-Kronrod rule on one finite interval (method and
// rounding points in qk21.cpp).
//
// Arguments (all by reference):
//   f             the integrand (contract in quadrature/integrand.hpp),
//                 called exactly 21 times, never at LOWER or UPPER unless the
//                 interval is only a few units in the last place wide
//   LOWER, UPPER  the limits, only read; UPPER < LOWER is allowed
//   INTEGRAL      out: the 21-point approximation of the integral, with the
//                 orientation of the limits
//   ERREST        out: its estimated absolute error, never negative and not
//                 above DEVINT unless the rounding floor 5.0E-14 * ABSINT is
//                 larger; equal to DEVINT exactly when the sharpened
//                 estimate reaches it (QAGS tests for that equality)
//   ABSINT        out: the rule's integral of |f|
//   DEVINT        out: the rule's integral of |f - INTEGRAL / (UPPER - LOWER)|
// ERREST, ABSINT and DEVINT do not depend on the orientation; exchanging the
// limits negates INTEGRAL exactly. The four outputs must be distinct
// variables, distinct from the limits (ABSINT and DEVINT are running sums).
// No codes: values are used as f returns them, infinite or NaN included.
//
// State: none; a call depends only on its arguments and on f's values, and
// QK21 itself is reentrant. Inside QAGS, f must not call QAGS.
#pragma once

#include "quadrature/integrand.hpp"

namespace oscillg {

void QK21(INTEGRAND f, const double& LOWER, const double& UPPER, double& INTEGRAL, double& ERREST,
          double& ABSINT, double& DEVINT);

}  // namespace oscillg
