// Fuzz target for QAGS: integrands, limits and tolerances chosen by the input.
//
// Integrands (parameters from the input): zero; a constant; a cubic; c exp(a x);
// c cos(k x + a); sin(k x); a step; |x - s|^p with p > -1 (integrable
// end-point or interior singularity); c / (x - s) and |x - s|^p with p <= -1
// (divergent); the program's own F on [0, 100]. The singular ones take the
// value 0 at the singular point itself, so that no integrand divides by zero.
// Limits: ordinary, equal, reversed, tiny, huge, a few units in the last place
// apart, raw finite doubles. Tolerances: negative, zero, small, ordinary,
// beyond the binary32 range, the largest double, infinity, raw finite doubles.
// QAGS keeps its last-three array from one input to the next, as it does from
// one call to the next in a run.
//
// Checked on every call:
// - ICODE lies in 0 ... 7, and is 6 exactly when both tolerances are negative;
//   then ANSWER = ANSERR = 0, NFUNC = 0 and the integrand was not called;
// - otherwise NFUNC = 42 NSUB - 21 for some NSUB in 1 ... 500, and NFUNC is the
//   number of integrand calls counted here; ICODE is 7 exactly when ANSWER or
//   ANSERR is not finite;
// - ANSWER and ANSERR are finite (so ICODE is not 7) when every integrand
//   value was finite and max|f| and max|f| * |UPPER - LOWER| are at most
//   FINITE_BOUND (the sums of the rule then stay far from overflow, and so do
//   the extrapolated values, see the qext target); then ANSERR is not
//   negative beyond the rounding drift of the error sum,
//   1.0E-12 max|f| |UPPER - LOWER| (a sum kept by differences can end
//   slightly below zero and is returned as it is);
// - equal limits or the zero integrand: ANSWER = ANSERR = 0, NFUNC = 21, ICODE 0
//   (for a finite TOLREL);
// - the first application of the rule, on an interval more than 2^20 units in
//   the last place long, evaluates the integrand at neither limit.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "driver/oscillg.hpp"
#include "fuzz/fuzz_support.hpp"
#include "quadrature/qags.hpp"
#include "runtime/extended.hpp"

using namespace oscillg;
using oscillg_fuzz::Bytes;

namespace {

constexpr double FINITE_BOUND = 1.0E200;
// Relative size of the rounding drift of the error sum (see its use).
constexpr double ERRSUM_DRIFT = 1.0E-12;
constexpr std::int32_t RULE_POINTS = 21;
constexpr std::int32_t MAXSUB = 500;

enum Family : std::uint8_t {
  ZERO,
  CONSTANT,
  CUBIC,
  EXPONENTIAL,
  COSINE,
  SINE,
  STEP,
  ENDPOINT_SINGULAR,
  POLE,
  DIVERGENT_POWER,
  PROGRAM_F,
  FAMILIES
};

// The integrand of the current input and what the calls saw.
struct Integrand {
  Family family = ZERO;
  double c = 1.0, c2 = 0.0, c3 = 0.0, a = 0.0, k = 1.0, p = 0.5, s = 0.0;
  double lower = 0.0, upper = 0.0;
  std::int64_t calls = 0;
  bool all_finite = true;
  double largest = 0.0;
  bool limit_in_first_rule = false;
} g;

double value(double x) {
  switch (g.family) {
    case ZERO:
      return 0.0;
    case CONSTANT:
      return g.c;
    case CUBIC:
      return g.a + x * (g.c + x * (g.c2 + x * g.c3));
    case EXPONENTIAL:
      return g.c * std::exp(g.a * x);
    case COSINE:
      return g.c * std::cos(g.k * x + g.a);
    case SINE:
      return std::sin(g.k * x);
    case STEP:
      return x < g.s ? g.c : g.c2;
    case ENDPOINT_SINGULAR:
    case DIVERGENT_POWER:
      return x == g.s ? 0.0 : std::pow(std::fabs(x - g.s), g.p);
    case POLE:
      return x == g.s ? 0.0 : g.c / (x - g.s);
    case PROGRAM_F:
      return F(x);
    default:
      return 0.0;
  }
}

double integrand(const double& x) {
  ++g.calls;
  const double v = value(x);
  if (std::isfinite(v)) {
    const double magnitude = std::fabs(v);
    if (magnitude > g.largest) g.largest = magnitude;
  } else {
    g.all_finite = false;
  }
  if (g.calls <= RULE_POINTS && (x == g.lower || x == g.upper)) g.limit_in_first_rule = true;
  return v;
}

// The case at hand, for the message of a failed property.
struct Case {
  double LOWER, UPPER, TOLABS, TOLREL, ANSWER, ANSERR;
  std::int32_t NFUNC, ICODE;
} shown;

void describe() {
  std::fprintf(stderr,
               "family %d c %a c2 %a c3 %a a %a k %a p %a s %a\n"
               "LOWER %a UPPER %a TOLABS %a TOLREL %a\n"
               "ANSWER %a ANSERR %a NFUNC %d ICODE %d; %lld calls, all finite %d, largest %g\n",
               static_cast<int>(g.family), g.c, g.c2, g.c3, g.a, g.k, g.p, g.s, shown.LOWER,
               shown.UPPER, shown.TOLABS, shown.TOLREL, shown.ANSWER, shown.ANSERR, shown.NFUNC,
               shown.ICODE, static_cast<long long>(g.calls), static_cast<int>(g.all_finite),
               g.largest);
}

double finite_or(double v, double otherwise) { return std::isfinite(v) ? v : otherwise; }

// A parameter: mostly of ordinary size, sometimes tiny, huge or raw.
double parameter(Bytes& in) {
  switch (in.byte() % 8) {
    case 0:
      return 1.0;
    case 1:
      return -1.0;
    case 2:
      return std::ldexp(in.unit(), -(in.byte() % 64) * 16);  // down to the subnormals
    case 3:
      return (2.0 * in.unit() - 1.0) * 1.0E300;
    case 4:
      return finite_or(in.raw_double(), 0.0);
    default:
      return 20.0 * in.unit() - 10.0;
  }
}

void limits(Bytes& in, double& lower, double& upper) {
  lower = 20.0 * in.unit() - 10.0;
  upper = 20.0 * in.unit() - 10.0;
  switch (in.byte() % 8) {
    case 0:
      upper = lower;
      break;
    case 1:  // reversed
      if (lower < upper) std::swap(lower, upper);
      break;
    case 2:  // tiny
      lower = std::ldexp(lower, -1000 - in.byte() % 70);
      upper = std::ldexp(upper, -1000 - in.byte() % 70);
      break;
    case 3:  // huge
      lower *= 1.0E307;
      upper *= 1.0E307;
      break;
    case 4:  // a few units in the last place apart
      upper = lower;
      for (int i = in.byte() % 8; i > 0; --i) upper = std::nextafter(upper, 1.0E300);
      break;
    case 5:
      lower = finite_or(in.raw_double(), 0.0);
      upper = finite_or(in.raw_double(), 1.0);
      break;
    case 6:
      lower = 0.0;
      upper = 1.0;
      break;
    default:
      if (lower > upper) std::swap(lower, upper);
      break;
  }
}

double tolerance(Bytes& in) {
  switch (in.byte() % 12) {
    case 0:
      return -1.0;
    case 1:
      return -std::ldexp(in.unit(), -(in.byte() % 64));
    case 2:
      return 0.0;
    case 3:
      return 1.0E-12;
    case 4:
      return 1.0E-6;
    case 5:
      return 1.0E-3;
    case 6:
      return 1.0E39;
    case 7:
      return std::ldexp(1.0 + in.unit(), 127);  // around the binary32 overflow midpoint
    case 8:
      return DBL_MAX;
    case 9:
      return std::numeric_limits<double>::infinity();
    case 10:
      return finite_or(in.raw_double(), 0.0);
    default:
      return std::ldexp(in.unit(), -(in.byte() % 128));
  }
}

// Spacing of the doubles at |x|.
double spacing(double x) {
  const double magnitude = std::fabs(x);
  return std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  oscillg_fuzz::prepare_target(&describe);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  g = Integrand{};
  g.family = static_cast<Family>(in.byte() % FAMILIES);
  g.c = parameter(in);
  g.c2 = parameter(in);
  g.c3 = parameter(in);
  g.a = parameter(in);
  g.k = parameter(in) * static_cast<double>(1 + in.byte() % 100);
  double LOWER, UPPER;
  limits(in, LOWER, UPPER);
  if (g.family == PROGRAM_F) {  // F takes the program's arguments, x >= 0 of moderate size
    LOWER = std::fabs(std::fmod(LOWER, 100.0));
    UPPER = std::fabs(std::fmod(UPPER, 100.0));
  }
  switch (in.byte() % 4) {  // where the singularity or the step is
    case 0:
      g.s = LOWER;
      break;
    case 1:
      g.s = UPPER;
      break;
    case 2:
      g.s = dbl((ext(LOWER) + UPPER) * 0.5);
      break;
    default:
      g.s = LOWER + in.unit() * (UPPER - LOWER);
      if (!std::isfinite(g.s)) g.s = LOWER;
      break;
  }
  if (g.family == ENDPOINT_SINGULAR) g.p = -0.999 + 4.0 * in.unit();  // p > -1
  if (g.family == DIVERGENT_POWER) g.p = -1.0 - 2.0 * in.unit();     // p <= -1
  g.lower = LOWER;
  g.upper = UPPER;
  const double TOLABS = tolerance(in);
  const double TOLREL = tolerance(in);

  double ANSWER = -7.0, ANSERR = -7.0;
  std::int32_t NFUNC = -7, ICODE = -7;
  QAGS(&integrand, LOWER, UPPER, TOLABS, TOLREL, ANSWER, ANSERR, NFUNC, ICODE);

  shown = Case{LOWER, UPPER, TOLABS, TOLREL, ANSWER, ANSERR, NFUNC, ICODE};
  REQUIRE(ICODE >= 0 && ICODE <= 7);
  REQUIRE((ICODE == 6) == (TOLABS < 0 && TOLREL < 0));
  if (ICODE == 6) {
    REQUIRE(NFUNC == 0 && g.calls == 0);
    REQUIRE(oscillg_fuzz::same_bits(ANSWER, 0.0) && oscillg_fuzz::same_bits(ANSERR, 0.0));
    return 0;
  }
  REQUIRE(NFUNC >= RULE_POINTS && NFUNC <= 42 * MAXSUB - 21);
  REQUIRE(NFUNC % 2 == 1 && (NFUNC - RULE_POINTS) % 42 == 0);
  REQUIRE(NFUNC == g.calls);
  REQUIRE((ICODE == 7) == !(std::isfinite(ANSWER) && std::isfinite(ANSERR)));

  const ext length = abs(ext(UPPER) - LOWER);
  if (g.all_finite && g.largest <= FINITE_BOUND && g.largest * length <= FINITE_BOUND) {
    REQUIRE(std::isfinite(ANSWER) && std::isfinite(ANSERR));
    // TOTERR is kept by differences, (TOTERR + PAIRERR) - WORSTERR, and may
    // drift below zero by rounding, meet the target and be returned: never by
    // more than the rounding of at most 500 updates of a sum of estimates each
    // within twice the rule's integral of |f|.
    REQUIRE(ANSERR >= -ext(ERRSUM_DRIFT) * g.largest * length);
    // (An infinite TOLREL times the zero first estimate has no value; the
    // target is then TOLABS, and a negative TOLABS makes even 0 miss it.)
    if ((LOWER == UPPER || g.family == ZERO) && std::isfinite(TOLREL)) {
      REQUIRE(ANSWER == 0 && ANSERR == 0 && NFUNC == RULE_POINTS && ICODE == 0);
    }
  }
  const double wider = std::fabs(LOWER) > std::fabs(UPPER) ? LOWER : UPPER;
  if (length > ext(0x1p20) * spacing(wider)) REQUIRE(!g.limit_in_first_rule);
  return 0;
}
