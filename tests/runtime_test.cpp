// The run-time support: checked additions and subscripts throw
// RuntimeCheckFailed, naming the file and line of the failing statement.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/checked.hpp"
#include "tests/check_failure.hpp"
#include "runtime/extended.hpp"
#include "runtime/fixed_array.hpp"

namespace oscillg {
namespace {

TEST(CheckedAdd, AddsWithinRange) {
  EXPECT_EQ(checked_add(INT32_MAX - 1, 1), INT32_MAX);
  EXPECT_EQ(checked_add(INT32_MIN + 1, -1), INT32_MIN);
  EXPECT_EQ(checked_add(-5, 3), -2);
}

using testing_support::Matches;
using testing_support::check_failure_of;

TEST(CheckedAdd, OverflowThrowsNamingFileAndLine) {
  volatile std::int32_t big = INT32_MAX;
  auto overflow = [&] { checked_add(big, 1); }; const int line = __LINE__;
  const std::string here = "tests/runtime_test.cpp:";
  EXPECT_TRUE(Matches(check_failure_of(overflow), here + std::to_string(line) + ": .*overflow.*"));
  auto underflow = [&] { checked_add(INT32_MIN, -1 - static_cast<std::int32_t>(big - big)); };
  EXPECT_TRUE(Matches(check_failure_of(underflow), here + "[0-9]+: .*overflow.*"));
}

TEST(FixedArray, IsOneBasedAndZeroWhenStatic) {
  static FixedArray<double, 4> a;
  for (std::int32_t i = 1; i <= 4; ++i) EXPECT_EQ(a(i), 0.0);
  a(1) = 1.5;
  a(4) = -2.0;
  EXPECT_EQ(a.cell[0], 1.5);
  EXPECT_EQ(a.cell[3], -2.0);
  ArrayRef<double> view(a, 2);
  EXPECT_EQ(view(1), 1.5);
  view(2) = 7.0;
  EXPECT_EQ(a(2), 7.0);
}

TEST(FixedArray, SubscriptOutsideBoundsThrowsNamingFileAndLine) {
  static FixedArray<std::int32_t, 3> a;
  volatile std::int32_t i = 4;
  auto outside = [&] { a(i) = 1; }; const int line = __LINE__;
  const std::string bounds = "tests/runtime_test.cpp:[0-9]+: .*bounds";
  EXPECT_TRUE(Matches(check_failure_of(outside),
                      "tests/runtime_test.cpp:" + std::to_string(line) + ": .*bounds"));
  EXPECT_TRUE(Matches(check_failure_of([&] { a(i - 4) = 1; }), bounds));
  // A view checks against its own declared extent, not the array's capacity,
  // and a view of a view against the outer view's.
  ArrayRef<std::int32_t> view(a, 2);
  EXPECT_TRUE(Matches(check_failure_of([&] { view(i - 1) = 1; }), bounds));
  EXPECT_TRUE(Matches(check_failure_of([&] { ArrayRef<std::int32_t>(a, i); }), bounds));
  EXPECT_TRUE(Matches(check_failure_of([&] { ArrayRef<std::int32_t>(view, i - 1); }), bounds));
  EXPECT_EQ(ArrayRef<std::int32_t>(view, i - 2).extent(), 2);
  // Storage sized at run time: the extent given is the bound.
  std::int32_t cells[5] = {};
  ArrayRef<std::int32_t> run_time(cells, 5);
  run_time(5) = 9;
  EXPECT_EQ(cells[4], 9);
  EXPECT_TRUE(Matches(check_failure_of([&] { run_time(i + 2) = 1; }), bounds));
  // A negative extent is a bounds failure for every kind of view; 0 is an empty view.
  EXPECT_TRUE(Matches(check_failure_of([&] { ArrayRef<std::int32_t>(cells, i - 5); }), bounds));
  EXPECT_TRUE(Matches(check_failure_of([&] { ArrayRef<std::int32_t>(a, i - 5); }), bounds));
  EXPECT_TRUE(Matches(check_failure_of([&] { ArrayRef<std::int32_t>(view, i - 5); }), bounds));
  EXPECT_EQ(ArrayRef<std::int32_t>(cells, i - 4).extent(), 0);
}

// The library never ends the process: a failed check is an exception the
// caller can catch, a std::logic_error whose parts the program prints.
TEST(Fatal, ThrowsALogicErrorNamingFileLineAndCheck) {
  try {
    FATAL("quadrature/some.cpp", 42, "what failed");
    ADD_FAILURE() << "FATAL returned";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "quadrature/some.cpp:42: what failed");
    const auto* failure = dynamic_cast<const RuntimeCheckFailed*>(&error);
    ASSERT_NE(failure, nullptr);
    EXPECT_STREQ(failure->file(), "quadrature/some.cpp");
    EXPECT_EQ(failure->line(), 42);
    EXPECT_STREQ(failure->check(), "what failed");
    // A copy, as exceptions are copied, says the same.
    const RuntimeCheckFailed copy = *failure;
    EXPECT_STREQ(copy.check(), "what failed");
  }
}

TEST(Extended, IntermediatesKeepSixtyFourBits) {
  // 1 + 2^-60 is exact only with a 64-bit significand; rounding to double loses it.
  volatile double one = 1.0;
  const ext e = ext(one) + 0x1p-60;
  EXPECT_TRUE(e != ext(1.0));
  EXPECT_EQ(dbl(e), 1.0);
}

// The operations of ext with a double or an int32 on either side widen that
// operand and stay at 64 bits; flt rounds the extended value once, to binary32.
TEST(Extended, MixedOperandsAreWidenedOnEitherSide) {
  volatile double tiny_in = 0x1p-60;
  volatile std::int32_t three_in = 3;
  const double tiny = tiny_in;
  const std::int32_t three = three_in;
  const ext one = ext(1.0);
  EXPECT_TRUE(one + tiny != one);
  EXPECT_TRUE(tiny + one != one);
  EXPECT_TRUE((one + tiny) - one == tiny);
  EXPECT_TRUE(1.0 < one + tiny && one + tiny > 1.0 && !(one + tiny <= 1.0));
  EXPECT_EQ(dbl(ext(2.0) / three), dbl(ext(2.0) / ext(three)));
  EXPECT_EQ(dbl(three * (one + tiny)), dbl((one + tiny) * ext(three)));
  EXPECT_EQ(dbl(2.0 / (ext(three) + tiny)), dbl(ext(2.0) / (ext(three) + tiny)));
  EXPECT_EQ(static_cast<std::int32_t>(-(ext(three) + 0.75)), -3);
  // 1 + 2^-24 + 2^-60 is above the binary32 midpoint 1 + 2^-24, so it rounds
  // up; rounded to double first it would be the midpoint itself, and go down.
  const ext above_half = (one + 0x1p-24) + tiny;
  EXPECT_EQ(flt(above_half), 1.0f + 0x1p-23f);
  EXPECT_EQ(static_cast<float>(dbl(above_half)), 1.0f);
}

// A prepared Divisor divides as ext's own division does, to the bit, in the
// arithmetic of the build: the quotients of JBESS's recurrence ((2k) c / x
// for doubles c and x > 0) and of other extended values, by x from the
// smallest double to far beyond JBESS's arguments.
TEST(Extended, PreparedDivisorGivesTheQuotientOfTheDivision) {
  std::mt19937_64 random(41);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<std::int32_t> order(1, 300);
  std::uniform_int_distribution<int> binade(-1074, 1023);
  const auto any_double = [&] { return std::ldexp(unit(random) + 0.5, binade(random)); };
  std::vector<double> xs = {4.9406564584124654E-324, 2.2250738585072014E-308, 1.0E-19, 0.5, 1.0,
                            std::nextafter(2.0, 0.0), 121.7, std::nextafter(212.0, 0.0), 1.0E9,
                            1.7976931348623157E308};
  for (int i = 0; i < 2000; ++i) xs.push_back(i % 2 ? 212.0 * unit(random) : any_double());
  std::int64_t cases = 0;
  std::int64_t failures = 0;
  for (const double x : xs) {
    if (!(x > 0.0)) continue;
    const Divisor X(x);
    EXPECT_EQ(bits_of(X.value()), bits_of(ext(x)));
    for (int k = 0; k < 200; ++k) {
      const double c = any_double();
      const ext a = k % 2 ? ext(2 * order(random)) * c : (ext(c) / 3.0) + c;
      ++cases;
      if (bits_of(a / X) != bits_of(a / x) && ++failures <= 5)
        ADD_FAILURE() << std::hexfloat << dbl(a) << " / " << x << ": the prepared divisor differs";
    }
  }
  EXPECT_EQ(failures, 0) << "of " << cases;
}

}  // namespace
}  // namespace oscillg
