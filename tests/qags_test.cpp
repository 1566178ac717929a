// QAGS: every termination code that an integrand can provoke, each with a
// small integrand chosen for it; the evaluation count; the early finish and
// the exit by the error sum checked against the rule itself; the input error;
// empty intervals; reversed limits.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <ios>
#include <limits>
#include <optional>

#include "quadrature/qags.hpp"
#include "quadrature/qk21.hpp"
#include "runtime/extended.hpp"
#include "tests/qags_support.hpp"

namespace oscillg {
namespace {

using qags_testing::evaluations;
using qags_testing::integrate;
using qags_testing::Outcome;
using qags_testing::power_minus_1_5;
using qags_testing::set_known_history;

constexpr std::int32_t FULL_LIST_NFUNC = 42 * 500 - 21;  // 20979
const double u = std::numeric_limits<double>::epsilon();   // spacing of doubles above 1
constexpr std::nullopt_t NONE = std::nullopt;
constexpr double PI = 3.141592653589793;

// Test integrands; each counts its evaluations.
double zero(const double&) { ++evaluations; return 0.0; }
double exponential(const double& x) { ++evaluations; return std::exp(x); }
double inv_sqrt(const double& x) { ++evaluations; return 1.0 / std::sqrt(x); }
double logarithm(const double& x) { ++evaluations; return std::log(x); }
double reciprocal(const double& x) { ++evaluations; return 1.0 / x; }
double sin20(const double& x) { ++evaluations; return std::sin(20.0 * x); }
double sin30(const double& x) { ++evaluations; return std::sin(30.0 * x); }
// 128 whole periods on [0, 1]: the integral over every dyadic piece down to
// one period cancels.
const double W128 = 256.0 * PI;
double cos128periods(const double& x) { ++evaluations; return std::cos(W128 * x); }
double power_1_5(const double& x) { ++evaluations; return std::pow(x, 1.5); }
constexpr double LOG_EXPONENT = -0.8;  // x^a log(x) on [0, 1]: integral -1 / (a + 1)^2
double power_log(const double& x) { ++evaluations; return std::pow(x, LOG_EXPONENT) * std::log(x); }
double sin300(const double& x) { ++evaluations; return std::sin(300.0 * x); }
// 1/sqrt(x) - c on [0, 1]: integral 2 - c, changing sign at x = 1/c^2.
double inv_sqrt_minus_2(const double& x) { ++evaluations; return 1.0 / std::sqrt(x) - 2.0; }
constexpr double SHIFT_1_9 = 1.9;
double inv_sqrt_minus_1_9(const double& x) { ++evaluations; return 1.0 / std::sqrt(x) - SHIFT_1_9; }
double lorentz20(const double& x) { ++evaluations; return 1.0 / (1.0 + 20.0 * x * x); }
// Nonzero at the single point 0.5, the centre of [0, 1]: only the first
// application of the rule sees it.
double point_at_half(const double& x) { ++evaluations; return x == 0.5 ? 1.0 : 0.0; }
// A jump at 1/3 and a square wave with a thousand jumps.
double step_third(const double& x) { ++evaluations; return x < 1.0 / 3.0 ? 0.0 : 1.0; }
double square_wave(const double& x) { ++evaluations; return std::fmod(std::floor(1000.0 * x), 2.0); }
// A jump between the doubles 1 + 3u and 1 + 4u.
double step_between_doubles(const double& x) { ++evaluations; return x > 1.0 + 3.0 * u ? 1.0 : 0.0; }
double power_0_5(const double& x) { ++evaluations; return std::pow(x, 0.5); }
// Half the relative precision of QMACO: the floor of DQEXT's error estimate,
// |result| RELPREC / 2, then equals the relative target TOLREL |result|.
constexpr double HALF_RELPREC = 0.5E-15;
// A Gaussian tail: on [1, 1.5] the integral, about 1.85E-46, lies mostly near 1.
double gauss100(const double& x) { ++evaluations; return std::exp(-100.0 * x * x); }
// 1 / |x - s|, +infinity at s itself without dividing by zero.
double inverse_distance(double x, double s) {
  const double d = std::fabs(x - s);
  return d == 0 ? std::numeric_limits<double>::infinity() : 1.0 / d;
}
// A pole at the double nearest 1/3. On [-1, 2] nodes meet it (21 values
// are +infinity), yet the results are finite: code 7 is about the results.
double pole_third(const double& x) { ++evaluations; return inverse_distance(x, 1.0 / 3.0); }
// x^-ALPHA_100 + EPSILON_100 on [0, 1]: chosen so that the ratio of the
// extrapolated value to the plain sum at the divergence test, rounded to
// double, is exactly 100.
constexpr double ALPHA_100 = 0.99910096514928581;
constexpr double EPSILON_100 = 1.9106047765119411e-11;
double ratio_100(const double& x) { ++evaluations; return std::pow(x, -ALPHA_100) + EPSILON_100; }
// 1/sqrt(x) on [0, 1/2) and 1.0E-305 x on [1/2, 1]: on the right half the
// rule's error estimates underflow to 0 while DEVINT does not.
constexpr double TINY_SLOPE = 1.0E-305;
double sqrt_then_tiny(const double& x) {
  ++evaluations;
  return x < 0.5 ? 1.0 / std::sqrt(x) : TINY_SLOPE * x;
}
// sin(w x) with w chosen so that the first estimate's error lies just within
// 100 RELPREC ABSWHOLE (at 99.005 RELPREC ABSWHOLE).
constexpr double W_ROUNDING_LEVEL = 9.1014300000000006;
double sin_at_rounding_level(const double& x) {
  ++evaluations;
  return std::sin(W_ROUNDING_LEVEL * x);
}
// x^-1.5 with a spike at 1/2, the centre of [0, 1], seen by the first rule
// only: the integral of |f| it gives (about 7.5E7) dwarfs every later sum.
double power_minus_1_5_spiked(const double& x) {
  ++evaluations;
  return std::pow(x, -1.5) + (x == 0.5 ? 1.0E9 : 0.0);
}
// LOWER + UPPER = 1 + 2^-53 + 2^-78: in 64 bits it rounds to 1 + 2^-53, whose
// half rounds to 0.5 (ties to even); rounded to double first, the sum would
// be 1 + 2^-52 and the midpoint 0.5 + 2^-53.
constexpr double LOWER_MIDPOINT_TIE = 0x1p-53 + 0x1p-78;
// 1/sqrt(x) on [0, 1/4), then a constant near 1.0E-4: the halves' integrals
// lie many binades apart, and for one pair their sum rounded to 64 bits and
// then to double differs in the last bit from the sum rounded at once.
constexpr double STEP_LEVEL = 0.00010002187001234569;
double sqrt_then_constant(const double& x) {
  ++evaluations;
  return x < 0.25 ? 1.0 / std::sqrt(x) : STEP_LEVEL;
}
// The far end of the double range: 1/sqrt(x) on [0, 1.0E-300].
constexpr double TINY = 1.0E-300;
// A jump at 0.99, close to the end: the bisection runs past 252 subintervals.
constexpr double JUMP_0_99 = 0.99;
double step_0_99(const double& x) { ++evaluations; return x < JUMP_0_99 ? 0.0 : 1.0; }
// Oscillating ever faster towards 0 (about 16 periods on [0, 1]).
double cos_inverse(const double& x) { ++evaluations; return std::cos(1.0 / (x + 0.01)); }
// x^-alpha on [0, 1]: integrable for alpha < 1, with integral 1 / (1 - alpha).
constexpr double ALPHA_89 = 0.999;   // integral 1000
constexpr double ALPHA_179 = 0.9995; // integral 2000
double power_minus_0_999(const double& x) { ++evaluations; return std::pow(x, -ALPHA_89); }
double power_minus_0_9995(const double& x) { ++evaluations; return std::pow(x, -ALPHA_179); }

// The bits a row pins: the routine is defined to the last bit, and these
// rows hold results that a wrong comparison, constant or rounding changes
// (each row's comment names what it pins).
struct Bits {
  double ANSWER, ANSERR;
};

struct Case {
  const char* what;
  INTEGRAND f;
  double LOWER, UPPER, TOLABS, TOLREL;
  std::int32_t ICODE;
  std::int32_t NFUNC;          // 0: not predicted, only checked against the count
  std::optional<ext> exact;    // the value ANSWER must be within ANSERR of
  std::optional<Bits> pinned = std::nullopt;  // ANSWER and ANSERR bit for bit
  double ANSERR_ABOVE = -1.0;  // ANSERR must lie strictly between these two
  double ANSERR_BELOW = std::numeric_limits<double>::infinity();
};

// The integral of sin(w x) over [0, 1], (1 - cos w) / w = 2 sin(w / 2)^2 / w.
ext sin_integral(double w) {
  const ext s = sin(ext(w) * 0.5);
  return ext(2.0) * s * s / w;
}

// The codes are returned codes. The comments say by which route the code
// comes (as the integrand was designed to provoke it).
const Case CASES[] = {
    // 0: the first estimate meets the target (21 evaluations).
    {"smooth, first estimate", exponential, 0.0, 1.0, 1.0E-10, 0.0, 0, 21, exp(ext(1.0)) - 1.0},
    // 0: the error sum meets the target after one bisection.
    {"sin(20x), error sum", sin20, 0.0, 1.0, 1.0E-10, 0.0, 0, 63, sin_integral(20.0)},
    // 0: the same, with the midpoint formed in extended precision.
    {"sin(20x) on [2^-53 + 2^-78, 1], error sum, midpoint in extended precision", sin20,
     LOWER_MIDPOINT_TIE, 1.0, 1.0E-10, 0.0, 0, 63, sin_integral(20.0),  // less 2.5E-31
     Bits{0x1.e4e63054912f4p-6, 0x1.abf4f617cp-41}},
    // 0: PAIRINT is the extended sum of the halves, rounded to double once.
    {"1/sqrt(x) then a constant, extrapolated, pair's integral from the extended sum",
     sqrt_then_constant, 0.0, 1.0, 1.0E-10, 0.0, 0, 8 * 42 - 21, ext(1.0) + ext(STEP_LEVEL) * 0.75,
     Bits{0x1.0004ea90fed55p+0, 0x1p-50}},
    // 0: an accepted extrapolated value meets the target (end-point singularities).
    {"1/sqrt(x), extrapolated", inv_sqrt, 0.0, 1.0, 1.0E-10, 0.0, 0, 0, ext(2.0)},
    {"log(x), extrapolated", logarithm, 0.0, 1.0, 1.0E-10, 0.0, 0, 0, ext(-1.0)},
    // 0: a zero integral of a function that changes sign: both the
    // extrapolated value and the plain sum are below 0.01 of the integral of
    // |f|, so their ratio is not tested.
    {"1/sqrt(x) - 2, extrapolated, ratio not tested", inv_sqrt_minus_2, 0.0, 1.0, 1.0E-10, 0.0, 0,
     0, ext(0.0)},
    // 0: the relative target of the first estimate, 1.0E-3 of 2/3, is missed
    // and the target of the sum after two bisections, 1.0E-3 of TOTINT (not
    // of the latest pair's integral), is met.
    {"sqrt(x), relative target", power_0_5, 0.0, 1.0, 0.0, 1.0E-3, 0, 105, ext(2.0) / 3.0,
     Bits{0x1.5555696be90e4p-1, 0x1.44632d33751e2p-11}},
    // 0: a relative target, met after nine bisections. The first three DQEXT
    // calls return the overflow limit as their error, equal to the initial
    // ANSERR, so none of them is accepted, and until an acceptance the phases
    // end on the binary32 target of the first TOTINT (XTEST).
    {"exp(-100 x^2) on [1, 1.5], relative target", gauss100, 1.0, 1.5, 0.0, 1.0E-3, 0,
     10 * 42 - 21,
     ext(std::sqrt(PI) / 20.0 * (std::erfc(10.0) - std::erfc(15.0))),  // within 1.0E-61
     Bits{0x1.0e816a4796a3ap-152, 0x1.1p-199}},
    {"x^-0.8 log(x), extrapolated", power_log, 0.0, 1.0, 1.0E-12, 0.0, 0, 0,
     ext(-1.0) / ((ext(LOG_EXPONENT) + 1.0) * (ext(LOG_EXPONENT) + 1.0))},
    {"x^-0.999, extrapolated, ratio to the plain sum about 90", power_minus_0_999, 0.0, 1.0, 0.0,
     1.0E-6, 0, 0, ext(1.0) / (ext(1.0) - ALPHA_89)},
    // 0: the ratio of the extrapolated value to the plain sum is exactly 100,
    // which passes the divergence test (it fails only above 100).
    {"x^-0.99910096514928581 + 1.9E-11, ratio exactly 100", ratio_100, 0.0, 1.0, 0.0, 1.0E-6, 0,
     6 * 42 - 21, ext(1.0) / (ext(1.0) - ALPHA_100) + EPSILON_100,
     Bits{0x1.161373a1bfa97p+10, 0x1.8e6p-26}},
    // 1: the list fills: 1/x is not integrable and the epsilon algorithm
    // switches itself off on its linearly growing sums; the square wave has
    // more jumps than the list has places.
    {"1/x, list full", reciprocal, 0.0, 1.0, 1.0E-10, 0.0, 1, FULL_LIST_NFUNC, NONE},
    {"square wave, list full", square_wave, 0.0, 1.0, 1.0E-10, 0.0, 1, FULL_LIST_NFUNC, ext(0.5)},
    // 2: the first estimate is at the rounding level yet above a zero target.
    {"smooth, zero tolerances, round-off at once", exponential, 0.0, 1.0, 0.0, 0.0, 2, 21,
     exp(ext(1.0)) - 1.0},
    {"sin(9.10143x), zero tolerances, first estimate just at the rounding level",
     sin_at_rounding_level, 0.0, 1.0, 0.0, 0.0, 2, 21, sin_integral(W_ROUNDING_LEVEL)},
    // 2: ten bisections that reproduce their parent's integral without
    // reducing its error (the estimates sit at their floor).
    {"sin(30x), zero tolerances, stalled bisections", sin30, 0.0, 1.0, 0.0, 0.0, 2, 0,
     sin_integral(30.0)},
    // 2: twenty bisections whose pair of estimates exceeds the parent's (the
    // integrals cancel, so they do not count as stalled); without this count
    // the list would fill.
    {"cos over 128 periods, zero tolerances, growing estimates", cos128periods, 0.0, 1.0, 0.0,
     0.0, 2, 276 * 42 - 21, sin(ext(W128)) / W128, Bits{-0x1.9ap-54, 0x1.1dc3339255056p-45}},
    // 2: round-off at zero tolerances, the stalls counted in both stages
    // (NSTALL + NSTALLX; a stall is a pair within 1.0E-5 of its parent's
    // integral and not below 0.99 of its error) while large subintervals
    // are searched for in ORDER.
    {"cos(1/(x + 0.01)), zero tolerances, round-off", cos_inverse, 0.0, 1.0, 0.0, 0.0, 2,
     30 * 42 - 21, NONE, Bits{-0x1.43a8f49036f5ep-4, 0x1.cb6f8cd1135f5p-46}},
    // 2: the target TOLREL |SEQRES| of an accepted extrapolated value, kept in
    // double, equals that value's error when the error is DQEXT's floor: the
    // target is met (ANSERR <= XTEST) and the loop ends there, with the code
    // of the stalls during extrapolation.
    {"sqrt(x), TOLREL = RELPREC / 2", power_0_5, 0.0, 1.0, 0.0, HALF_RELPREC, 2, 10 * 42 - 21,
     ext(2.0) / 3.0, Bits{0x1.5555555555555p-1, 0x1.d6f45d6be5e2ap-46}},
    // 2: a pole that is not integrable: round-off from stalled bisections (a
    // pair within 1.0E-5 of its parent's integral) and growing errors (a
    // pair's error above its parent's), which these rows pin.
    {"1/|x - 1/3| on [-1, 2], stalled", pole_third, -1.0, 2.0, 1.0E-6, 0.0, 2, 231 * 42 - 21, NONE,
     Bits{0x1.3d495be98330cp+6, 0x1.7ede21bed97e9p+6}},
    {"1/|x - 1/3| on [0.2, 0.9], stalled", pole_third, 0.2, 0.9, 1.0E-6, 0.0, 2, 137 * 42 - 21,
     NONE, Bits{0x1.4137b6426fb89p+5, 0x1.35c09f1410970p+2}},
    // 2: round-off at zero tolerances on a smooth integrand, after 12
    // bisections, with the extrapolation switched off when DQEXT leaves a
    // single element.
    {"1/(1 + 20 x^2), zero tolerances, stalled", lorentz20, 0.0, 1.0, 0.0, 0.0, 2, 13 * 42 - 21,
     ext(std::atan(std::sqrt(20.0)) / std::sqrt(20.0)),  // in double: within 1.0E-16
     Bits{0x1.354c93a1d6bdcp-2, 0x1.100ff8c890678p-46}},
    // 2: ten stalled bisections, five of them during extrapolation phases,
    // with an accepted extrapolated value; the no-gain test does not fire at
    // the sixth DQEXT call without a gain, as the accepted error is then no
    // longer below 1.0E-3 of the error sum.
    {"x^1.5, zero tolerances, stalled in both stages", power_1_5, 0.0, 1.0, 0.0, 0.0, 2, 0,
     ext(0.4)},
    // 2: the extrapolated values stay poor, and the final selection returns
    // the plain sum with its far smaller error, the error sum of the
    // subintervals near its floor.
    {"sin(300x), zero tolerances, plain sum preferred", sin300, 0.0, 1.0, 0.0, 0.0, 2, 69 * 42 - 21,
     sin_integral(300.0), Bits{0x1.be8f925ab7636p-9, 0x1.1e580452861fp-45}, -1.0, 1.0E-12},
    // 2 (round-off while extrapolating): five stalled bisections during
    // extrapolation phases, then an extrapolated value meets TOLABS = 1.0E-14
    // and ends the loop. The code adds the error sum of the large subintervals
    // to its estimate, which so exceeds TOLABS but stays far below the plain
    // error sum (about 0.24).
    {"1/sqrt(x), round-off while extrapolating", inv_sqrt, 0.0, 1.0, 1.0E-14, 0.0, 2, 0, ext(2.0),
     NONE, 1.0E-14, 1.0E-12},
    // 3: a subinterval too small to bisect: [1 + 3u, 1 + 4u], whose midpoint
    // rounds to 1 + 4u, after three bisections of the jump.
    {"jump a few doubles wide, zero tolerances", step_between_doubles, 1.0 + u, 1.0 + 5.0 * u, 0.0,
     0.0, 3, 4 * 42 - 21, ext(2.0 * u)},
    // 3: near 0 the test for a subinterval too small to bisect has the margin
    // 10000 UNDERLIM (about 2.2E-304): [0, w] with w about 4.4E-304 or less
    // is too small, before the extrapolation gives up.
    {"1/sqrt(x) on [0, 1.0E-300], zero tolerances, too small", inv_sqrt, 0.0, TINY, 0.0, 0.0, 3,
     19 * 42 - 21, ext(2.0) * sqrt(ext(TINY)),
     Bits{0x1.a2fe76a3f9474p-498, 0x1.461f7d985e476p-542}},
    // 4: no gain in more than five extrapolations once the accepted error is
    // below 1.0E-3 of the error sum.
    {"1/sqrt(x), zero tolerances, no gain", inv_sqrt, 0.0, 1.0, 0.0, 0.0, 4, 0, ext(2.0)},
    {"log(x), zero tolerances, no gain", logarithm, 0.0, 1.0, 0.0, 0.0, 4, 0, ext(-1.0)},
    {"jump at 1/3, zero tolerances, no gain", step_third, 0.0, 1.0, 0.0, 0.0, 4, 0, ext(2.0) / 3.0},
    // 4: a stall is a pair not below 0.99 of its parent's error, equality
    // included: here each bisection of a large subinterval of [1/2, 1] during
    // an extrapolation phase has WORSTERR = PAIRERR = 0 and counts.
    {"1/sqrt(x) then 1.0E-305 x, zero tolerances, stalls at zero error", sqrt_then_tiny, 0.0, 1.0,
     0.0, 0.0, 4, 18 * 42 - 21, sqrt(ext(2.0)) + ext(TINY_SLOPE) * 0.375,
     Bits{0x1.6a09e667f3bd1p+0, 0x1.37bb3d15d0042p-44}},
    // 4: no gain, found only after NSUB has passed 252, where the search for
    // large subintervals stops at place MAXSUB + 3 - NSUB of ORDER.
    {"jump at 0.99, zero tolerances, no gain after 252 subintervals", step_0_99, 0.0, 1.0, 0.0,
     0.0, 4, 363 * 42 - 21, ext(1.0) - JUMP_0_99, Bits{0x1.47ae147ae147fp-7, 0x1.3949196p-51}},
    // 4: a relative target. The first three extrapolations return the
    // overflow limit as their error, equal to the initial ANSERR and so not
    // accepted: the phases keep the binary32 target of the first TOTINT.
    {"1/sqrt(x) - 2, relative target, no gain", inv_sqrt_minus_2, 0.0, 1.0, 0.0, 1.0E-12, 4,
     32 * 42 - 21, ext(0.0), Bits{-0x1.0a078311a08ap-18, 0x1.e7c68f3cc950ep-14}},
    // 5: the divergence test fails. x^-1.5 is not integrable: the epsilon
    // algorithm finds -2 (the value of 1 / (1 - 1.5), the continuation in the
    // exponent), which is returned with the code, while the plain sum grows,
    // so the ratio is negative. x^-0.9995 is integrable and its extrapolated
    // value is right, but the plain sum is about 1/180 of it.
    {"x^-1.5, divergent, extrapolated to the continued value", power_minus_1_5, 0.0, 1.0, 1.0E-10,
     0.0, 5, 0, ext(-2.0)},
    // 5: the same with a spike that only the first rule sees: the integral of
    // |f| grows far beyond both results, but f does not change sign, so the
    // divergence test is not skipped.
    {"x^-1.5 with a spike at 1/2, divergent", power_minus_1_5_spiked, 0.0, 1.0, 1.0E-10, 0.0, 5, 0,
     ext(-2.0)},
    {"x^-0.9995, ratio to the plain sum about 180", power_minus_0_9995, 0.0, 1.0, 0.0, 1.0E-6, 5,
     0, ext(1.0) / (ext(1.0) - ALPHA_179)},
    // 5: the ratio is near 1, but the error sum of the plain result, about
    // 0.24 after the few bisections made, exceeds the plain result itself.
    {"1/sqrt(x) - 1.9, error sum above the plain sum", inv_sqrt_minus_1_9, 0.0, 1.0, 1.0E-10, 0.0,
     5, 0, NONE},
};

TEST(QAGSTermination, EachCodeIsProvokedByItsIntegrandAndNfuncCountsTheEvaluations) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    set_known_history();
    const Outcome r = integrate(c.f, c.LOWER, c.UPPER, c.TOLABS, c.TOLREL);
    EXPECT_EQ(r.ICODE, c.ICODE);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    EXPECT_EQ(r.NFUNC % 42, 21);  // 21 for the first estimate, 42 per bisection
    EXPECT_LE(r.NFUNC, FULL_LIST_NFUNC);
    if (c.NFUNC != 0) {
      EXPECT_EQ(r.NFUNC, c.NFUNC);
    }
    EXPECT_GE(r.ANSERR, 0.0);
    EXPECT_GT(r.ANSERR, c.ANSERR_ABOVE);
    EXPECT_LT(r.ANSERR, c.ANSERR_BELOW);
    if (c.exact) {
      EXPECT_TRUE(abs(ext(r.ANSWER) - *c.exact) <= r.ANSERR)
          << "ANSWER " << r.ANSWER << " ANSERR " << r.ANSERR << " exact " << dbl(*c.exact);
    }
    if (c.pinned) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(r.ANSWER),
                std::bit_cast<std::uint64_t>(c.pinned->ANSWER))
          << std::hexfloat << r.ANSWER;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(r.ANSERR),
                std::bit_cast<std::uint64_t>(c.pinned->ANSERR))
          << std::hexfloat << r.ANSERR;
    }
  }
}

// Cases from a random search over integrand families, limits and tolerances:
// on each, a one-line change of QAGS that the cases above miss changes a
// result in its last bits (the change is named). The parameters are the
// doubles the search drew.
double P1 = 0.0, P2 = 0.0;
double wave(const double& x) { ++evaluations; return std::cos(P1 * x + P2); }
double step_at(const double& x) { ++evaluations; return x < P1 ? 0.0 : 1.0; }
double log_distance(const double& x) { ++evaluations; return std::log(std::fabs(x - P1)); }
double lorentz(const double& x) { ++evaluations; return 1.0 / (1.0 + P1 * x * x); }
double power_log_abs(const double& x) {
  ++evaluations;
  return std::pow(std::fabs(x), P1) * std::log(std::fabs(x));
}

TEST(QAGSRegression, RandomCasesKeepEveryBit) {
  struct {
    const char* what;
    INTEGRAND f;
    double P1, P2, LOWER, UPPER, TOLABS, TOLREL;
    std::int32_t ICODE, NFUNC;
    double ANSWER, ANSERR;
  } const cases[] = {
      {"TOTERR formed as (TOTERR + PAIRERR) - WORSTERR", wave, 0x1.c1e2d83a3cafdp+5,
       -0x1.c2306655c6e7ap+0, 0.0, -0x1.c26982d2be3c6p-1, 0x1.eedb82dc0086ep-37,
       0x1.d856e96fc0301p-31, 0, 231, 0x1.76ba0a6ac6624p-9, 0x1.c3f843f30e46dp-38},
      {"TOTINT formed as (TOTINT - SUBINT(IWORST)) + PAIRINT", step_at, -0x1.f6e174ae83b74p-1, 0.0,
       0.0, -0x1.764afb21458ep+0, 0.0, 0x1.49a2560c7d8abp-44, 0, 987, -0x1.f6e174ca28f2dp-1,
       0x1.1b18beb6cd53p-51},
      {"a stall needs |SUBINT - PAIRINT| <= 1.0E-5 |PAIRINT|, equality included", log_distance,
       -0x1.362f3e731f5bap+0, 0.0, -0x1.881e7c5d1248ap+0, 0x1.2b93dc902be6cp+0,
       0x1.f86d42a597d37p-50, 0.0, 5, 2835, -0x1.ffaae664ff736p-1, 0x1.10beaca57ebd2p-40},
      {"NGROW counts only beyond NSUB = 10", lorentz, -0x1.9dd29cbf5d99p-1, 0.0,
       -0x1.9dd29cbf5d99p-1, -0x1.39da929428466p+0, 0.0, 0x1.a0ec7e8ac8f11p-47, 2, 11697,
       -0x1.29241f9491018p+1, 0x1.bcbbd5526033p-8},
      {"the search for large subintervals stops at place MAXSUB + 3 - NSUB, not later", step_at,
       0x1.4fcb335629464p+0, 0.0, 0x1.de69879e221cp-2, 0x1.5130a53bd80cp+0, 0.0,
       0x1.e4226432ca062p-60, 2, 16107, 0x1.6571e5aec5dp-8, 0x1.3a927ee6d3237p-52},
      {"the epsilon table is full at NSEQ = 50, not 49", power_log_abs, -0x1.2425b4d387302p+0, 0.0,
       -0x1.3130d231d2188p-1, 0x1.eb3c814e0153cp+0, 0x1.e27d39f17f712p-6, 0.0, 5, 2289,
       0x1.cd10db2c454e8p+5, 0x1.1ac51a0ff1722p+6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_known_history();
    P1 = c.P1;
    P2 = c.P2;
    const Outcome r = integrate(c.f, c.LOWER, c.UPPER, c.TOLABS, c.TOLREL);
    EXPECT_EQ(r.ICODE, c.ICODE);
    EXPECT_EQ(r.NFUNC, c.NFUNC);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.ANSWER), std::bit_cast<std::uint64_t>(c.ANSWER))
        << std::hexfloat << r.ANSWER;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.ANSERR), std::bit_cast<std::uint64_t>(c.ANSERR))
        << std::hexfloat << r.ANSERR;
  }
}

// Integrands with points where their value is not finite; each counts those
// values. 1/3 below is the double nearest 1/3, on which a Kronrod node falls
// once the bisection has come close enough.
std::int64_t nonfinite_values = 0;
double count_nonfinite(double v) {
  ++evaluations;
  if (!std::isfinite(v)) ++nonfinite_values;
  return v;
}
double log_distance_to_half(const double& x) {
  return count_nonfinite(std::log(std::fabs(x - 0.5)));
}
double inv_distance_to_third(const double& x) {
  return count_nonfinite(inverse_distance(x, 1.0 / 3.0));
}
double inv_distance_to_one(const double& x) { return count_nonfinite(inverse_distance(x, 1.0)); }
double sqrt_of_x_minus_half(const double& x) { return count_nonfinite(std::sqrt(x - 0.5)); }

enum class Value { MinusInfinity, PlusInfinity, NaN, Finite };
bool is(Value kind, double v) {
  switch (kind) {
    case Value::MinusInfinity: return std::isinf(v) && v < 0;
    case Value::PlusInfinity: return std::isinf(v) && v > 0;
    case Value::NaN: return std::isnan(v);
    case Value::Finite: return std::isfinite(v);
  }
  return false;
}

TEST(QAGSNonFinite, InfiniteOrNaNResultIsCode7WhateverTheLoopEndedWith) {
  struct {
    const char* what;
    INTEGRAND f;
    double TOLABS, TOLREL;
    Value ANSWER, ANSERR;
    bool first_rule;  // the call ends after the rule on the whole interval
    std::int32_t NFUNC;
  } const cases[] = {
      // The centre of the first rule is 1/2: the relative target is infinite
      // and "met" (formerly code 0), the absolute one is missed at the
      // rounding level (formerly code 2).
      {"log|x - 1/2|, relative target", log_distance_to_half, 0.0, 1.0E-6, Value::MinusInfinity,
       Value::PlusInfinity, true, 21},
      {"log|x - 1/2|, absolute target", log_distance_to_half, 1.0E-10, 0.0, Value::MinusInfinity,
       Value::PlusInfinity, true, 21},
      // A node on 1/3 makes one subinterval's integral infinite: the
      // relative target is then met (formerly code 0); the absolute one never
      // is, and the error sum, inf - inf, is NaN when the list fills
      // (formerly code 1) while the plain sum stays finite.
      {"1/|x - 1/3|, relative target", inv_distance_to_third, 0.0, 1.0E-3, Value::PlusInfinity,
       Value::PlusInfinity, false, 0},
      {"1/|x - 1/3|, absolute target", inv_distance_to_third, 1.0E-10, 0.0, Value::Finite,
       Value::NaN, false, FULL_LIST_NFUNC},
      // The pole at the end is reached only by a subinterval too small to
      // bisect (formerly code 3).
      {"1/|x - 1|, absolute target", inv_distance_to_one, 1.0E-10, 0.0, Value::NaN, Value::NaN,
       false, 0},
      // NaN values on half the interval; the bisections stall (formerly code 2).
      {"sqrt(x - 1/2)", sqrt_of_x_minus_half, 0.0, 0.0, Value::NaN, Value::NaN, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_known_history();
    nonfinite_values = 0;
    const Outcome r = integrate(c.f, 0.0, 1.0, c.TOLABS, c.TOLREL);
    EXPECT_EQ(r.ICODE, 7);
    EXPECT_GT(nonfinite_values, 0);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    if (c.NFUNC != 0) {
      EXPECT_EQ(r.NFUNC, c.NFUNC);
    }
    EXPECT_TRUE(is(c.ANSWER, r.ANSWER)) << r.ANSWER;
    EXPECT_TRUE(is(c.ANSERR, r.ANSERR)) << r.ANSERR;
    if (c.first_rule) {  // the rule's values, returned as they are
      double INTEGRAL, ERREST, ABSINT, DEVINT;
      QK21(c.f, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(r.ANSWER), std::bit_cast<std::uint64_t>(INTEGRAL));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(r.ANSERR), std::bit_cast<std::uint64_t>(ERREST));
    }
  }
}

// Finite values whose integral overflows: 1.5 * 2^1022 on [0, 4], except at
// the points left of 2 where the first rule evaluates it, where it is 0. The
// first rule so sees a jump and gives a finite integral and error; every later
// rule sees the constant, two halves of [0, 4] hold 3 * 2^1022 each, and the
// plain result, their sum and more, overflows while the error sum stays
// finite: code 7 with a finite ANSERR.
constexpr double HUGE_LEVEL = 0x1.8p1022;
double first_rule_nodes[21];
std::int32_t nodes_recorded = -1;  // -1: evaluating, not recording
double huge_level_hidden_from_the_first_rule(const double& x) {
  ++evaluations;
  if (nodes_recorded >= 0) {
    first_rule_nodes[nodes_recorded++] = x;
    return 0.0;
  }
  for (const double node : first_rule_nodes) {
    if (x == node && x < 2.0) return 0.0;
  }
  return HUGE_LEVEL;
}

TEST(QAGSNonFinite, OverflowingSumOfFiniteValuesIsCode7WithAFiniteError) {
  double INTEGRAL, ERREST, ABSINT, DEVINT;
  nodes_recorded = 0;
  QK21(huge_level_hidden_from_the_first_rule, 0.0, 4.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  ASSERT_EQ(nodes_recorded, 21);
  nodes_recorded = -1;
  QK21(huge_level_hidden_from_the_first_rule, 0.0, 4.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  ASSERT_TRUE(std::isfinite(INTEGRAL) && std::isfinite(ERREST));
  ASSERT_GT(ext(HUGE_LEVEL) * 4.0, ext(std::numeric_limits<double>::max()));

  set_known_history();
  const Outcome r = integrate(huge_level_hidden_from_the_first_rule, 0.0, 4.0, 1.0E-10, 0.0);
  EXPECT_EQ(r.ICODE, 7);
  EXPECT_TRUE(std::isinf(r.ANSWER) && r.ANSWER > 0) << r.ANSWER;
  EXPECT_TRUE(std::isfinite(r.ANSERR)) << r.ANSERR;
  EXPECT_GT(r.NFUNC, 21);
  EXPECT_EQ(r.NFUNC, r.evaluations);
}

// 2^1023 on the 17 doubles [2 - 15u, 2 + 2u]: the rule's sums overflow and
// every result is NaN, so no target is ever met and the list fills. On the
// way, the pass with 252 subintervals searches ORDER for a large subinterval
// up to place 252, NSUB itself (the bound MAXSUB + 3 - NSUB applies only
// beyond 252): this run depends on that place being examined, and a search
// stopping one place earlier would end the call at 253 subintervals.
double top_binade(const double&) { ++evaluations; return 0x1p1023; }

TEST(QAGSNonFinite, SearchWith252SubintervalsExaminesPlace252) {
  set_known_history();
  const Outcome r = integrate(top_binade, 2.0 - 15.0 * u, 2.0 + 2.0 * u, 0.0, 1.0E-15);
  EXPECT_EQ(r.ICODE, 7);
  EXPECT_EQ(r.NFUNC, FULL_LIST_NFUNC);
  EXPECT_EQ(r.NFUNC, r.evaluations);
  EXPECT_TRUE(std::isnan(r.ANSWER)) << r.ANSWER;
  EXPECT_TRUE(std::isnan(r.ANSERR)) << r.ANSERR;
}

TEST(QAGSInput, BothTolerancesNegativeIsAnInputErrorWithoutAnyEvaluation) {
  const double tolerances[][2] = {{-1.0, -1.0}, {-1.0E-300, -5.0}};
  for (const auto& t : tolerances) {
    const Outcome r = integrate(exponential, 0.0, 1.0, t[0], t[1]);
    EXPECT_EQ(r.ICODE, 6);
    EXPECT_EQ(r.NFUNC, 0);
    EXPECT_EQ(r.ANSWER, 0.0);
    EXPECT_EQ(r.ANSERR, 0.0);
    EXPECT_EQ(r.evaluations, 0);
  }
}

TEST(QAGSInput, OneNegativeToleranceAloneIsNoError) {
  const double tolerances[][2] = {{-1.0, 1.0E-10}, {1.0E-10, -1.0}, {0.0, -1.0}, {-1.0, 0.0}};
  for (const auto& t : tolerances) {
    const Outcome r = integrate(inv_sqrt, 0.0, 1.0, t[0], t[1]);
    EXPECT_NE(r.ICODE, 6);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    EXPECT_TRUE(abs(ext(r.ANSWER) - 2.0) <= r.ANSERR);
  }
}

TEST(QAGSEarlyFinish, FirstEstimateIsReturnedExactlyAsTheRuleGaveIt) {
  double INTEGRAL, ERREST, ABSINT, DEVINT;
  QK21(exponential, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  for (double TOLABS : {1.0E-10, 0.0}) {  // target met; round-off code 2 at a zero target
    const Outcome r = integrate(exponential, 0.0, 1.0, TOLABS, 0.0);
    EXPECT_EQ(r.ICODE, TOLABS > 0 ? 0 : 2);
    EXPECT_EQ(r.NFUNC, 21);
    EXPECT_EQ(r.ANSWER, INTEGRAL);
    EXPECT_EQ(r.ANSERR, ERREST);
  }
}

TEST(QAGSEarlyFinish, EmptyIntervalOrZeroIntegrandGivesZerosAfterOneRule) {
  struct {
    INTEGRAND f;
    double LOWER, UPPER, TOLABS, TOLREL;
  } const cases[] = {{exponential, 0.5, 0.5, 1.0E-10, 0.0},
                     {exponential, 0.5, 0.5, 0.0, 0.0},
                     {zero, 0.0, 1.0, 1.0E-10, 0.0},
                     {zero, -3.0, 2.0, 0.0, 0.0}};
  for (const auto& c : cases) {
    const Outcome r = integrate(c.f, c.LOWER, c.UPPER, c.TOLABS, c.TOLREL);
    EXPECT_EQ(r.ANSWER, 0.0);
    EXPECT_EQ(r.ANSERR, 0.0);
    EXPECT_EQ(r.NFUNC, 21);
    EXPECT_EQ(r.ICODE, 0);
    EXPECT_EQ(r.evaluations, 21);
  }
}

TEST(QAGSEarlyFinish, EstimateEqualToTheDeviationIntegralDoesNotFinishEarly) {
  // For the jump the rule's estimate is capped at DEVINT exactly; it is
  // within TOLABS = 1 but is not trusted, so one bisection is made, after
  // which the two halves' estimates meet the target.
  double INTEGRAL, ERREST, ABSINT, DEVINT;
  QK21(step_third, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  ASSERT_EQ(ERREST, DEVINT);
  ASSERT_LE(ERREST, 1.0);
  const Outcome r = integrate(step_third, 0.0, 1.0, 1.0, 0.0);
  EXPECT_EQ(r.NFUNC, 63);
  EXPECT_EQ(r.ICODE, 0);
}

TEST(QAGSErrorSum, OneBisectionMeetingTheTargetReturnsTheSumOfTheHalves) {
  double I0, E0, A0, D0, I1, E1, A1, D1, I2, E2, A2, D2;
  QK21(sin20, 0.0, 1.0, I0, E0, A0, D0);
  QK21(sin20, 0.0, 0.5, I1, E1, A1, D1);
  QK21(sin20, 0.5, 1.0, I2, E2, A2, D2);
  const double TOLABS = 1.0E-10;
  ASSERT_GT(E0, TOLABS);
  ASSERT_LT(E1 + E2, TOLABS);
  set_known_history();
  const Outcome r = integrate(sin20, 0.0, 1.0, TOLABS, 0.0);
  EXPECT_EQ(r.ICODE, 0);
  EXPECT_EQ(r.NFUNC, 63);
  EXPECT_EQ(r.ANSWER, dbl(ext(I1) + I2));
  // TOTERR is updated by difference, (E0 + (E1 + E2)) - E0, in extended
  // precision: equal to E1 + E2 up to a unit of E0's last extended place.
  EXPECT_NEAR(r.ANSERR, E1 + E2, 1.0E-22);
  EXPECT_TRUE(abs(ext(r.ANSWER) - sin_integral(20.0)) <= r.ANSERR);
}

TEST(QAGSErrorSum, ErrorSumOfExactlyZeroMeetsAZeroTarget) {
  double INTEGRAL, ERREST, ABSINT, DEVINT;
  QK21(point_at_half, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
  ASSERT_GT(ERREST, 0.0);  // so the first estimate does not end the call
  const Outcome r = integrate(point_at_half, 0.0, 1.0, 0.0, 0.0);
  EXPECT_EQ(r.ICODE, 0);
  EXPECT_EQ(r.NFUNC, 63);  // both halves see only zeros: TOTERR = (E + 0) - E = 0
  EXPECT_EQ(r.ANSWER, 0.0);
  EXPECT_EQ(r.ANSERR, 0.0);
}

TEST(QAGSErrorSum, PlainResultAddsTheSubintervalsInTheOrderOfTheirNumbers) {
  // Two bisections: the half with the larger estimate keeps number 1 and is
  // bisected next; its quarter with the larger estimate keeps number 1, the
  // other quarter becomes number 3. The result is ((S1 + S2) + S3), each sum
  // rounded, which here differs in its last bit from the running sum TOTINT.
  struct Piece {
    double lo, hi, I, E;
  };
  auto rule = [](double lo, double hi) {
    double I, E, A, D;
    QK21(lorentz20, lo, hi, I, E, A, D);
    return Piece{lo, hi, I, E};
  };
  const double TOLABS = 1.0E-10;
  const Piece whole = rule(0.0, 1.0);
  const Piece left = rule(0.0, 0.5), right = rule(0.5, 1.0);
  const Piece first = right.E > left.E ? right : left;
  const Piece second = right.E > left.E ? left : right;
  const double mid = dbl((ext(first.lo) + first.hi) * 0.5);
  const Piece q1 = rule(first.lo, mid), q2 = rule(mid, first.hi);
  const Piece keeps = q2.E > q1.E ? q2 : q1;
  const Piece third = q2.E > q1.E ? q1 : q2;
  ASSERT_GT(whole.E, TOLABS);
  ASSERT_GT(left.E + right.E, TOLABS);
  ASSERT_LT(second.E + keeps.E + third.E, TOLABS);

  set_known_history();
  const Outcome r = integrate(lorentz20, 0.0, 1.0, TOLABS, 0.0);
  EXPECT_EQ(r.ICODE, 0);
  EXPECT_EQ(r.NFUNC, 105);
  const double S12 = dbl(ext(dbl(ext(0.0) + keeps.I)) + second.I);
  EXPECT_EQ(r.ANSWER, dbl(ext(S12) + third.I));
  // atan(sqrt(20)) / sqrt(20), in double: within 1.0E-16 of the integral.
  const double exact = std::atan(std::sqrt(20.0)) / std::sqrt(20.0);
  EXPECT_TRUE(abs(ext(r.ANSWER) - exact) <= ext(r.ANSERR) + 1.0E-16);
}

TEST(QAGSLimits, ReversedLimitsNegateTheIntegralExactly) {
  struct {
    const char* what;
    INTEGRAND f;
    double TOLABS;
  } const cases[] = {{"1/sqrt(x), extrapolated", inv_sqrt, 1.0E-10},
                     {"sin(20x), error sum", sin20, 1.0E-10},
                     {"log(x), no gain", logarithm, 0.0},
                     {"sin(30x), stalled", sin30, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_known_history();
    const Outcome forward = integrate(c.f, 0.0, 1.0, c.TOLABS, 0.0);
    set_known_history();
    const Outcome backward = integrate(c.f, 1.0, 0.0, c.TOLABS, 0.0);
    EXPECT_EQ(backward.ANSWER, -forward.ANSWER);
    EXPECT_EQ(backward.ANSERR, forward.ANSERR);
    EXPECT_EQ(backward.NFUNC, forward.NFUNC);
    EXPECT_EQ(backward.ICODE, forward.ICODE);
  }
}

}  // namespace
}  // namespace oscillg
