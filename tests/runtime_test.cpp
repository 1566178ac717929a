// The run-time support: checked additions and subscripts end the process with
// status 1 and a message naming the file and line of the failing statement.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "runtime/checked.hpp"
#include "runtime/extended.hpp"
#include "runtime/fixed_array.hpp"

namespace oscillg {
namespace {

TEST(CheckedAdd, AddsWithinRange) {
  EXPECT_EQ(checked_add(INT32_MAX - 1, 1), INT32_MAX);
  EXPECT_EQ(checked_add(INT32_MIN + 1, -1), INT32_MIN);
  EXPECT_EQ(checked_add(-5, 3), -2);
}

TEST(CheckedAddDeathTest, OverflowEndsRunNamingFileAndLine) {
  volatile std::int32_t big = INT32_MAX;
  auto overflow = [&] { checked_add(big, 1); }; const int line = __LINE__;
  EXPECT_EXIT(overflow(), testing::ExitedWithCode(1),
              "^tests/runtime_test.cpp:" + std::to_string(line) + ": fatal run-time error: .*overflow");
  EXPECT_EXIT(checked_add(INT32_MIN, -1 - static_cast<std::int32_t>(big - big)),
              testing::ExitedWithCode(1), "tests/runtime_test.cpp:[0-9]+: fatal run-time error");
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

TEST(FixedArrayDeathTest, SubscriptOutsideBoundsEndsRunNamingFileAndLine) {
  static FixedArray<std::int32_t, 3> a;
  volatile std::int32_t i = 4;
  auto outside = [&] { a(i) = 1; }; const int line = __LINE__;
  EXPECT_EXIT(outside(), testing::ExitedWithCode(1),
              "^tests/runtime_test.cpp:" + std::to_string(line) + ": fatal run-time error: .*bounds");
  EXPECT_EXIT(a(i - 4) = 1, testing::ExitedWithCode(1), "runtime_test.cpp:[0-9]+");
  // A view checks against its own declared extent, not the array's capacity.
  ArrayRef<std::int32_t> view(a, 2);
  EXPECT_EXIT(view(i - 1) = 1, testing::ExitedWithCode(1), "runtime_test.cpp:[0-9]+.*bounds");
  EXPECT_EXIT(ArrayRef<std::int32_t>(a, i), testing::ExitedWithCode(1), "runtime_test.cpp:[0-9]+");
}

TEST(FatalDeathTest, RunsRegisteredCleanupOnce) {
  EXPECT_EXIT(
      {
        on_fatal([] {
          std::fputs("cleanup ran\n", stderr);
          FATAL("inner.cpp", 2, "failure inside the clean-up");
        });
        FATAL("outer.cpp", 1, "first failure");
      },
      testing::ExitedWithCode(1), "outer.cpp:1: fatal run-time error: first failure\ncleanup ran\ninner.cpp:2");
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

}  // namespace
}  // namespace oscillg
