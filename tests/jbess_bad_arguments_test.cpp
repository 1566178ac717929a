// Arguments outside the range the recurrence is built for: each gets an error
// code and a defined JVAL from both the interleaved JBESS and the one-pass
// reference, never undefined behaviour (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "special/jbess.hpp"
#include "special/jbess_plain.hpp"

namespace oscillg {
namespace {

struct BadArgument {
  const char* what;
  double x;
  std::int32_t n;
  std::int32_t code;
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

const BadArgument bad_arguments[] = {
    {"NaN argument is not positive", nan, 0, 2},
    {"negative NaN argument", -nan, 3, 2},
    {"minus zero", -0.0, 0, 2},
    {"negative order before a NaN argument", nan, -1, 1},
    {"minus infinity", -inf, 0, 2},
    {"plus infinity: no pass can be made", inf, 0, 3},
    {"plus infinity with the largest order", inf, INT32_MAX, 3},
    // From 1.0E9 on the start index does not fit in 32 bits; the order limit
    // trunc(x / 2 + 190) still does up to about 4.29E9.
    {"x = 2E9, order at NLIM = 1000000190", 2.0E9, 1000000190, 4},
    {"x = 2E9, order just below NLIM", 2.0E9, 1000000189, 3},
    {"x = 1E10: NLIM beyond 32 bits exceeds every order", 1.0E10, INT32_MAX, 3},
    {"x = 1E300", 1.0E300, 0, 3},
    // Just below 1.0E9 the start index is formed and exceeds NLIM: no pass.
    {"x just below 1E9", 999999999.0, 0, 3},
    // The ratios 2k/x overflow the double range in the first pass.
    {"x = 1E-70 overflows the recurrence", 1.0E-70, 0, 5},
    {"smallest subnormal argument", 4.9406564584124654E-324, 0, 5},
    {"x = 1E-100 with order 3", 1.0E-100, 3, 5},
};

TEST(JbessBadArguments, GetTheirCodeAndZeroFromBothForms) {
  for (const BadArgument& c : bad_arguments) {
    SCOPED_TRACE(c.what);
    const double acc = 1.0E-28;
    double fast = -1.0, plain = -1.0;
    std::int32_t fast_code = -1, plain_code = -1;
    JBESS(c.x, c.n, fast, acc, fast_code);
    JBESS_PLAIN(c.x, c.n, plain, acc, plain_code);
    EXPECT_EQ(fast_code, c.code);
    EXPECT_EQ(plain_code, c.code);
    EXPECT_EQ(fast, 0.0);
    EXPECT_EQ(plain, 0.0);
    EXPECT_FALSE(std::signbit(fast));
  }
}

// Below about 1E-19 the later, longer passes overflow while the first ones
// stay in range: the call then ends with code 5 and the last pass in range,
// which is J_n(x) to full accuracy (its leading term (x/2)^n / n! there).
// Above that every pass is evaluated as usual.
TEST(JbessBadArguments, SmallArgumentsKeepTheLastPassWithinRange) {
  const double acc = 1.0E-28;
  struct Small {
    double x;
    bool overflows;
  };
  for (const Small s : {Small{1.0E-60, true}, Small{1.0E-30, true}, Small{1.0E-10, false}}) {
    SCOPED_TRACE(s.x);
    for (const std::int32_t n : {1, 2}) {
      double fast, plain;
      std::int32_t fast_code, plain_code;
      JBESS(s.x, n, fast, acc, fast_code);
      JBESS_PLAIN(s.x, n, plain, acc, plain_code);
      EXPECT_EQ(fast_code, plain_code);
      EXPECT_EQ(fast, plain);
      if (s.overflows) {
        EXPECT_EQ(fast_code, 5);
      } else {
        EXPECT_TRUE(fast_code == 0 || fast_code == 3) << fast_code;
      }
      const double leading = n == 1 ? s.x / 2.0 : (s.x / 2.0) * (s.x / 2.0) / 2.0;
      EXPECT_NEAR(fast / leading, 1.0, 1.0E-14);
    }
  }
}

}  // namespace
}  // namespace oscillg
