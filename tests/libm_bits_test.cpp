// The report depends on the last bit of the extended-precision elementary
// functions: sqrtl and sinl in the integrand, expl in the integrand, powl in
// the error estimate of the 21-point rule. This test records the bits that
// this machine's maths library (GNU libc 2.36, Debian 12, x86-64) returns at
// a few fixed arguments, so that a change of the library that would move the
// report is caught here by name instead of as an unexplained report diff.
//
// The recorded values were checked against mpmath at 300 bits: every one is
// the correctly rounded 64-bit result except expl(-1), which the library
// returns 0.54 units in the last place above the exact value (one unit above
// the nearest, 0xbc5ab1b16779be35). That is the library's value, kept as it
// is: the point is to notice a change, not to judge the library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/extended.hpp"

namespace oscillg {
namespace {

// The 80-bit format's sign-and-exponent word and its 64-bit significand.
struct Bits {
  std::uint16_t exponent;
  std::uint64_t significand;
  bool operator==(const Bits&) const = default;
};

Bits bits_of(const ext value) {
  Bits b{};
  std::memcpy(&b.significand, &value, sizeof b.significand);
  std::memcpy(&b.exponent, reinterpret_cast<const char*>(&value) + 8, sizeof b.exponent);
  return b;
}

// Arguments come through volatile so that the compiler cannot fold a call.
volatile double ARG_2 = 2.0;
volatile double ARG_1 = 1.0;
volatile double CUT2 = 0.0761781558591553;   // the 2nd cut point of the half line
volatile double CUT1 = 0.0144579649073672;   // the 1st
volatile double CUT12 = 3.141592653589794;   // the 12th, the double nearest pi
volatile double CUT50 = 37.05019462168117;   // the 50th, the upper end of the run
volatile double MILLI = 0.001;
volatile double TINY = 1.0E-10;
volatile double POWER = 1.5;

struct Case {
  const char* what;
  ext (*compute)();
  Bits expected;
};

const Case CASES[] = {
    {"sqrtl(2)", [] { return sqrtl(ext(ARG_2)); }, {0x3fff, 0xb504f333f9de6484}},
    {"sqrtl(cut point 2)", [] { return sqrtl(ext(CUT2)); }, {0x3ffd, 0x8d5062478128367a}},
    {"sqrtl(cut point 50)", [] { return sqrtl(ext(CUT50)); }, {0x4001, 0xc2c7c776fa9c890d}},
    {"expl(-1)", [] { return expl(-ext(ARG_1)); }, {0x3ffd, 0xbc5ab1b16779be36}},
    {"expl(-cut point 1)", [] { return expl(-ext(CUT1)); }, {0x3ffe, 0xfc534cac65bf0d92}},
    {"expl(-cut point 50)", [] { return expl(-ext(CUT50)); }, {0x3fc9, 0xbb2050528c04d618}},
    {"sinl(1)", [] { return sinl(ext(ARG_1)); }, {0x3ffe, 0xd76aa47848677021}},
    {"sinl(cut point 12)", [] { return sinl(ext(CUT12)); }, {0xbfcc, 0xdcb3b399d747f23e}},
    {"sinl(cut point 50)", [] { return sinl(ext(CUT50)); }, {0xbffe, 0x9ab4fb6efbeaaa73}},
    {"powl(0.001, 1.5)", [] { return powl(ext(MILLI), ext(POWER)); }, {0x3ff0, 0x84a2b2a4df0de6d4}},
    {"powl(1/3, 1.5)", [] { return powl(ext(ARG_1) / 3.0, ext(POWER)); },
     {0x3ffc, 0xc511a2e602212de2}},
    {"powl((1e-10 * 200) / 3, 1.5)", [] { return powl((ext(TINY) * 200.0) / 3.0, ext(POWER)); },
     {0x3fd6, 0x99372fa4c46550dc}},
};

TEST(MathLibraryBits, ExtendedElementaryFunctionsGiveTheRecordedBits) {
  for (const Case& c : CASES) {
    const Bits got = bits_of(c.compute());
    EXPECT_EQ(got, c.expected) << c.what << " gives exponent word 0x" << std::hex << got.exponent
                               << ", significand 0x" << got.significand << "; recorded 0x"
                               << c.expected.exponent << ", 0x" << c.expected.significand
                               << ": the maths library has changed, and the report may move";
  }
}

}  // namespace
}  // namespace oscillg
