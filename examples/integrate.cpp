// oscillg::Integrator on three integrands over [0, 1], from an installed
// oscillg (#include <oscillg/oscillg.hpp>):
//   exp(x)     a lambda in the library's extended arithmetic; e - 1
//   1/sqrt(x)  the same, infinite at the lower end (the rule evaluates no end
//              point); 2
//   peak       1 / ((x - 3/8)^2 + 2^-20), a batch integrand in plain double
//              arithmetic, the denominator by Horner's rule, (x - 0.75) x + c
//              with c = 9/64 + 2^-20 (exact in double); a peak of height 2^20
//              and half-width 2^-10 at x = 3/8, about which the integrator
//              bisects; 2^10 (atan(5/8 2^10) + atan(3/8 2^10))
//
// The peak's Horner step is a multiply-add that a compiler left to itself
// fuses where the target has FMA (GCC's default -ffp-contract=fast, Clang's
// -ffp-contract=on, with e.g. -march=native). Near x = 3/8 the denominator
// cancels, so its rounding errors are large relative to its value, and a
// fused evaluation gives other integrand values and another integral, from
// the twelfth significant digit on. oscillg::core's usage requirements
// (-fno-fast-math -ffp-contract=off, after the consumer's own flags on the
// command line) keep every translation unit that links it from fusing, so
// the printed bits do not depend on the consumer's flags: tools/check-package
// builds the examples with -O2 and with -O3 -march=native -ffp-contract=fast
// and compares their output.
#include <cstdint>

#include <oscillg/oscillg.hpp>

#include "print_line.hpp"

namespace {

// The library's extended type, for integrands evaluated as the library
// evaluates its own formulas (a 64-bit significand, one rounding to double
// where the value is returned). Its functions are named with oscillg::: with
// the x87 arithmetic ext is the compiler's own 80-bit type, for which an
// unqualified exp or sqrt finds the C library's functions rather than the
// library's.
using oscillg::dbl;
using oscillg::ext;

// A batch integrand fills the 21 values of one rule application in one call.
struct Peak {
  double b = -0.75;               // -2 * 3/8
  double c = 0.140625 + 0x1p-20;  // (3/8)^2 + 2^-20
  void operator()(const double* x, double* fx, std::int32_t n) const {
    for (std::int32_t i = 0; i < n; ++i) fx[i] = 1.0 / ((x[i] + b) * x[i] + c);
  }
};

void print(const char* label, const oscillg::Result& r) {
  print_line(label, r.value, r.error, r.evaluations, static_cast<std::int32_t>(r.code));
}

}  // namespace

int main() {
  oscillg::Integrator integrator;  // its lists are allocated once, here
  const oscillg::Tolerance tolerance{.absolute = 0.0, .relative = 1.0E-10};
  const auto exponential = [](double x) { return dbl(oscillg::exp(ext(x))); };
  const auto inverse_sqrt = [](double x) { return dbl(ext(1.0) / oscillg::sqrt(ext(x))); };
  Peak peak;

  // One Integrator, three calls in turn: the first two give what QAGS gives
  // for the same calls (qags_example prints the same lines).
  print("exp(x)", integrator.integrate(exponential, 0.0, 1.0, tolerance));
  print("1/sqrt(x)", integrator.integrate(inverse_sqrt, 0.0, 1.0, tolerance));
  print("peak", integrator.integrate(oscillg::batch(peak), 0.0, 1.0, tolerance));
  return 0;
}
