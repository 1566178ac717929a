// The classic routine QAGS from an installed oscillg, included as callers
// written for oscillg 1.0 include it ("quadrature/qags.hpp", through the
// package's include directory PREFIX/include/oscillg):
//   exp(x) over [0, 1], smooth, with the value e - 1;
//   1 / sqrt(x) over [0, 1], infinite at the lower end, with the value 2
//     (the rule evaluates no end point, so the singularity is never met).
// QAGS takes a plain function and is one per process; oscillg::Integrator
// (integrate.cpp) takes any callable and can be one per thread.
#include <cstdint>

#include "print_line.hpp"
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

// A classic integrand takes its argument by const reference and returns a double.
double exponential(const double& x) { return dbl(exp(ext(x))); }
double inverse_sqrt(const double& x) { return dbl(ext(1.0) / sqrt(ext(x))); }

void integrate(const char* label, oscillg::INTEGRAND f) {
  const double LOWER = 0.0;
  const double UPPER = 1.0;
  const double TOLABS = 0.0;      // no absolute target ...
  const double TOLREL = 1.0E-10;  // ... ten correct digits relative to the result
  double ANSWER = 0.0;
  double ANSERR = 0.0;
  std::int32_t NFUNC = 0;
  std::int32_t ICODE = 0;
  oscillg::QAGS(f, LOWER, UPPER, TOLABS, TOLREL, ANSWER, ANSERR, NFUNC, ICODE);
  print_line(label, ANSWER, ANSERR, NFUNC, ICODE);
}

}  // namespace

int main() {
  integrate("exp(x)", exponential);
  integrate("1/sqrt(x)", inverse_sqrt);
  return 0;
}
