// QAGS's extrapolation phases: the bounds that decide them are strict: the
// test for extrapolations without a gain, and the length SMALLW above which a
// subinterval is large (where the next subinterval is chosen, and where a new
// pair adds its error to BIGERR). Each case is an integrand with values at
// chosen nodes only, built so that the comparison meets exact equality.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>

#include "quadrature/qk21.hpp"
#include "quadrature/qk21_tables.hpp"
#include "runtime/extended.hpp"
#include "runtime/qmaco.hpp"
#include "tests/qags_support.hpp"

namespace oscillg {
namespace {

using qags_testing::counted;
using qags_testing::integrate;
using qags_testing::Outcome;
using qags_testing::rule_abscissa;
using qags_testing::set_known_history;

// An accepted error of exactly 1.0E-3 of the error sum is not below it.
// Every table element of the epsilon algorithm, every error estimate and so
// the error sum come out exactly as planned, and at the sixth extrapolation
// without a gain the accepted error is exactly 1.0E-3 of the error sum.
//
// The integrand on [0, 1] with zero tolerances. Each bisection splits the
// subinterval [0, 2^-n] at 0 into [0, 2^-(n+1)] and [2^-(n+1), 2^-n]. The
// integrand is 0 except at the 21 nodes of the rule on [0, 2^-n], n = 0 ...
// 11, so every right half integrates to 0 with error 0 (its DEVINT is its
// estimate as well, so no bisection counts as round-off), the subinterval at
// 0 is always the one with the largest error, and TOTINT and TOTERR are the
// integral and the error of the rule on [0, 2^-n], exactly.
//
// The rule on [0, 2^-n] has the value `centre` at its centre, `others` at
// its other nodes but the pair at KNODE(pair), where it has `left` and
// `right`. The values are tuned so that its integral is exactly
// LIMIT + STEP 2^-n: the table of the epsilon algorithm is then geometric
// with the ratio 1/2, and every extrapolated value is exactly LIMIT. For
// n >= 1 the pair (a Gauss pair) has the values others -+ b with b larger
// than others: the sums of the rule do not change, the integral of |f| does,
// and the error is the floor 50 RELPREC ABSINT, tuned to be 2^-40 exactly
// for n = 10. For n = 0 a Kronrod pair is raised, and the error is DEVINT
// (above the rounding level 100 RELPREC ABSINT of the first estimate, and of
// the order of the others, so that the running error sum loses no bits).
struct RuleValues {
  double centre;
  double others;
  std::int32_t pair;
  double left;
  double right;
};
constexpr std::int32_t RULES = 12;  // the rules on [0, 2^-n], n = 0 ... 11
constexpr std::array<RuleValues, RULES> VALUES = {{
    {0x1.d1a95a1ffffebp+0, 0x1.d1a95a1fff2dfp+0, 1, 0x1.d1a95a2040212p+0, 0x1.d1a95a2040212p+0},
    {0x1.d1a9521fffffp+1, 0x1.d1a9522p+1, 10, -0x1.58bda7583f3p+8, 0x1.60044ca0bf3p+8},
    {0x1.d1a94e2p+2, 0x1.d1a94e2p+2, 10, -0x1.58bda78e6576p+9, 0x1.60044cc6e576p+9},
    {0x1.d1a94c1ffffefp+3, 0x1.d1a94c2p+3, 10, -0x1.58bda7a97898p+10, 0x1.60044cd9f898p+10},
    {0x1.d1a94b1ffffefp+4, 0x1.d1a94b2p+4, 10, -0x1.58bda7b7022ap+11, 0x1.60044ce3822ap+11},
    {0x1.d1a94a9fffff7p+5, 0x1.d1a94aap+5, 10, -0x1.58bda7bdc6f2p+12, 0x1.60044ce846f2p+12},
    {0x1.d1a94a6p+6, 0x1.d1a94a6p+6, 10, -0x1.58bda7c12956p+13, 0x1.60044ceaa956p+13},
    {0x1.d1a94a3fffffcp+7, 0x1.d1a94a4p+7, 10, -0x1.58bda7c2da8ap+14, 0x1.60044cebda8ap+14},
    {0x1.d1a94a3p+8, 0x1.d1a94a3p+8, 10, -0x1.58bda7c3b322p+15, 0x1.60044cec7322p+15},
    {0x1.d1a94a27ffffcp+9, 0x1.d1a94a28p+9, 10, -0x1.58bda7c41f6ep+16, 0x1.60044cecbf6ep+16},
    {0x1.d1a94a2400018p+10, 0x1.d1a94a23ffffdp+10, 10, -0x1.bb3cfc456bed9p+16,
     0x1.c9ca46968bed9p+16},
    {0x1.d1a94a22p+11, 0x1.d1a94a22p+11, 10, -0x1.d3dcd1661046p+18, 0x1.db23768e9846p+18},
}};
constexpr double LIMIT = 0x1.d1a94a2p+0;  // |LIMIT| RELPREC / 2 is 1.0E-3 * 2^-40
constexpr double STEP = 0x1p-20;
// The rule on [0, 2^-10] is the subinterval at 0 at the sixth extrapolation
// without a gain; its error, the error sum then, is 2^-40.
constexpr std::int32_t RULE_AT_SIXTH = 10;
constexpr double SUM_AT_SIXTH = 0x1p-40;

// 2^-k, by exact halvings.
double two_to_minus(std::int32_t k) {
  double p = 1.0;
  for (std::int32_t i = 0; i < k; ++i) p *= 0.5;
  return p;
}

struct Node {
  double x;
  double value;
};
constexpr std::int32_t NODES = 21;

// The nodes of the rule on [0, 2^-n] as QK21 forms them, with their values.
std::array<Node, NODES * RULES> make_nodes() {
  std::array<Node, NODES * RULES> nodes{};
  std::int32_t k = 0;
  for (std::int32_t n = 0; n < RULES; ++n) {
    const RuleValues& v = VALUES[n];
    const double c = two_to_minus(n + 1);  // centre and half-length
    nodes[k++] = {c, v.centre};
    for (std::int32_t j = 1; j <= 10; ++j) {
      nodes[k++] = {rule_abscissa(c, c, j, -1.0), j == v.pair ? v.left : v.others};
      nodes[k++] = {rule_abscissa(c, c, j, +1.0), j == v.pair ? v.right : v.others};
    }
  }
  return nodes;
}
const std::array<Node, NODES* RULES> NODE_VALUES = make_nodes();

double chosen_nodes(double x) {
  for (const Node& node : NODE_VALUES) {
    if (node.x == x) return node.value;
  }
  return 0.0;
}

TEST(QAGSExtrapolation, AcceptedErrorOfExactly1E_3OfTheErrorSumIsNoReasonToStop) {
  double RELPREC, UNDERLIM, OVERLIM;
  QMACO(RELPREC, UNDERLIM, OVERLIM);

  // The construction: no node is shared by two rules, each rule integrates
  // to LIMIT + STEP 2^-n, and the errors are as planned.
  for (std::int32_t i = 0; i < NODES * RULES; ++i) {
    for (std::int32_t k = i + 1; k < NODES * RULES; ++k) {
      ASSERT_NE(NODE_VALUES[i].x, NODE_VALUES[k].x) << i << " " << k;
    }
  }
  double error_of_sixth = 0, error_of_seventh = 0;
  for (std::int32_t n = 0; n < RULES; ++n) {
    double INTEGRAL, ERREST, ABSINT, DEVINT;
    QK21(counted<chosen_nodes>, 0.0, two_to_minus(n), INTEGRAL, ERREST, ABSINT, DEVINT);
    ASSERT_EQ(INTEGRAL, LIMIT + STEP * two_to_minus(n)) << n;
    if (n == RULE_AT_SIXTH) error_of_sixth = ERREST;
    if (n == RULE_AT_SIXTH + 1) error_of_seventh = ERREST;
  }
  ASSERT_EQ(error_of_sixth, SUM_AT_SIXTH);
  ASSERT_GT(error_of_seventh, SUM_AT_SIXTH);
  // DQEXT's floor at LIMIT, the error with which LIMIT is accepted.
  const double accepted_error = dbl(abs(ext(LIMIT)) * RELPREC * 0.5);
  ASSERT_TRUE(ext(accepted_error) == ext(1.0E-3) * SUM_AT_SIXTH);

  // The third extrapolation converges on LIMIT and is accepted with the
  // floor as its error; the next six gain nothing. At the sixth of them (the
  // ninth extrapolation, NSUB = 11) the error sum is 2^-40 and the accepted
  // error is not below 1.0E-3 of it, so bisection goes on; at the seventh
  // the sum is larger and the call ends there, one bisection later.
  set_known_history();
  const Outcome r = integrate(counted<chosen_nodes>, 0.0, 1.0, 0.0, 0.0);
  EXPECT_EQ(r.ANSWER, LIMIT);
  EXPECT_EQ(r.ANSERR, accepted_error);
  EXPECT_EQ(r.ICODE, 4);
  EXPECT_EQ(r.NFUNC, 42 * 12 - 21);
  EXPECT_EQ(r.NFUNC, r.evaluations);
}

// A subinterval exactly SMALLW long is not large. SMALLW starts at 3/8 of the
// interval and is halved after every extrapolation, while bisection halves
// lengths up to the rounding of midpoints, so a subinterval is exactly SMALLW
// long only when it is a few doubles wide, after many extrapolations, and on a
// suitable interval: on [PATH_LOWER, PATH_UPPER] the bisection towards
// PATH_UPPER gives such lengths. The integrand has values only at the nodes of
// the rules on the subintervals [m_q, PATH_UPPER] that this bisection makes,
// q = 0 ... 53 (m_0 = PATH_LOWER, m_(q+1) the midpoint of [m_q, PATH_UPPER]):
// for q < 38 the same value at all 21 nodes, chosen so that the rule's integral
// is about 1 + 256 2^-q (a first rule with a raised Kronrod pair, so that its
// error is above the rounding level); for q >= 38 a value at the centre only,
// giving an integral of about 1.0E-15 2^-(q-38). A node shared by two rules
// keeps the value of the first. The extrapolation goes on long enough: at
// NSUB = 172, after 50 extrapolations, SMALLW is 2^-52 and a subinterval
// 2^-52 long (two steps of the doubles below 1) is tested for being large, the
// first of that length, and counts as small; at NSUB = 173 the new left half is
// exactly SMALLW long, so the pair's error is not added to BIGERR, the error
// sum of the large subintervals. The call ends with code 4 at 189 subintervals;
// ANSWER and ANSERR pin the rest of this run bit for bit.
constexpr double PATH_LOWER = 0x1.5555555555504p-2;
constexpr double PATH_UPPER = 0x1.fffffffffffd8p-1;
constexpr std::int32_t PATH_RULES = 54;  // m_54 is PATH_UPPER itself: the path ends there
constexpr std::int32_t EQUAL_RULES = 38;

std::map<double, double> make_path_values() {
  std::map<double, double> values;
  double m = PATH_LOWER;
  for (std::int32_t q = 0; q < PATH_RULES; ++q) {
    const double c = dbl((ext(m) + PATH_UPPER) * 0.5);
    const double h = dbl((ext(PATH_UPPER) - m) * 0.5);
    const auto put = [&](double x, double v) { values.emplace(x, v); };  // the first value stays
    if (q < EQUAL_RULES) {
      const double g = (1.0 + 256.0 * two_to_minus(q)) / (2.0 * h);
      put(c, g);
      for (std::int32_t j = 1; j <= 10; ++j) {
        const double v = (q == 0 && j == 1) ? g * 1.001 : g;
        put(rule_abscissa(c, h, j, -1.0), v);
        put(rule_abscissa(c, h, j, +1.0), v);
      }
    } else {
      put(c, 1.0E-15 * two_to_minus(q - EQUAL_RULES) / (0.15 * h));
    }
    m = c;
  }
  return values;
}
const std::map<double, double> PATH_VALUES = make_path_values();

double path_nodes(double x) {
  const auto it = PATH_VALUES.find(x);
  return it == PATH_VALUES.end() ? 0.0 : it->second;
}

TEST(QAGSExtrapolation, SubintervalExactlySmallwLongIsNotLarge) {
  set_known_history();
  const Outcome r = integrate(counted<path_nodes>, PATH_LOWER, PATH_UPPER, 0.0, 0.0);
  EXPECT_EQ(r.ANSWER, 0x1.5006102778ea2p-16);
  EXPECT_EQ(r.ANSERR, 0x1.6805e90df9184p-16);
  EXPECT_EQ(r.ICODE, 4);
  EXPECT_EQ(r.NFUNC, 42 * 189 - 21);
  EXPECT_EQ(r.NFUNC, r.evaluations);
}

}  // namespace
}  // namespace oscillg
