// oscillg::Integrator: globally adaptive integration of any callable over a
// finite interval, with extrapolation by the epsilon algorithm; the routine
// QAGS (quadrature/qags.hpp) as an object that owns its working storage.
//
//   oscillg::Integrator integrator;              // limit 500, the classic one
//   const double a = 2.5;
//   oscillg::Result r = integrator.integrate([a](double x) { return std::exp(-a * x); },
//                                            0.0, 1.0, {.absolute = 0.0, .relative = 1.0E-10});
//   if (r.code == oscillg::Code::Met) use(r.value, r.error);
//
// integrate(f, lower, upper, tolerance) integrates f over [lower, upper]
// (lower > upper gives the oriented integral) aiming at
// |value - integral| <= max(tolerance.absolute, tolerance.relative |integral|).
//   f          any callable double(double): a lambda with captures, a
//              function object, a function pointer, or batch(g) for a g that
//              fills the 21 values of one rule application in one call
//              (contract in quadrature/integrand.hpp). It is never called at
//              lower or upper themselves (unless the interval is only a few
//              units in the last place wide), so an endpoint singularity is
//              harmless.
//   lower, upper  finite limits; a limit that is infinite or NaN is an input
//              error (code 6)
//   tolerance  0 or a negative value asks nothing of that kind; both
//              negative, or either NaN, is an input error (code 6). The
//              target is held in binary32: 1.0E-12 becomes 9.999999960041972E-13.
// Result: value, its error estimate, the number of integrand evaluations
// (21 + 42 k, 0 on an input error) and the Code. With every code but
// InputError, value and error are what the integration ended with: look at
// the code before trusting them.
//
// Bits: a fresh Integrator gives, call for call, bit for bit, what QAGS gives
// for the same calls at the start of a process. Like QAGS, an Integrator
// carries one thing from one call to the next: the last three extrapolated
// results of its epsilon table (zero when fresh), so a call that
// extrapolates can depend on the calls the same Integrator made before.
//
// Storage: construction allocates the lists for `limit` subintervals; an
// integration allocates nothing and uses no std::function.
//
// Threads and nesting: two Integrators share nothing. Any number of threads
// may each use their own, and an integrand may integrate with another
// Integrator (nested, 2-D integrals). One Integrator runs one integration at
// a time: a second call while one is under way (from another thread, or from
// its own integrand) throws IntegratorBusy and leaves the running one alone.
//
// Exceptions: an exception thrown by the integrand propagates out of
// integrate unchanged, and the Integrator is reset to the state of a fresh
// one (usable again). A failed run-time check inside the library (a library
// fault; none fails in a correct call) throws RuntimeCheckFailed
// (runtime/fatal.hpp) with the same reset.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

#include "quadrature/integrand.hpp"

namespace oscillg {

// Why an integration ended; the values are the classic ICODE.
enum class Code : std::int32_t {
  Met = 0,         // the target was met (by the first estimate, the error sum
                   // or an accepted extrapolated value)
  ListFull = 1,    // the list of subintervals is full (the limit) short of the target
  RoundOff = 2,    // round-off: the first estimate is at the rounding level
                   // yet above the target, or the bisections stall or the
                   // estimates grow
  TooSmall = 3,    // a subinterval became too small to bisect
  NoGain = 4,      // more than five extrapolations without a gain
  Divergent = 5,   // the extrapolated value fails the divergence test: the
                   // integral probably diverges, or converges too slowly
  InputError = 6,  // a tolerance or limit that cannot be used: nothing computed
  NonFinite = 7,   // value or error is infinite or NaN (an integrand value
                   // was not finite, or the rule's sums overflowed)
};

// A short description of the code, e.g. "the target was met".
const char* to_string(Code code) noexcept;

// The accuracy asked for: max(absolute, relative * |integral|).
struct Tolerance {
  double absolute = 0.0;
  double relative = 1.0E-10;
};

struct Result {
  double value = 0.0;             // the approximation of the integral
  double error = 0.0;             // its estimated absolute error
  std::int32_t evaluations = 0;   // integrand evaluations made
  Code code = Code::InputError;   // why the integration ended
};

// Thrown by integrate when the Integrator is already running an integration.
class IntegratorBusy : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class Integrator {
 public:
  static constexpr std::int32_t DEFAULT_LIMIT = 500;  // QAGS's own
  static constexpr std::int32_t MIN_LIMIT = 2;        // one bisection
  // The most for which the evaluation count 42 limit - 21 fits in 32 bits.
  static constexpr std::int32_t MAX_LIMIT = 51130563;

  // The lists for `limit` subintervals, MIN_LIMIT ... MAX_LIMIT; any other
  // limit throws std::invalid_argument. Larger limits let the bisection go
  // on longer (the epsilon table stays at its 50 elements).
  explicit Integrator(std::int32_t limit = DEFAULT_LIMIT);
  ~Integrator();
  Integrator(Integrator&& other) noexcept;             // other is left unusable
  Integrator& operator=(Integrator&& other) noexcept;  // (integrate then throws)
  Integrator(const Integrator&) = delete;
  Integrator& operator=(const Integrator&) = delete;

  std::int32_t limit() const noexcept { return limit_; }

  template <class F>
  Result integrate(F&& f, double lower, double upper, Tolerance tolerance = {}) {
    return run(IntegrandRef(std::forward<F>(f)), lower, upper, tolerance, true);
  }

  // Back to the state of a fresh Integrator: the carried extrapolated results
  // are cleared. Must not be called during an integration of this one.
  void reset() noexcept;

  struct Workspace;  // the working storage, opaque to callers

 private:
  friend void QAGS(INTEGRAND, const double&, const double&, const double&, const double&,
                   double&, double&, std::int32_t&, std::int32_t&);

  // The integration; finite_limits_only makes non-finite limits an input
  // error (QAGS integrates whatever it is given).
  Result run(IntegrandRef f, double lower, double upper, Tolerance tolerance,
             bool finite_limits_only);

  std::int32_t limit_;
  std::unique_ptr<Workspace> workspace_;
};

}  // namespace oscillg
