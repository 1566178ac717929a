// QK21: the 21-point Gauss-Kronrod rule on one finite interval (method and
// rounding points in qk21.cpp), in two forms with the same bits:
//
//   Rule21 qk21(f, lower, upper)   any integrand (quadrature/integrand.hpp:
//                                  a lambda, a function object, a batch
//                                  integrand), the four results returned
//   QK21(f, LOWER, UPPER, INTEGRAL, ERREST, ABSINT, DEVINT)
//                                  the classic form: a plain INTEGRAND, the
//                                  results through the last four arguments
//
// Arguments (the classic ones by reference):
//   f             the integrand (contract in quadrature/integrand.hpp),
//                 evaluated at exactly 21 abscissae, never at LOWER or UPPER
//                 unless the interval is only a few units in the last place
//                 wide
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
// limits negates INTEGRAL exactly. The outputs are written after every
// integrand value is known, so they may alias the limits.
// No codes: values are used as f returns them, infinite or NaN included; an
// exception thrown by f propagates, with no output written.
//
// State: none; a call depends only on its arguments and on f's values. Both
// forms are reentrant and thread-safe, and f may apply the rule itself.
#pragma once

#include "quadrature/integrand.hpp"

namespace oscillg {

// The four results of one application, named as in the classic form.
struct Rule21 {
  double integral;  // INTEGRAL
  double error;     // ERREST
  double absint;    // ABSINT
  double devint;    // DEVINT
};

Rule21 qk21(IntegrandRef f, double LOWER, double UPPER);

void QK21(INTEGRAND f, const double& LOWER, const double& UPPER, double& INTEGRAL, double& ERREST,
          double& ABSINT, double& DEVINT);

}  // namespace oscillg
