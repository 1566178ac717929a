// The elementary functions of ext (runtime/extended.hpp) are correctly
// rounded to the 64-bit significand, in both arithmetics, whatever the C
// library. The expected bits were computed with mpmath 1.3.0 at 300 bits or
// more and rounded to nearest at 64 bits (gradual underflow to 2^-16445 for
// the subnormal cases). The sample holds the program's own kinds of argument
// (square roots and exponentials at cut points, sines near multiples of pi,
// the 3/2 power of the rule's error ratio) and arguments at which GNU libc
// 2.36's expl, sinl and powl are one unit off: expl(-1), which it returns 0.54
// units above the exact value (...be36 instead of ...be35), and two each of
// exp(-x), sin(x) and x^1.5 where it is one unit off, found by comparing it
// with mpmath on random arguments of the program's range (9,000 calls, 672 of
// them one unit off). Then sin(1e22), a large argument, and the ends of the
// exponent range: underflow to a subnormal and to zero, the largest finite
// result, overflow.
//
// The functions leave GNU MPFR's global state (exponent range, default
// precision and rounding mode, exception flags) as they found it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "runtime/extended.hpp"

#define MPFR_USE_INTMAX_T 1
#include <mpfr.h>

namespace oscillg {
namespace {

// Arguments come through volatile so that the compiler cannot fold a call.
volatile double ARG_2 = 2.0;
volatile double ARG_1 = 1.0;
volatile double CUT2 = 0.0761781558591553;   // the 2nd cut point of the half line
volatile double CUT1 = 0.0144579649073672;   // the 1st
volatile double CUT12 = 3.141592653589794;   // the 12th, 2 units above the double nearest pi
volatile double CUT50 = 37.05019462168117;   // the 50th, the upper end of the run
volatile double MILLI = 0.001;
volatile double TINY = 1.0E-10;
volatile double POWER = 1.5;

struct Case {
  const char* what;
  ext (*compute)();
  ExtBits expected;  // {sign and exponent, significand}
};

const Case CASES[] = {
    {"sqrt(2)", [] { return sqrt(ext(ARG_2)); }, {0x3fff, 0xb504f333f9de6484}},
    {"sqrt(cut point 2)", [] { return sqrt(ext(CUT2)); }, {0x3ffd, 0x8d5062478128367a}},
    {"sqrt(cut point 50)", [] { return sqrt(ext(CUT50)); }, {0x4001, 0xc2c7c776fa9c890d}},
    {"exp(-1)", [] { return exp(-ext(ARG_1)); }, {0x3ffd, 0xbc5ab1b16779be35}},
    {"exp(-cut point 1)", [] { return exp(-ext(CUT1)); }, {0x3ffe, 0xfc534cac65bf0d92}},
    {"exp(-cut point 50)", [] { return exp(-ext(CUT50)); }, {0x3fc9, 0xbb2050528c04d618}},
    {"exp(-21.112836859412678)", [] { return exp(-ext(ARG_1 * 21.112836859412678)); },
     {0x3fe0, 0xba30159d50b6d4ef}},
    {"exp(-16.973514622760366)", [] { return exp(-ext(ARG_1 * 16.973514622760366)); },
     {0x3fe6, 0xb694cb50230a9207}},
    {"sin(1)", [] { return sin(ext(ARG_1)); }, {0x3ffe, 0xd76aa47848677021}},
    {"sin(cut point 12)", [] { return sin(ext(CUT12)); }, {0xbfcc, 0xdcb3b399d747f23e}},
    {"sin(cut point 50)", [] { return sin(ext(CUT50)); }, {0xbffe, 0x9ab4fb6efbeaaa73}},
    {"sin(18.77279637279458)", [] { return sin(ext(ARG_1 * 18.77279637279458)); },
     {0xbffb, 0x9d0c9a1e6bdf97c1}},
    {"sin(28.34020454756857)", [] { return sin(ext(ARG_1 * 28.34020454756857)); },
     {0xbffb, 0x86ce3afa2c577608}},
    {"sin(1e22)", [] { return sin(ext(ARG_1 * 1.0E22)); }, {0xbffe, 0xda29d5bb5f9cb87d}},
    {"pow(0.001, 1.5)", [] { return pow(ext(MILLI), ext(POWER)); }, {0x3ff0, 0x84a2b2a4df0de6d4}},
    {"pow(1/3, 1.5)", [] { return pow(ext(ARG_1) / 3.0, ext(POWER)); },
     {0x3ffc, 0xc511a2e602212de2}},
    {"pow((1e-10 * 200) / 3, 1.5)", [] { return pow((ext(TINY) * 200.0) / 3.0, ext(POWER)); },
     {0x3fd6, 0x99372fa4c46550dc}},
    {"pow(0.30797886382949535, 1.5)", [] { return pow(ext(ARG_1 * 0.30797886382949535), ext(POWER)); },
     {0x3ffc, 0xaf0476e712ab0db5}},
    {"pow(0.9130020530228753, 1.5)", [] { return pow(ext(ARG_1 * 0.9130020530228753), ext(POWER)); },
     {0x3ffe, 0xdf548cc29db65883}},
    // The ends of the range.
    {"exp(-11390.25), subnormal", [] { return exp(-ext(ARG_1 * 11390.25)); }, {0x0000, 0x144b}},
    {"exp(-11400), below half the least subnormal", [] { return exp(-ext(ARG_1 * 11400.0)); },
     {0x0000, 0}},
    {"pow(2, -16400.5), subnormal", [] { return pow(ext(ARG_2), -ext(ARG_1 * 16400.5)); },
     {0x0000, 0x16a09e667f3c}},
    {"exp(11356.5), the top binade", [] { return exp(ext(ARG_1 * 11356.5)); },
     {0x7ffe, 0xfa13dba329dd768d}},
    {"exp(11357), overflow", [] { return exp(ext(ARG_1 * 11357.0)); }, {0x7fff, 1ull << 63}},
};

TEST(ElementaryFunctions, CorrectlyRounded) {
  for (const Case& c : CASES) {
    const ExtBits got = bits_of(c.compute());
    EXPECT_EQ(got, c.expected) << c.what << " gives 0x" << std::hex << got.sign_exponent << ":"
                               << got.significand << ", correctly rounded 0x"
                               << c.expected.sign_exponent << ":" << c.expected.significand;
  }
}

TEST(ElementaryFunctions, SpecialValues) {
  const ext inf = ext(std::numeric_limits<double>::infinity());
  const ext nan = ext(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(exp(-inf) == ext(0.0) && !(bits_of(exp(-inf)).sign_exponent & 0x8000));
  EXPECT_TRUE(exp(inf) == inf);
  EXPECT_TRUE(exp(ext(ARG_1 - 1.0)) == ext(1.0));
  EXPECT_EQ(bits_of(sin(-ext(ARG_1 - 1.0))), bits_of(-ext(0.0)));  // sin(-0) = -0
  EXPECT_FALSE(sin(inf) == sin(inf));                                // NaN
  EXPECT_FALSE(exp(nan) == exp(nan));
  EXPECT_TRUE(pow(ext(ARG_2), ext(0.0)) == ext(1.0));
  EXPECT_TRUE(pow(ext(ARG_2 * 2.0), ext(0.5)) == ext(2.0));
  EXPECT_TRUE(sqrt(ext(ARG_2 * 8.0)) == ext(4.0));
  EXPECT_FALSE(sqrt(-ext(ARG_2)) == sqrt(-ext(ARG_2)));  // NaN
}

// A program that uses MPFR beside the core finds MPFR's settings unchanged.
TEST(ElementaryFunctions, LeaveMpfrGlobalStateAlone) {
  const mpfr_exp_t emin = mpfr_get_emin();
  const mpfr_exp_t emax = mpfr_get_emax();
  const mpfr_prec_t prec = mpfr_get_default_prec();
  const mpfr_rnd_t rnd = mpfr_get_default_rounding_mode();

  // Unusual settings, and flags raised, before the calls.
  mpfr_set_emin(-100);
  mpfr_set_emax(100);
  mpfr_set_default_prec(17);
  mpfr_set_default_rounding_mode(MPFR_RNDU);
  mpfr_clear_flags();
  mpfr_set_divby0();
  const mpfr_flags_t flags = mpfr_flags_save();

  // Results that raise inexact, underflow and overflow inside.
  const ext values[] = {exp(-ext(ARG_1)), exp(-ext(ARG_1 * 11400.0)), exp(ext(ARG_1 * 11357.0)),
                        sin(ext(CUT50)), pow(ext(MILLI), ext(POWER))};
  EXPECT_EQ(bits_of(values[0]), (ExtBits{0x3ffd, 0xbc5ab1b16779be35}));  // 64 bits, to nearest

  EXPECT_EQ(mpfr_get_emin(), -100);
  EXPECT_EQ(mpfr_get_emax(), 100);
  EXPECT_EQ(mpfr_get_default_prec(), 17);
  EXPECT_EQ(mpfr_get_default_rounding_mode(), MPFR_RNDU);
  EXPECT_EQ(mpfr_flags_save(), flags);

  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  mpfr_set_default_prec(prec);
  mpfr_set_default_rounding_mode(rnd);
  mpfr_clear_flags();
  // And with MPFR's own defaults in force the results are the same.
  EXPECT_EQ(bits_of(exp(-ext(ARG_1 * 11400.0))), bits_of(values[1]));
  EXPECT_EQ(bits_of(exp(ext(ARG_1 * 11357.0))), bits_of(values[2]));
  EXPECT_EQ(mpfr_get_emin(), emin);
  EXPECT_EQ(mpfr_get_emax(), emax);
}

}  // namespace
}  // namespace oscillg
