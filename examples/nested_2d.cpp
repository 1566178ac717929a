// A 2-D integral by nesting, one oscillg::Integrator inside the integrand of
// another:
//
//   integral over [0, 1] x [0, 1] of 1 / (1 + x y) dy dx = pi^2 / 12
//
// (the inner integral is ln(1 + x) / x, whose integral over [0, 1] is
// pi^2 / 12). The outer integrand integrates over y for its x with the inner
// Integrator; an Integrator runs one integration at a time, so the two must
// be distinct objects (calling the outer one from its own integrand throws
// IntegratorBusy). An inner integration that fails its target throws, and
// the exception comes out of the outer integrate unchanged.
//
// The inner integrand is plain double arithmetic, 1 + x*y being a
// multiply-add that a contracting compiler would fuse.
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include <oscillg/oscillg.hpp>

#include "print_line.hpp"

int main() {
  oscillg::Integrator outer;
  oscillg::Integrator inner;
  std::int64_t inner_evaluations = 0;

  const auto inner_integral = [&](double x) {
    const oscillg::Result r = inner.integrate([x](double y) { return 1.0 / (1.0 + x * y); }, 0.0,
                                              1.0, {.absolute = 0.0, .relative = 1.0E-13});
    if (r.code != oscillg::Code::Met) throw std::runtime_error(oscillg::to_string(r.code));
    inner_evaluations += r.evaluations;
    return r.value;
  };
  const oscillg::Result r =
      outer.integrate(inner_integral, 0.0, 1.0, {.absolute = 0.0, .relative = 1.0E-10});

  char more[48];
  std::snprintf(more, sizeof more, " inner_evaluations=%lld",
                static_cast<long long>(inner_evaluations));
  print_line("1/(1+xy)", r.value, r.error, r.evaluations, static_cast<std::int32_t>(r.code), more);
  return 0;
}
