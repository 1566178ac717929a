// JBESS runs the passes of a call interleaved; JBESS_PLAIN runs them one at a
// time. The two must return the same bits in JVAL and the same JERR for every
// argument, including the calls that stop early on agreement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "runtime/extended.hpp"
#include "special/jbess.hpp"
#include "special/jbess_plain.hpp"
#include "special/zerog.hpp"

namespace oscillg {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The cut points of the half line, table 1 of zerog, entries 1 ... 50: the
// integrand evaluates J0 at 20 sqrt(X) for X in and between these.
const std::vector<double> CUTS = [] {
  std::vector<double> cuts;
  for (std::int32_t L = 1; L <= 50; ++L) cuts.push_back(zerog(1, L));
  return cuts;
}();

// The integrand's Bessel argument for X, formed as the integrand forms it.
double besarg(const double X) { return dbl(sqrt(ext(X)) * 20.0); }

// Tallies the comparison of the two routines over many calls.
class SameBits : public testing::Test {
 protected:
  void compare(const double x, const std::int32_t n, const double acc) {
    double fast = -1.0;
    double plain = -2.0;
    std::int32_t fast_err = -1;
    std::int32_t plain_err = -2;
    JBESS(x, n, fast, acc, fast_err);
    JBESS_PLAIN(x, n, plain, acc, plain_err);
    ++calls;
    if (plain_err >= 0 && plain_err <= 4) ++codes[plain_err];
    if (fast_err != plain_err || std::memcmp(&fast, &plain, sizeof fast) != 0) {
      if (++mismatches <= 10)
        ADD_FAILURE() << "x = " << std::hexfloat << x << std::defaultfloat << " (" << x
                      << "), n = " << n << ", ACC = " << acc << ": JBESS gives " << fast
                      << " code " << fast_err << ", JBESS_PLAIN " << plain << " code "
                      << plain_err;
    }
  }

  std::int64_t calls = 0;
  std::int64_t mismatches = 0;
  std::int64_t codes[5] = {};
};

// Arguments where the start index, the order limit or the number of passes
// changes, and the doubles next to them.
std::vector<double> edge_arguments() {
  std::vector<double> xs;
  for (const double e : {5.0, 10.0, 15.0, 211.0, 212.0}) {
    double below = e;
    double above = e;
    xs.push_back(e);
    for (int u = 0; u < 4; ++u) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, INF);
      xs.push_back(below);
      xs.push_back(above);
    }
  }
  for (int i = 1; i <= 130; ++i) xs.push_back(i);
  return xs;
}

TEST_F(SameBits, DenseSweepAtTheIntegrandsOrderAndAccuracy) {
  std::vector<double> xs = edge_arguments();
  constexpr int NGRID = 6500;
  for (int i = 1; i <= NGRID; ++i) xs.push_back(130.0 * i / NGRID);
  std::mt19937_64 random(20240601);
  std::uniform_real_distribution<double> uniform(0.0, 130.0);
  for (int i = 0; i < 3000; ++i) xs.push_back(uniform(random));
  for (const double X : CUTS) xs.push_back(besarg(X));
  for (std::size_t i = 0; i + 1 < CUTS.size(); ++i)
    xs.push_back(besarg(dbl((ext(CUTS[i]) + CUTS[i + 1]) * 0.5)));

  for (const double x : xs)
    if (x > 0.0) compare(x, 0, 1.0E-28);
  EXPECT_EQ(mismatches, 0) << "of " << calls << " calls";
  EXPECT_GT(codes[3], 0);
}

TEST_F(SameBits, OrdersAndAccuraciesIncludingEarlyAgreement) {
  std::vector<double> xs = edge_arguments();
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> uniform(0.0, 130.0);
  for (int i = 0; i < 700; ++i) xs.push_back(uniform(random));
  for (const double X : CUTS) xs.push_back(besarg(X));

  std::int64_t early_at_coarsest = 0;
  for (const double acc : {1.0E-28, 1.0E-16, 1.0E-12, 1.0E-6, 1.0E-2}) {
    for (const std::int32_t n : {0, 1, 2, 5, 17}) {
      const std::int64_t early_before = codes[0];
      for (const double x : xs)
        if (x > 0.0) compare(x, n, acc);
      if (acc == 1.0E-2) early_at_coarsest += codes[0] - early_before;
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << calls << " calls";
  // The agreement test must have stopped calls early, and the other codes
  // must have been reached, or the sweep did not exercise them.
  EXPECT_GT(codes[0], 0);
  EXPECT_GT(early_at_coarsest, 0);
  EXPECT_GT(codes[3], 0);
}

TEST_F(SameBits, ArgumentsOutsideTheIntegrandsRange) {
  // Beyond 130 up to where passes stop (x near 212, where k is largest), the
  // error codes 1, 2 and 4, and arguments so small that the recurrence leaves
  // the double range: the routines must still agree bit for bit.
  std::vector<double> xs;
  for (int i = 0; i <= 400; ++i) xs.push_back(130.0 + 0.25 * i);
  // (Not beyond about 1.5E9, where trunc(x * 1.4) no longer fits in 32 bits.)
  for (const double x : {1.0E-3, 1.0E-10, 1.0E-30, 1.0E-100, 1.0E-300, 4.9E-324, 0.0, -1.0, -INF,
                         1.0E6, 1.0E9})
    xs.push_back(x);
  for (const double x : xs)
    for (const std::int32_t n : {-1, 0, 3, 25})
      for (const double acc : {1.0E-28, 1.0E-3}) compare(x, n, acc);
  EXPECT_EQ(mismatches, 0) << "of " << calls << " calls";
  EXPECT_GT(codes[1], 0);
  EXPECT_GT(codes[2], 0);
  EXPECT_GT(codes[4], 0);
}

}  // namespace
}  // namespace oscillg
