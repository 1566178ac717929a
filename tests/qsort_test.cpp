// QSORT keeps QAGS's ordering of subintervals by error estimate after each
// bisection: the documented cases, the maintained length J seen through where
// the newest subinterval lands, and long simulated bisection sequences checked
// against an independent rule for the final order (ties included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quadrature/qsort.hpp"
#include "runtime/fixed_array.hpp"
#include "tests/check_failure.hpp"

namespace oscillg {
namespace {

constexpr std::int32_t MAXSUB = 500;
constexpr std::int32_t STALE = -1;  // marks a place QSORT must neither read nor write

struct Lists {
  FixedArray<double, MAXSUB> SUBERR;
  FixedArray<std::int32_t, MAXSUB> ORDER;
};

struct Outcome {
  std::vector<std::int32_t> ORDER;  // places 1..NSUB
  std::int32_t IWORST, ORDPOS;
  double WORSTERR;
};

// One call on the given estimates (subintervals 1..NSUB) and entry ordering
// (places 1..size; the places after it are marked STALE).
Outcome sort_once(std::int32_t maxsub, std::int32_t iworst, std::int32_t ordpos,
                  const std::vector<double>& suberr, const std::vector<std::int32_t>& order) {
  static Lists lists;
  const auto NSUB = static_cast<std::int32_t>(suberr.size());
  for (std::int32_t k = 1; k <= NSUB; ++k) {
    lists.SUBERR(k) = suberr[k - 1];
    lists.ORDER(k) = k <= static_cast<std::int32_t>(order.size()) ? order[k - 1] : STALE;
  }
  Outcome out{{}, iworst, ordpos, -1.0};
  QSORT(maxsub, NSUB, out.IWORST, out.WORSTERR, ArrayRef<const double>(lists.SUBERR, NSUB),
        ArrayRef<std::int32_t>(lists.ORDER, NSUB), out.ORDPOS);
  for (std::int32_t k = 1; k <= NSUB; ++k) out.ORDER.push_back(lists.ORDER(k));
  return out;
}

std::string show(const std::vector<std::int32_t>& v) {
  std::string s = "(";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
  return s + ")";
}

TEST(QSORT, DocumentedCases) {
  const struct {
    const char* what;
    std::int32_t maxsub, iworst, ordpos;
    std::vector<double> suberr;
    std::vector<std::int32_t> order_in, order_out;
    std::int32_t iworst_out, ordpos_out;
    double worsterr_out;
  } cases[] = {
      {"two subintervals", 500, 1, 1, {3.0, 1.0}, {1}, {1, 2}, 1, 1, 3.0},
      {"two equal", 500, 1, 1, {1.0, 1.0}, {1}, {1, 2}, 1, 1, 1.0},
      {"two, estimates not compared", 500, 1, 1, {0.5, 4.0}, {1}, {1, 2}, 1, 1, 0.5},
      {"three: 3 2 1", 500, 1, 1, {3.0, 2.0, 1.0}, {1, 2}, {1, 2, 3}, 1, 1, 3.0},
      {"three: 3 2 2.5", 500, 1, 1, {3.0, 2.0, 2.5}, {1, 2}, {1, 3, 2}, 1, 1, 3.0},
      {"three: 1.5 2 1", 500, 1, 1, {1.5, 2.0, 1.0}, {1, 2}, {2, 1, 3}, 2, 1, 2.0},
      {"three: 2 2 2", 500, 1, 1, {2.0, 2.0, 2.0}, {1, 2}, {1, 3, 2}, 1, 1, 2.0},
      {"all equal: the newest goes directly below the bisected one", 500, 1, 1,
       {1.0, 1.0, 1.0, 1.0, 1.0}, {1, 2, 3, 4}, {1, 5, 2, 3, 4}, 1, 1, 1.0},
      {"upward pass to the top", 500, 1, 3, {9.0, 4.0, 3.0, 1.0, 0.5}, {2, 3, 1, 4},
       {1, 2, 3, 4, 5}, 1, 1, 9.0},
      {"upward pass stops below an equal estimate", 500, 3, 3, {5.0, 4.0, 4.0, 1.0, 0.5},
       {1, 2, 3, 4}, {1, 2, 3, 4, 5}, 3, 3, 4.0},
      {"empty downward pass: m at J-1, n at J", 500, 1, 2, {1.0, 5.0, 0.5}, {2, 1}, {2, 1, 3}, 1, 2, 1.0},
      // MAXSUB 6: J is 3 at NSUB 6. Place p = 3 = J after the upward pass:
      // m goes to place J - 1 = 2, n to place J = 3, IWORST is what place 3
      // then holds, and places 4 to 6 are not touched.
      {"empty downward pass past the bound: IWORST is ORDER(p) as it stands", 6, 1, 3,
       {2.5, 5.0, 4.0, 2.0, 1.5, 1.0}, {2, 3, 1, 4, 5}, {2, 1, 6, 4, 5, STALE}, 6, 3, 1.0},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    const Outcome out = sort_once(cs.maxsub, cs.iworst, cs.ordpos, cs.suberr, cs.order_in);
    EXPECT_EQ(out.ORDER, cs.order_out) << show(out.ORDER);
    EXPECT_EQ(out.IWORST, cs.iworst_out);
    EXPECT_EQ(out.ORDPOS, cs.ordpos_out);
    EXPECT_EQ(out.WORSTERR, cs.worsterr_out);
  }
}

// The maintained length J, seen through behaviour: with ORDER(k) = k and
// decreasing estimates, the bisected subinterval 1 keeps the largest estimate
// and the newest the smallest, so the newest lands exactly at place J,
// overwriting it, and every place after J keeps what it held.
TEST(QSORT, NewestLandsAtTheMaintainedLengthAndPlacesPastItAreUntouched) {
  const struct {
    std::int32_t NSUB, J;
  } cases[] = {{3, 3}, {251, 251}, {252, 252}, {253, 250}, {254, 249}, {300, 203}, {499, 4}, {500, 3}};
  for (const auto& cs : cases) {
    SCOPED_TRACE("NSUB " + std::to_string(cs.NSUB));
    std::vector<double> suberr;
    std::vector<std::int32_t> order;
    for (std::int32_t k = 1; k < cs.NSUB; ++k) {
      suberr.push_back(cs.NSUB - k + 1.0);
      order.push_back(k);
    }
    suberr.push_back(0.5);
    const Outcome out = sort_once(MAXSUB, 1, 1, suberr, order);
    for (std::int32_t k = 1; k <= cs.NSUB; ++k) {
      const std::int32_t expected = k == cs.J ? cs.NSUB : k < cs.NSUB ? k : STALE;
      EXPECT_EQ(out.ORDER[k - 1], expected) << "place " << k;
    }
    EXPECT_EQ(out.IWORST, 1);
    EXPECT_EQ(out.ORDPOS, 1);
  }
}

// The final order by a rule stated independently of the passes: m goes after
// every other entry with a larger estimate and every equal one that stood
// above it; n goes after every entry with a larger estimate, and after m.
std::vector<std::int32_t> reference_order(std::vector<std::int32_t> order, std::int32_t ordpos,
                                          std::int32_t n, const std::vector<double>& e) {
  const std::int32_t m = order[ordpos - 1];
  order.erase(order.begin() + (ordpos - 1));
  std::size_t at_m = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const double ei = e[order[i] - 1];
    if (ei > e[m - 1] || (ei == e[m - 1] && i < static_cast<std::size_t>(ordpos - 1))) at_m = i + 1;
  }
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at_m), m);
  std::size_t at_n = at_m + 1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (e[order[i] - 1] > e[n - 1]) at_n = std::max(at_n, i + 1);
  }
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at_n), n);
  return order;
}

std::int32_t maintained_length(std::int32_t NSUB) {
  return NSUB > MAXSUB / 2 + 2 ? MAXSUB + 3 - NSUB : NSUB;
}

// A caller's bisection sequence from 1 to MAXSUB subintervals with random
// estimates that keep QSORT's entry guarantees: the larger half keeps the
// bisected number, and the bisected subinterval is the one at ORDPOS, which
// is either where QSORT left it or (as while QAGS extrapolates) a random
// place of the maintained part. Ties are drawn on purpose; past the bound
// the call may start at a place after the new J.
class QSORTSequence : public testing::TestWithParam<int> {};

TEST_P(QSORTSequence, KeepsTheMaintainedPartOrderedAndMatchesTheIndependentRule) {
  const int seed = GetParam();
  std::mt19937 rng(static_cast<std::uint32_t>(seed));
  // Odd seeds draw estimates from five values, so ties are frequent.
  auto draw = [&]() -> double {
    if (seed % 2 == 1) return static_cast<double>(std::uniform_int_distribution<int>(1, 5)(rng));
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
  };
  static Lists lists;
  std::vector<double> e{draw()};
  lists.SUBERR(1) = e[0];
  lists.ORDER(1) = 1;
  std::int32_t IWORST = 1, ORDPOS = 1, previous_J = 1;
  double WORSTERR = e[0];

  for (std::int32_t NSUB = 2; NSUB <= MAXSUB; ++NSUB) {
    SCOPED_TRACE("NSUB " + std::to_string(NSUB));
    // QAGS takes QSORT's choice only from the maintained part: when ORDPOS
    // came back past it, QAGS extrapolates and starts again from the top.
    if (ORDPOS > previous_J || std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
      ORDPOS = std::uniform_int_distribution<std::int32_t>(1, previous_J)(rng);
      IWORST = lists.ORDER(ORDPOS);
    }
    double larger = draw(), smaller = draw();
    if (smaller > larger) std::swap(larger, smaller);
    e[IWORST - 1] = larger;
    e.push_back(smaller);
    lists.SUBERR(IWORST) = larger;
    lists.SUBERR(NSUB) = smaller;
    lists.ORDER(NSUB) = STALE;

    std::vector<std::int32_t> before;
    for (std::int32_t k = 1; k <= NSUB; ++k) before.push_back(lists.ORDER(k));
    const std::int32_t J = maintained_length(NSUB);
    std::vector<std::int32_t> expected;
    if (J == NSUB) {
      expected = reference_order(std::vector<std::int32_t>(before.begin(), before.end() - 1), ORDPOS,
                                 NSUB, e);
    }
    const std::int32_t m = IWORST, ordpos_in = ORDPOS;

    QSORT(MAXSUB, NSUB, IWORST, WORSTERR, ArrayRef<const double>(lists.SUBERR, NSUB),
          ArrayRef<std::int32_t>(lists.ORDER, NSUB), ORDPOS);

    std::vector<std::int32_t> after;
    for (std::int32_t k = 1; k <= NSUB; ++k) after.push_back(lists.ORDER(k));
    for (std::int32_t k = 2; k <= J; ++k) {
      ASSERT_GE(e[after[k - 2] - 1], e[after[k - 1] - 1]) << "places " << k - 1 << ", " << k;
    }
    ASSERT_EQ(IWORST, after[ORDPOS - 1]);
    ASSERT_EQ(WORSTERR, e[IWORST - 1]);
    ASSERT_LE(ORDPOS, ordpos_in);
    if (J == NSUB) {
      ASSERT_EQ(after, expected) << "before " << show(before) << " ORDPOS " << ordpos_in;
      std::vector<std::int32_t> sorted = after;
      std::sort(sorted.begin(), sorted.end());
      for (std::int32_t k = 1; k <= NSUB; ++k) ASSERT_EQ(sorted[k - 1], k);
    } else {
      // Past the bound: both changed subintervals are in the maintained part,
      // its entries are distinct, and no place after J was written, except
      // by the upward pass, which starts at ORDPOS (that can lie past J).
      const std::vector<std::int32_t> head(after.begin(), after.begin() + J);
      ASSERT_NE(std::find(head.begin(), head.end(), m), head.end());
      ASSERT_NE(std::find(head.begin(), head.end(), NSUB), head.end());
      std::vector<std::int32_t> sorted = head;
      std::sort(sorted.begin(), sorted.end());
      ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
      ASSERT_GE(sorted.front(), 1);
      ASSERT_LE(sorted.back(), NSUB);
      for (std::int32_t k = std::max(J, ordpos_in) + 1; k <= NSUB; ++k) {
        ASSERT_EQ(after[k - 1], before[k - 1]) << "place " << k;
      }
    }
    previous_J = J;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, QSORTSequence, testing::Range(1, 41));

// The views carry the extent NSUB: a caller that breaks the guarantees (here
// an IWORST beyond NSUB) gets a failed check at QSORT's subscript.
TEST(QSORTChecks, SubscriptBeyondNsubThrows) {
  const std::string failure =
      testing_support::check_failure_of([] { sort_once(MAXSUB, 4, 1, {3.0, 2.0, 1.0}, {1, 2}); });
  EXPECT_TRUE(testing_support::Matches(failure, "quadrature/qsort.cpp:[0-9]+: .*bounds"));
}

}  // namespace
}  // namespace oscillg
