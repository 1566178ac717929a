// QAGS's last phase: the choice between the accepted extrapolated value and
// the plain sum over the subintervals, the divergence test on the value
// chosen, and the code returned. Each termination code that an integrand can
// provoke, with a small integrand chosen for it and the route by which the
// loop gets there; then the final selection, the ratio test and the
// comparison of the error sum with the plain sum at their exact edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "extrapolation/qext.hpp"
#include "quadrature/qags.hpp"
#include "quadrature/qk21.hpp"
#include "quadrature/qk21_tables.hpp"
#include "runtime/extended.hpp"
#include "tests/qags_nested_spikes.hpp"
#include "tests/qags_support.hpp"

namespace oscillg {
namespace {

using qags_testing::bits;
using qags_testing::counted;
using qags_testing::expect_bits;
using qags_testing::exponential;
using qags_testing::FULL_LIST_NFUNC;
using qags_testing::integrate;
using qags_testing::inv_sqrt;
using qags_testing::inverse_distance;
using qags_testing::logarithm;
using qags_testing::lorentz20;
using qags_testing::Outcome;
using qags_testing::PI;
using qags_testing::power_minus_1_5;
using qags_testing::relprec;
using qags_testing::rule_abscissa;
using qags_testing::set_known_history;
using qags_testing::sin20;
using qags_testing::sin30;
using qags_testing::sin_integral;
using qags_testing::step_third;
using qags_testing::u;

// ---------------------------------------------------------------------------
// The termination codes.

// Test integrands; QAGS is handed counted<f>.
double reciprocal(double x) { return 1.0 / x; }
// 128 whole periods on [0, 1]: the integral over every dyadic piece down to
// one period cancels.
const double W128 = 256.0 * PI;
double cos128periods(double x) { return std::cos(W128 * x); }
double power_1_5(double x) { return std::pow(x, 1.5); }
constexpr double LOG_EXPONENT = -0.8;  // x^a log(x) on [0, 1]: integral -1 / (a + 1)^2
double power_log(double x) { return std::pow(x, LOG_EXPONENT) * std::log(x); }
double sin300(double x) { return std::sin(300.0 * x); }
// 1/sqrt(x) - c on [0, 1]: integral 2 - c, changing sign at x = 1/c^2.
double inv_sqrt_minus_2(double x) { return 1.0 / std::sqrt(x) - 2.0; }
constexpr double SHIFT_1_9 = 1.9;
double inv_sqrt_minus_1_9(double x) { return 1.0 / std::sqrt(x) - SHIFT_1_9; }
// A square wave with a thousand jumps.
double square_wave(double x) { return std::fmod(std::floor(1000.0 * x), 2.0); }
// A jump between the doubles 1 + 3u and 1 + 4u.
double step_between_doubles(double x) { return x > 1.0 + 3.0 * u ? 1.0 : 0.0; }
double power_0_5(double x) { return std::pow(x, 0.5); }
// Half the relative precision of QMACO: the floor of DQEXT's error estimate,
// |result| RELPREC / 2, then equals the relative target TOLREL |result|.
constexpr double HALF_RELPREC = 0.5E-15;
// A Gaussian tail: on [1, 1.5] the integral, about 1.85E-46, lies mostly near 1.
double gauss100(double x) { return std::exp(-100.0 * x * x); }
// A pole at the double nearest 1/3. On [-1, 2] nodes meet it (21 values
// are +infinity), yet the results are finite: code 7 is about the results.
double pole_third(double x) { return inverse_distance(x, 1.0 / 3.0); }
// x^-ALPHA_100 + EPSILON_100 on [0, 1]: chosen so that the ratio of the
// extrapolated value to the plain sum at the divergence test, rounded to
// double, is exactly 100.
constexpr double ALPHA_100 = 0.99910096514928581;
constexpr double EPSILON_100 = 1.9106047765119411e-11;
double ratio_100(double x) { return std::pow(x, -ALPHA_100) + EPSILON_100; }
// 1/sqrt(x) on [0, 1/2) and 1.0E-305 x on [1/2, 1]: on the right half the
// rule's error estimates underflow to 0 while DEVINT does not.
constexpr double TINY_SLOPE = 1.0E-305;
double sqrt_then_tiny(double x) { return x < 0.5 ? 1.0 / std::sqrt(x) : TINY_SLOPE * x; }
// sin(w x) with w chosen so that the first estimate's error lies just within
// 100 RELPREC ABSWHOLE (at 99.005 RELPREC ABSWHOLE).
constexpr double W_ROUNDING_LEVEL = 9.1014300000000006;
double sin_at_rounding_level(double x) { return std::sin(W_ROUNDING_LEVEL * x); }
// x^-1.5 with a spike at 1/2, the centre of [0, 1], seen by the first rule
// only: the integral of |f| it gives (about 7.5E7) dwarfs every later sum.
double power_minus_1_5_spiked(double x) { return std::pow(x, -1.5) + (x == 0.5 ? 1.0E9 : 0.0); }
// LOWER + UPPER = 1 + 2^-53 + 2^-78: in 64 bits it rounds to 1 + 2^-53, whose
// half rounds to 0.5 (ties to even); rounded to double first, the sum would
// be 1 + 2^-52 and the midpoint 0.5 + 2^-53.
constexpr double LOWER_MIDPOINT_TIE = 0x1p-53 + 0x1p-78;
// 1/sqrt(x) on [0, 1/4), then a constant near 1.0E-4: the halves' integrals
// lie many binades apart, and for one pair their sum rounded to 64 bits and
// then to double differs in the last bit from the sum rounded at once.
constexpr double STEP_LEVEL = 0.00010002187001234569;
double sqrt_then_constant(double x) { return x < 0.25 ? 1.0 / std::sqrt(x) : STEP_LEVEL; }
// The far end of the double range: 1/sqrt(x) on [0, 1.0E-300].
constexpr double TINY = 1.0E-300;
// A jump at 0.99, close to the end: the bisection runs past 252 subintervals.
constexpr double JUMP_0_99 = 0.99;
double step_0_99(double x) { return x < JUMP_0_99 ? 0.0 : 1.0; }
// Oscillating ever faster towards 0 (about 16 periods on [0, 1]).
double cos_inverse(double x) { return std::cos(1.0 / (x + 0.01)); }
// x^-alpha on [0, 1]: integrable for alpha < 1, with integral 1 / (1 - alpha).
constexpr double ALPHA_89 = 0.999;    // integral 1000
constexpr double ALPHA_179 = 0.9995;  // integral 2000
double power_minus_0_999(double x) { return std::pow(x, -ALPHA_89); }
double power_minus_0_9995(double x) { return std::pow(x, -ALPHA_179); }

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
  std::int32_t NFUNC = 0;                     // 0: not predicted, only checked against the count
  std::optional<ext> exact = std::nullopt;    // the value ANSWER must be within ANSERR of
  std::optional<Bits> pinned = std::nullopt;  // ANSWER and ANSERR bit for bit
  double ANSERR_ABOVE = -1.0;                 // ANSERR must lie strictly between these two
  double ANSERR_BELOW = std::numeric_limits<double>::infinity();
};

// The codes are returned codes. The comments say by which route the code
// comes (as the integrand was designed to provoke it).
const Case CASES[] = {
    // 0: the first estimate meets the target (21 evaluations).
    {.what = "smooth, first estimate",
     .f = counted<exponential>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-10,
     .TOLREL = 0.0,
     .ICODE = 0,
     .NFUNC = 21,
     .exact = exp(ext(1.0)) - 1.0},
    // 0: the error sum meets the target after one bisection.
    {.what = "sin(20x), error sum",
     .f = counted<sin20>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-10,
     .TOLREL = 0.0,
     .ICODE = 0,
     .NFUNC = 63,
     .exact = sin_integral(20.0)},
    // 0: the same, with the midpoint formed in extended precision.
    {.what = "sin(20x) on [2^-53 + 2^-78, 1], error sum, midpoint in extended precision",
     .f = counted<sin20>,
     .LOWER = LOWER_MIDPOINT_TIE,
     .UPPER = 1.0,
     .TOLABS = 1.0E-10,
     .TOLREL = 0.0,
     .ICODE = 0,
     .NFUNC = 63,
     .exact = sin_integral(20.0),  // less 2.5E-31
     .pinned = Bits{0x1.e4e63054912f4p-6, 0x1.abf4f617cp-41}},
    // 0: PAIRINT is the extended sum of the halves, rounded to double once.
    {.what = "1/sqrt(x) then a constant, extrapolated, pair's integral from the extended sum",
     .f = counted<sqrt_then_constant>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-10,
     .TOLREL = 0.0,
     .ICODE = 0,
     .NFUNC = 8 * 42 - 21,
     .exact = ext(1.0) + ext(STEP_LEVEL) * 0.75,
     .pinned = Bits{0x1.0004ea90fed55p+0, 0x1p-50}},
    // 0: an accepted extrapolated value meets the target (end-point singularities).
    {.what = "1/sqrt(x), extrapolated",
     .f = counted<inv_sqrt>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-10,
     .TOLREL = 0.0,
     .ICODE = 0,
     .exact = ext(2.0)},
    {.what = "log(x), extrapolated",
     .f = counted<logarithm>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-10,
     .TOLREL = 0.0,
     .ICODE = 0,
     .exact = ext(-1.0)},
    // 0: a zero integral of a function that changes sign: both the
    // extrapolated value and the plain sum are below 0.01 of the integral of
    // |f|, so their ratio is not tested.
    {.what = "1/sqrt(x) - 2, extrapolated, ratio not tested",
     .f = counted<inv_sqrt_minus_2>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-10,
     .TOLREL = 0.0,
     .ICODE = 0,
     .exact = ext(0.0)},
    // 0: the relative target of the first estimate, 1.0E-3 of 2/3, is missed
    // and the target of the sum after two bisections, 1.0E-3 of TOTINT (not
    // of the latest pair's integral), is met.
    {.what = "sqrt(x), relative target",
     .f = counted<power_0_5>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 1.0E-3,
     .ICODE = 0,
     .NFUNC = 105,
     .exact = ext(2.0) / 3.0,
     .pinned = Bits{0x1.5555696be90e4p-1, 0x1.44632d33751e2p-11}},
    // 0: a relative target, met after nine bisections. The first three DQEXT
    // calls return the overflow limit as their error, equal to the initial
    // ANSERR, so none of them is accepted, and until an acceptance the phases
    // end on the binary32 target of the first TOTINT (XTEST).
    {.what = "exp(-100 x^2) on [1, 1.5], relative target",
     .f = counted<gauss100>,
     .LOWER = 1.0,
     .UPPER = 1.5,
     .TOLABS = 0.0,
     .TOLREL = 1.0E-3,
     .ICODE = 0,
     .NFUNC = 10 * 42 - 21,
     .exact = ext(std::sqrt(PI) / 20.0 * (std::erfc(10.0) - std::erfc(15.0))),  // within 1.0E-61
     .pinned = Bits{0x1.0e816a4796a3ap-152, 0x1.1p-199}},
    {.what = "x^-0.8 log(x), extrapolated",
     .f = counted<power_log>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-12,
     .TOLREL = 0.0,
     .ICODE = 0,
     .exact = ext(-1.0) / ((ext(LOG_EXPONENT) + 1.0) * (ext(LOG_EXPONENT) + 1.0))},
    {.what = "x^-0.999, extrapolated, ratio to the plain sum about 90",
     .f = counted<power_minus_0_999>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 1.0E-6,
     .ICODE = 0,
     .exact = ext(1.0) / (ext(1.0) - ALPHA_89)},
    // 0: the ratio of the extrapolated value to the plain sum is exactly 100,
    // which passes the divergence test (it fails only above 100).
    {.what = "x^-0.99910096514928581 + 1.9E-11, ratio exactly 100",
     .f = counted<ratio_100>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 1.0E-6,
     .ICODE = 0,
     .NFUNC = 6 * 42 - 21,
     .exact = ext(1.0) / (ext(1.0) - ALPHA_100) + EPSILON_100,
     .pinned = Bits{0x1.161373a1bfa97p+10, 0x1.8e6p-26}},
    // 1: the list fills: 1/x is not integrable and the epsilon algorithm
    // switches itself off on its linearly growing sums; the square wave has
    // more jumps than the list has places.
    {.what = "1/x, list full",
     .f = counted<reciprocal>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-10,
     .TOLREL = 0.0,
     .ICODE = 1,
     .NFUNC = FULL_LIST_NFUNC},
    {.what = "square wave, list full",
     .f = counted<square_wave>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-10,
     .TOLREL = 0.0,
     .ICODE = 1,
     .NFUNC = FULL_LIST_NFUNC,
     .exact = ext(0.5)},
    // 2: the first estimate is at the rounding level yet above a zero target.
    {.what = "smooth, zero tolerances, round-off at once",
     .f = counted<exponential>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 2,
     .NFUNC = 21,
     .exact = exp(ext(1.0)) - 1.0},
    {.what = "sin(9.10143x), zero tolerances, first estimate just at the rounding level",
     .f = counted<sin_at_rounding_level>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 2,
     .NFUNC = 21,
     .exact = sin_integral(W_ROUNDING_LEVEL)},
    // 2: ten bisections that reproduce their parent's integral without
    // reducing its error (the estimates sit at their floor).
    {.what = "sin(30x), zero tolerances, stalled bisections",
     .f = counted<sin30>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 2,
     .exact = sin_integral(30.0)},
    // 2: twenty bisections whose pair of estimates exceeds the parent's (the
    // integrals cancel, so they do not count as stalled); without this count
    // the list would fill.
    {.what = "cos over 128 periods, zero tolerances, growing estimates",
     .f = counted<cos128periods>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 2,
     .NFUNC = 276 * 42 - 21,
     .exact = sin(ext(W128)) / W128,
     .pinned = Bits{-0x1.9ap-54, 0x1.1dc3339255056p-45}},
    // 2: round-off at zero tolerances, the stalls counted in both stages
    // (NSTALL + NSTALLX; a stall is a pair within 1.0E-5 of its parent's
    // integral and not below 0.99 of its error) while large subintervals
    // are searched for in ORDER.
    {.what = "cos(1/(x + 0.01)), zero tolerances, round-off",
     .f = counted<cos_inverse>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 2,
     .NFUNC = 30 * 42 - 21,
     .pinned = Bits{-0x1.43a8f49036f5ep-4, 0x1.cb6f8cd1135f5p-46}},
    // 2: the target TOLREL |SEQRES| of an accepted extrapolated value, kept in
    // double, equals that value's error when the error is DQEXT's floor: the
    // target is met (ANSERR <= XTEST) and the loop ends there, with the code
    // of the stalls during extrapolation.
    {.what = "sqrt(x), TOLREL = RELPREC / 2",
     .f = counted<power_0_5>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = HALF_RELPREC,
     .ICODE = 2,
     .NFUNC = 10 * 42 - 21,
     .exact = ext(2.0) / 3.0,
     .pinned = Bits{0x1.5555555555555p-1, 0x1.d6f45d6be5e2ap-46}},
    // 2: a pole that is not integrable: round-off from stalled bisections (a
    // pair within 1.0E-5 of its parent's integral) and growing errors (a
    // pair's error above its parent's), which these rows pin.
    {.what = "1/|x - 1/3| on [-1, 2], stalled",
     .f = counted<pole_third>,
     .LOWER = -1.0,
     .UPPER = 2.0,
     .TOLABS = 1.0E-6,
     .TOLREL = 0.0,
     .ICODE = 2,
     .NFUNC = 231 * 42 - 21,
     .pinned = Bits{0x1.3d495be98330cp+6, 0x1.7ede21bed97e9p+6}},
    {.what = "1/|x - 1/3| on [0.2, 0.9], stalled",
     .f = counted<pole_third>,
     .LOWER = 0.2,
     .UPPER = 0.9,
     .TOLABS = 1.0E-6,
     .TOLREL = 0.0,
     .ICODE = 2,
     .NFUNC = 137 * 42 - 21,
     .pinned = Bits{0x1.4137b6426fb89p+5, 0x1.35c09f1410970p+2}},
    // 2: round-off at zero tolerances on a smooth integrand, after 12
    // bisections, with the extrapolation switched off when DQEXT leaves a
    // single element.
    {.what = "1/(1 + 20 x^2), zero tolerances, stalled",
     .f = counted<lorentz20>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 2,
     .NFUNC = 13 * 42 - 21,
     .exact = ext(std::atan(std::sqrt(20.0)) / std::sqrt(20.0)),  // in double: within 1.0E-16
     .pinned = Bits{0x1.354c93a1d6bdcp-2, 0x1.100ff8c890678p-46}},
    // 2: ten stalled bisections, five of them during extrapolation phases,
    // with an accepted extrapolated value; the no-gain test does not fire at
    // the sixth DQEXT call without a gain, as the accepted error is then no
    // longer below 1.0E-3 of the error sum.
    {.what = "x^1.5, zero tolerances, stalled in both stages",
     .f = counted<power_1_5>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 2,
     .exact = ext(0.4)},
    // 2: the extrapolated values stay poor, and the final selection returns
    // the plain sum with its far smaller error, the error sum of the
    // subintervals near its floor.
    {.what = "sin(300x), zero tolerances, plain sum preferred",
     .f = counted<sin300>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 2,
     .NFUNC = 69 * 42 - 21,
     .exact = sin_integral(300.0),
     .pinned = Bits{0x1.be8f925ab7636p-9, 0x1.1e580452861fp-45},
     .ANSERR_BELOW = 1.0E-12},
    // 2 (round-off while extrapolating): five stalled bisections during
    // extrapolation phases, then an extrapolated value meets TOLABS = 1.0E-14
    // and ends the loop. The code adds the error sum of the large subintervals
    // to its estimate, which so exceeds TOLABS but stays far below the plain
    // error sum (about 0.24).
    {.what = "1/sqrt(x), round-off while extrapolating",
     .f = counted<inv_sqrt>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-14,
     .TOLREL = 0.0,
     .ICODE = 2,
     .exact = ext(2.0),
     .ANSERR_ABOVE = 1.0E-14,
     .ANSERR_BELOW = 1.0E-12},
    // 3: a subinterval too small to bisect: [1 + 3u, 1 + 4u], whose midpoint
    // rounds to 1 + 4u, after three bisections of the jump.
    {.what = "jump a few doubles wide, zero tolerances",
     .f = counted<step_between_doubles>,
     .LOWER = 1.0 + u,
     .UPPER = 1.0 + 5.0 * u,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 3,
     .NFUNC = 4 * 42 - 21,
     .exact = ext(2.0 * u)},
    // 3: near 0 the test for a subinterval too small to bisect has the margin
    // 10000 UNDERLIM (about 2.2E-304): [0, w] with w about 4.4E-304 or less
    // is too small, before the extrapolation gives up.
    {.what = "1/sqrt(x) on [0, 1.0E-300], zero tolerances, too small",
     .f = counted<inv_sqrt>,
     .LOWER = 0.0,
     .UPPER = TINY,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 3,
     .NFUNC = 19 * 42 - 21,
     .exact = ext(2.0) * sqrt(ext(TINY)),
     .pinned = Bits{0x1.a2fe76a3f9474p-498, 0x1.461f7d985e476p-542}},
    // 4: no gain in more than five extrapolations once the accepted error is
    // below 1.0E-3 of the error sum.
    {.what = "1/sqrt(x), zero tolerances, no gain",
     .f = counted<inv_sqrt>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 4,
     .exact = ext(2.0)},
    {.what = "log(x), zero tolerances, no gain",
     .f = counted<logarithm>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 4,
     .exact = ext(-1.0)},
    {.what = "jump at 1/3, zero tolerances, no gain",
     .f = counted<step_third>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 4,
     .exact = ext(2.0) / 3.0},
    // 4: a stall is a pair not below 0.99 of its parent's error, equality
    // included: here each bisection of a large subinterval of [1/2, 1] during
    // an extrapolation phase has WORSTERR = PAIRERR = 0 and counts.
    {.what = "1/sqrt(x) then 1.0E-305 x, zero tolerances, stalls at zero error",
     .f = counted<sqrt_then_tiny>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 4,
     .NFUNC = 18 * 42 - 21,
     .exact = sqrt(ext(2.0)) + ext(TINY_SLOPE) * 0.375,
     .pinned = Bits{0x1.6a09e667f3bd1p+0, 0x1.37bb3d15d0042p-44}},
    // 4: no gain, found only after NSUB has passed 252, where the search for
    // large subintervals stops at place MAXSUB + 3 - NSUB of ORDER.
    {.what = "jump at 0.99, zero tolerances, no gain after 252 subintervals",
     .f = counted<step_0_99>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 0.0,
     .ICODE = 4,
     .NFUNC = 363 * 42 - 21,
     .exact = ext(1.0) - JUMP_0_99,
     .pinned = Bits{0x1.47ae147ae147fp-7, 0x1.3949196p-51}},
    // 4: a relative target. The first three extrapolations return the
    // overflow limit as their error, equal to the initial ANSERR and so not
    // accepted: the phases keep the binary32 target of the first TOTINT.
    {.what = "1/sqrt(x) - 2, relative target, no gain",
     .f = counted<inv_sqrt_minus_2>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 1.0E-12,
     .ICODE = 4,
     .NFUNC = 32 * 42 - 21,
     .exact = ext(0.0),
     .pinned = Bits{-0x1.0a078311a08ap-18, 0x1.e7c68f3cc950ep-14}},
    // 5: the divergence test fails. x^-1.5 is not integrable: the epsilon
    // algorithm finds -2 (the value of 1 / (1 - 1.5), the continuation in the
    // exponent), which is returned with the code, while the plain sum grows,
    // so the ratio is negative. x^-0.9995 is integrable and its extrapolated
    // value is right, but the plain sum is about 1/180 of it.
    {.what = "x^-1.5, divergent, extrapolated to the continued value",
     .f = counted<power_minus_1_5>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-10,
     .TOLREL = 0.0,
     .ICODE = 5,
     .exact = ext(-2.0)},
    // 5: the same with a spike that only the first rule sees: the integral of
    // |f| grows far beyond both results, but f does not change sign, so the
    // divergence test is not skipped.
    {.what = "x^-1.5 with a spike at 1/2, divergent",
     .f = counted<power_minus_1_5_spiked>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-10,
     .TOLREL = 0.0,
     .ICODE = 5,
     .exact = ext(-2.0)},
    {.what = "x^-0.9995, ratio to the plain sum about 180",
     .f = counted<power_minus_0_9995>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 0.0,
     .TOLREL = 1.0E-6,
     .ICODE = 5,
     .exact = ext(1.0) / (ext(1.0) - ALPHA_179)},
    // 5: the ratio is near 1, but the error sum of the plain result, about
    // 0.24 after the few bisections made, exceeds the plain result itself.
    {.what = "1/sqrt(x) - 1.9, error sum above the plain sum",
     .f = counted<inv_sqrt_minus_1_9>,
     .LOWER = 0.0,
     .UPPER = 1.0,
     .TOLABS = 1.0E-10,
     .TOLREL = 0.0,
     .ICODE = 5},
};

TEST(QAGSFinal, EachCodeIsProvokedByItsIntegrandAndNfuncCountsTheEvaluations) {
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
      expect_bits(r.ANSWER, c.pinned->ANSWER, "ANSWER");
      expect_bits(r.ANSERR, c.pinned->ANSERR, "ANSERR");
    }
  }
}

// ---------------------------------------------------------------------------
// The final selection: the final choice between the accepted extrapolated
// value and the plain sum over the subintervals, on its boundaries: an
// accepted value of exactly 0 whose error equals the error sum, and relative
// errors whose 64-bit quotients are equal while their cross products are
// not. The integrand, nested_spikes, is built in tests/qags_nested_spikes.hpp:
// after six bisections of [0, B] the loop ends with the fourth extrapolation
// of the plain sums I(0) ... I(5) accepted and the plain result I(6), E(6).

using qags_testing::nested::B;
using qags_testing::nested::find_node;
using qags_testing::nested::fourth_extrapolation;
using qags_testing::nested::leftmost;
using qags_testing::nested::Levels;
using qags_testing::nested::levels;
using qags_testing::nested::nested_spikes;
using qags_testing::nested::NFUNC_SIX_BISECTIONS;
using qags_testing::nested::Rule;

// Values found by searching over consecutive doubles, with
// tools/search-qags-final-selection (zero-value and relative: it prints both
// tables below).
//
// The extrapolated value is exactly 0 and its error equals the error sum:
// from level 1 on the values are the same, and the centre value makes I(1)
// the power of two 2^-305, so I(1), I(2), ... halve exactly and the last
// three DQEXT calls extrapolate them to exactly 0, whatever I(0), whose
// centre value differs. The fourth call's error is then the distance of 0
// from the first call's result (the other two are 0), and the level-0 centre
// value makes that equal to E(6) = E(1)/32, bit for bit. The node values are
// all 1.1425 * 2^698.
const Levels ZERO_VALUE_ERROR_EQUAL = {
    {0x1.b349859bcd10ap+702, 0x1.a58d4b7fec25ap+702, 0x1.a58d4b7fec25ap+702, 0x1.a58d4b7fec25ap+702,
     0x1.a58d4b7fec25ap+702, 0x1.a58d4b7fec25ap+702, 0x1.a58d4b7fec25ap+702},
    {0x1.247ae147ae148p+698, 0x1.247ae147ae148p+698, 0x1.247ae147ae148p+698, 0x1.247ae147ae148p+698,
     0x1.247ae147ae148p+698, 0x1.247ae147ae148p+698, 0x1.247ae147ae148p+698}};
// Levels 0 to 5 vary by a few percent, so the accepted value and its error
// are nonzero; the level-6 values make E(6) / I(6), rounded to 64 bits, the
// same number as ANSERR / ANSWER, while E(6) ANSWER and ANSERR I(6), each
// rounded to 64 bits, differ (the search finds the level-6 centre value for
// the other values given).
const Levels RELATIVE_ERRORS_EQUAL = {
    {0x1.b777777777778p+702, 0x1.aaaaaaaaaaaabp+702, 0x1.aeeeeeeeeeeefp+702, 0x1.a222222222222p+702,
     0x1.b111111111111p+702, 0x1.accccccccccccp+702, 0x1.653bdc24c297p+704},
    {0x1.3c6a7ef9db22dp+698, 0x1.3333333333333p+698, 0x1.3645a1cac0831p+698, 0x1.2d0e560418937p+698,
     0x1.37ced916872afp+698, 0x1.34bc6a7ef9db1p+698, -0x1.bc35884eac736p+705}};

// The accepted value is exactly 0 (the plain sum I(6) is not), and its error
// equals the error sum E(6): it is not larger, so the selection keeps the
// extrapolated value, and as TOTINT is not 0 the divergence test runs: the
// ratio 0 / TOTINT is below 0.01 and the call returns 0 with code 5. Keeping
// it without the test would return code 3; preferring the plain sum on
// equal errors, or comparing the relative errors (a division by |ANSWER| =
// 0), would return I(6) with code 3.
TEST(QAGSFinal, ZeroValueWithTheErrorOfThePlainSumIsKeptAndTestedForDivergence) {
  find_node();
  levels = &ZERO_VALUE_ERROR_EQUAL;
  ASSERT_EQ(leftmost(1).INTEGRAL, 0x1p-305);  // I(1), half of 2^-304
  const Rule plain = leftmost(6);
  const Rule extrapolated = fourth_extrapolation();
  ASSERT_EQ(extrapolated.INTEGRAL, 0.0);
  ASSERT_NE(plain.INTEGRAL, 0.0);
  ASSERT_EQ(bits(extrapolated.ERREST), bits(plain.ERREST));

  const Outcome r = integrate(counted<nested_spikes>, 0.0, B, 0.0, 0.0);
  EXPECT_EQ(r.ICODE, 5);
  EXPECT_EQ(r.NFUNC, NFUNC_SIX_BISECTIONS);
  EXPECT_EQ(r.NFUNC, r.evaluations);
  expect_bits(r.ANSWER, 0.0, "ANSWER");
  expect_bits(r.ANSERR, plain.ERREST, "ANSERR");
}

// The relative errors of the accepted value and of the plain sum, as the
// quotients ANSERR / |ANSWER| and TOTERR / |TOTINT| rounded to 64 bits, are
// equal: the accepted value is not worse, so it is kept, and the divergence
// test fails on TOTERR > |TOTINT| (code 5). Preferring the plain sum on a tie,
// or comparing the cross products ANSERR |TOTINT| and TOTERR |ANSWER| (which
// differ in their 64-bit roundings), would return I(6) with code 3.
TEST(QAGSFinal, EqualRelativeErrorsAsQuotientsKeepTheExtrapolatedValue) {
  find_node();
  levels = &RELATIVE_ERRORS_EQUAL;
  const Rule plain = leftmost(6);
  const Rule extrapolated = fourth_extrapolation();
  const ext extrapolated_relative = ext(extrapolated.ERREST) / abs(ext(extrapolated.INTEGRAL));
  const ext plain_relative = ext(plain.ERREST) / abs(ext(plain.INTEGRAL));
  ASSERT_TRUE(extrapolated_relative == plain_relative);
  ASSERT_FALSE(ext(extrapolated.ERREST) * abs(ext(plain.INTEGRAL)) ==
               ext(plain.ERREST) * abs(ext(extrapolated.INTEGRAL)));
  ASSERT_GT(plain.ERREST, plain.INTEGRAL);

  const Outcome r = integrate(counted<nested_spikes>, 0.0, B, 0.0, 0.0);
  EXPECT_EQ(r.ICODE, 5);
  EXPECT_EQ(r.NFUNC, NFUNC_SIX_BISECTIONS);
  EXPECT_EQ(r.NFUNC, r.evaluations);
  expect_bits(r.ANSWER, extrapolated.INTEGRAL, "ANSWER");
  expect_bits(r.ANSERR, extrapolated.ERREST, "ANSERR");
}

// ---------------------------------------------------------------------------
// The ratio test.
//
// QAGS: the divergence test of an extrapolated value at the exact edges of
// its two comparisons. The ratio R = ANSWER / TOTINT, rounded to double,
// fails only below 0.01 (or above 100), and the test is skipped for an
// integrand that changes sign when the larger of |ANSWER| and |TOTINT| is
// at most 0.01 ABSWHOLE, equality included. Each case makes one of these
// equalities hold exactly at the divergence test.

// x^-EXPONENT - SHIFT on [0, 1], plus AT_HALF at x = 1/2 and PEAK at x =
// PEAK_AT. The point 1/2 is the centre of the first rule and a node of no
// later one, so AT_HALF enters only the first approximation and the integral
// of |f| it gives, ABSWHOLE. PEAK_AT is the centre of one half made by the
// last bisection, so PEAK moves the plain sum TOTINT of that pass alone, in
// steps far below one unit in its last place, and nothing before it. Neither
// point value changes the integral, 1 / (1 - EXPONENT) - SHIFT. With zero
// tolerances, after a few bisections elsewhere every pass bisects [0, 2^-k]
// and extrapolates, until the loop ends by the no-gain test (code 4).
constexpr double EXPONENT = 0.999;
double SHIFT = 0.0, AT_HALF = 0.0, PEAK_AT = -1.0, PEAK = 0.0;
double shifted_power(double x) {
  double v = dbl(pow(ext(x), ext(-EXPONENT))) - SHIFT;
  if (x == 0.5) v = v + AT_HALF;
  if (x == PEAK_AT) v = v + PEAK;
  return v;
}

TEST(QAGSFinal, RatioOfExactly0_01AndResultOfExactly0_01AbswholeAreNotDivergent) {
  struct {
    const char* what;
    double SHIFT, AT_HALF, PEAK_AT, PEAK;
    std::int32_t NFUNC;
    double ANSWER, ANSERR;
  } const cases[] = {
      // f < 0 at every node of the first rule, so the sign test never skips.
      // The value accepted at NSUB = 19 (about -9.89) is kept to the end at
      // NSUB = 25, and the plain sum TOTINT of that last pass (about -989.2)
      // is such that ANSWER / TOTINT rounds to exactly the double 0.01; TOTERR
      // (about 9.2) is below |TOTINT|, so the ratio alone decides. R = 0.01 is
      // not below 0.01: the test passes and the code stays 4, not 5.
      {.what = "ratio exactly 0.01",
       .SHIFT = 0x1.f8f23574bc4b9p+9,
       .AT_HALF = 0.0,
       .PEAK_AT = 0x1.8p-19,
       .PEAK = 0x1.1328b6d86ec18p-4,
       .NFUNC = 25 * 42 - 21,
       .ANSWER = -0x1.3c8d5d3816dc9p+3,
       .ANSERR = 0x1.3a3acp-26},
      // AT_HALF makes the first rule see a large positive value among
      // negative ones (a sign change) and its integral of |f| exactly 2^16.
      // At NSUB = 27 an extrapolated value (about 322.6) is accepted and the
      // no-gain test ends the loop; TOTINT is then exactly -0.01 * 2^16, the
      // larger of the two in magnitude. Both are at most 0.01 ABSWHOLE, so the
      // divergence test is skipped and the code stays 4, although the ratio,
      // about -0.49, would fail it.
      {.what = "larger result exactly 0.01 ABSWHOLE, sign change",
       .SHIFT = 0x1.52b110bfa0946p+9,
       .AT_HALF = 0x1.a888705ced699p+19,
       .PEAK_AT = 0x1.8p-21,
       .PEAK = -0x1.9e815fe6f0648p-4,
       .NFUNC = 27 * 42 - 21,
       .ANSWER = 0x1.429dde80a1a9bp+8,
       .ANSERR = 0x1.9d1f8p-29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SHIFT = c.SHIFT;
    AT_HALF = c.AT_HALF;
    PEAK_AT = c.PEAK_AT;
    PEAK = c.PEAK;
    double INTEGRAL, ERREST, ABSINT, DEVINT;
    QK21(counted<shifted_power>, 0.0, 1.0, INTEGRAL, ERREST, ABSINT, DEVINT);
    // The first rule sees a sign change exactly when AT_HALF is set: |f| and
    // f then integrate to values far apart; otherwise to the same value up to
    // rounding.
    if (c.AT_HALF != 0.0) {
      EXPECT_EQ(ABSINT, 0x1p16);
      EXPECT_LT(std::fabs(INTEGRAL), 0.99 * ABSINT);
    } else {
      EXPECT_GT(std::fabs(INTEGRAL), (1.0 - 1.0E-15) * ABSINT);
    }

    set_known_history();
    const Outcome r = integrate(counted<shifted_power>, 0.0, 1.0, 0.0, 0.0);
    EXPECT_EQ(r.ICODE, 4);
    EXPECT_EQ(r.NFUNC, c.NFUNC);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    const ext exact = ext(1.0) / (ext(1.0) - EXPONENT) - c.SHIFT;
    // The extrapolated value is returned, within 1.0E-7 of the integral; the
    // plain sum TOTINT lies some 980 away from it in both cases.
    EXPECT_TRUE(abs(ext(r.ANSWER) - exact) <= 1.0E-7)
        << "ANSWER " << r.ANSWER << " exact " << dbl(exact);
    expect_bits(r.ANSWER, c.ANSWER, "ANSWER");
    expect_bits(r.ANSERR, c.ANSERR, "ANSERR");
  }
}

// ---------------------------------------------------------------------------
// A zero plain sum, and an error sum equal to the plain sum.
//
// QAGS at the divergence test in two borderline situations: the plain sum
// TOTINT exactly 0 (an extrapolated value beside it is an infinite ratio, 0
// beside it is 0 / 0), and the error sum TOTERR exactly equal to |TOTINT|.
// The integrands are built from the rule's own abscissae so that every rule
// sum they give is known: each is a constant except at a few points, where it
// takes a chosen value within a window far narrower than the spacing of the
// nodes of any rule the call applies.

// The integrand of the running case: p.value within WINDOW of p.x for each p
// in POINTS, and BACKGROUND everywhere else.
struct PointValue {
  double x;
  double value;
};
constexpr double WINDOW = 1.0E-12;
std::vector<PointValue> POINTS;
double BACKGROUND = 0.0;

double pointwise(double x) {
  for (const PointValue& p : POINTS) {
    if (std::fabs(x - p.x) < WINDOW) return p.value;
  }
  return BACKGROUND;
}

// The value whose centre term in the rule, KWEIGHT(11) times it rounded to
// double, is exactly 1: a piece of half-length h with only 2^e times this
// value at its centre (and 0 at its other nodes) has the integral 2^e h
// exactly.
constexpr double UNIT_AT_CENTRE = 0x1.ac3fe6586a103p+2;
// Twenty values +-2^1022 at the nodes off the centre sum in pairs to 0
// exactly, but their sum of |f| on [-1, 1], about 1.85 times 2^1022,
// overflows once multiplied by the half-length 3.
constexpr double HUGE_VALUE = 0x1p1022;

// On [0, 12]: on the rule of the left half [0, 6] (centre 3, half-length 3),
// +HUGE_VALUE at its ten nodes left of 3 and -HUGE_VALUE at the ten right of
// it. Each pair sums to 0, so that half's integral is its centre term and
// its two rule sums agree, but its integral of |f| overflows, and the error
// estimate, raised to its floor 50 RELPREC times that, is +infinity. The
// next pass bisects it (its halves see none of these nodes), and TOTERR,
// (TOTERR + PAIRERR) - WORSTERR, becomes infinity - infinity, NaN: from then
// on the error sum never meets the target, and every extrapolation waits
// for all large subintervals to be bisected, so that at the k-th DQEXT call
// the pieces are exactly the 2^(k+1) of length 12 / 2^(k+1).
// Besides, HEIGHT[k] UNIT_AT_CENTRE at the centre of each of the 2^k pieces
// of length 12 / 2^k, k = 0 ... 4: only the rule on that piece sees the
// value (it is an end point of every smaller piece), and gives it the
// integral HEIGHT[k] 6 / 2^k exactly. So the first estimate and the plain
// sums at the first bisection and at the four DQEXT calls are 6 HEIGHT[0],
// ..., 6 HEIGHT[4] and 0, each exact. The first rule sees HEIGHT[0] alone:
// f does not change sign there, and the divergence test is never skipped.
void set_vanishing_sum(const double (&HEIGHT)[5]) {
  BACKGROUND = 0.0;
  POINTS.clear();
  for (std::int32_t j = 1; j <= 10; ++j) {
    POINTS.push_back({rule_abscissa(3.0, 3.0, j, -1.0), HUGE_VALUE});
    POINTS.push_back({rule_abscissa(3.0, 3.0, j, +1.0), -HUGE_VALUE});
  }
  for (std::int32_t k = 0; k <= 4; ++k) {
    const double length = 12.0 / static_cast<double>(1 << k);
    for (std::int32_t m = 0; m < (1 << k); ++m) {
      POINTS.push_back({length * m + length * 0.5, HEIGHT[k] * UNIT_AT_CENTRE});
    }
  }
}

TEST(QAGSFinal, AnExtrapolatedValueBesideAZeroPlainSumFailsTheDivergenceTestUnlessZero) {
  ASSERT_EQ(dbl(ext(KWEIGHT(11)) * UNIT_AT_CENTRE), 1.0);
  struct {
    const char* what;
    double HEIGHT[5];
    std::int32_t ICODE;
  } const cases[] = {
      // The fourth DQEXT call, on 6, 12, 6, 24, 6, 0, is the first with a
      // finite error, and is accepted within TOLABS = 100: its value -3
      // beside the plain sum 0 is an infinite ratio, which fails the test.
      {.what = "sums 6, 12, 6, 24, 6, 0: extrapolated to -3, divergent",
       .HEIGHT = {1.0, 2.0, 1.0, 4.0, 1.0},
       .ICODE = 5},
      // On 6, 12, 24, 12, 6, 0 the three newest sums lie on a line: the
      // fourth call is irregular at its first step and returns the newest
      // element, 0, with a finite error, accepted: 0 beside 0 is 0 / 0,
      // which passes the ratio tests, and the NaN error sum is not above 0.
      {.what = "sums 6, 12, 24, 12, 6, 0: extrapolated to 0, target met",
       .HEIGHT = {1.0, 2.0, 4.0, 2.0, 1.0},
       .ICODE = 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_known_history();
    set_vanishing_sum(c.HEIGHT);

    // What DQEXT makes of the same sums when called as the loop calls it.
    EpsilonTable table;
    LastThree last;
    std::int32_t n = 2, calls = 0;
    double result = 0, error = 0;
    table(1) = 6.0 * c.HEIGHT[0];
    table(2) = 6.0 * c.HEIGHT[1];
    for (const double sum : {6.0 * c.HEIGHT[2], 6.0 * c.HEIGHT[3], 6.0 * c.HEIGHT[4], 0.0}) {
      n = n + 1;
      table(n) = sum;
      DQEXT(n, table, result, error, last, calls);
    }

    const Outcome r = integrate(counted<pointwise>, 0.0, 12.0, 100.0, 0.0);
    EXPECT_EQ(r.ICODE, c.ICODE);
    EXPECT_EQ(r.NFUNC, 32 * 42 - 21);  // the 32 pieces of length 0.375
    EXPECT_EQ(r.NFUNC, r.evaluations);
    expect_bits(r.ANSWER, result, "ANSWER");
    expect_bits(r.ANSERR, error, "ANSERR");
  }
}

// The constant 1 on [0, 12], except:
// - on the first rule (centre 6, half-length 6), 1.5 at its innermost Gauss
//   nodes and 1 - 0.5 KWEIGHT(10) / KWEIGHT(9) at the Kronrod nodes next to
//   them: the Kronrod sum is unchanged (to well within its rounding) but
//   the Gauss sum is not, so the first estimate has an error far above the
//   rounding level and the loop starts;
// - on the rule of the quarter [0, 3] (centre 1.5, half-length 1.5), 1 + P
//   and 1 - P at its innermost Gauss nodes: the pair still sums to 2, but
//   the quarter's integral of |f|, and with it its error estimate (50
//   RELPREC times that), grows with P.
// The plain sums are 12 at every stage, so the first DQEXT call, after the
// four quarters are made, converges on 12, 12, 12 and meets TOLABS; the
// error sum, about 12 by the choice of P, is then compared with |TOTINT| = 12.
void set_error_sum_near_twelve(double P) {
  BACKGROUND = 1.0;
  POINTS.clear();
  const double KRONROD_NEXT = 1.0 - 0.5 * KWEIGHT(10) / KWEIGHT(9);
  for (const double side : {-1.0, +1.0}) {
    POINTS.push_back({rule_abscissa(6.0, 6.0, 10, side), 1.5});
    POINTS.push_back({rule_abscissa(6.0, 6.0, 9, side), KRONROD_NEXT});
  }
  POINTS.push_back({rule_abscissa(1.5, 1.5, 10, -1.0), 1.0 + P});
  POINTS.push_back({rule_abscissa(1.5, 1.5, 10, +1.0), 1.0 - P});
}

TEST(QAGSFinal, AnErrorSumEqualToThePlainSumIsNotDivergent) {
  struct {
    const char* what;
    double P;  // doubles near it are 2^-4 apart, so 1 + P and 1 - P are exact
    std::int32_t ICODE;
  } const cases[] = {
      // TOTERR = 12 exactly: not above |TOTINT|, the test passes.
      {.what = "error sum equal to the plain sum", .P = 0x1.ec7ca6867e5f3p+48, .ICODE = 0},
      // Two doubles further on, TOTERR is the next double above 12: the test
      // fails.
      {.what = "error sum one ulp above the plain sum", .P = 0x1.ec7ca6867e5f5p+48, .ICODE = 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_known_history();
    set_error_sum_near_twelve(c.P);
    const Outcome r = integrate(counted<pointwise>, 0.0, 12.0, 1.0E-13, 0.0);
    EXPECT_EQ(r.ICODE, c.ICODE);
    EXPECT_EQ(r.NFUNC, 4 * 42 - 21);
    EXPECT_EQ(r.NFUNC, r.evaluations);
    // The converged value is the newest sum, with DQEXT's floor as its error.
    expect_bits(r.ANSWER, 12.0, "ANSWER");
    expect_bits(r.ANSERR, dbl(ext(12.0) * relprec() * 0.5), "ANSERR");
  }
}

}  // namespace
}  // namespace oscillg
