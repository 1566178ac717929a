// Two integrands of a user's own, integrated with QAGS from an installed
// oscillg:
//   exp(x) over [0, 1], smooth, with the value e - 1;
//   1 / sqrt(x) over [0, 1], infinite at the lower end, with the value 2
//     (QK21 evaluates no end point, so the singularity is never met).
// For each, one line: the integrand, the limits, then result, error estimate,
// evaluation count and termination code, as name=value pairs.
#include <cstdint>
#include <cstdio>

#include "quadrature/qags.hpp"
#include "runtime/extended.hpp"

namespace {

// The library's extended type and its functions, so that the integrands below
// are evaluated as the library evaluates its own formulas: with a 64-bit
// significand, rounded to double once, where the value is returned.
using oscillg::dbl;
using oscillg::exp;
using oscillg::ext;
using oscillg::sqrt;

// An integrand takes its argument by const reference and returns a double.
double exponential(const double& x) { return dbl(exp(ext(x))); }
double inverse_sqrt(const double& x) { return dbl(ext(1.0) / sqrt(ext(x))); }

void integrate(const char* name, oscillg::INTEGRAND f, double lower, double upper) {
  const double TOLABS = 0.0;      // no absolute target ...
  const double TOLREL = 1.0E-10;  // ... ten correct digits relative to the result
  double ANSWER = 0.0;
  double ANSERR = 0.0;
  std::int32_t NFUNC = 0;
  std::int32_t ICODE = 0;
  oscillg::QAGS(f, lower, upper, TOLABS, TOLREL, ANSWER, ANSERR, NFUNC, ICODE);
  std::printf("%s on [%g, %g]: result=%.17g error=%.17g evaluations=%d code=%d\n", name, lower,
              upper, ANSWER, ANSERR, static_cast<int>(NFUNC), static_cast<int>(ICODE));
}

}  // namespace

int main() {
  integrate("exp(x)", exponential, 0.0, 1.0);
  integrate("1/sqrt(x)", inverse_sqrt, 0.0, 1.0);
  return 0;
}
