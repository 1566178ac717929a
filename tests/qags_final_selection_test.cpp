// QAGS: the final choice between the accepted extrapolated value and the plain
// sum over the subintervals, on its boundaries: an accepted value of exactly
// 0 whose error equals the error sum, and relative errors whose 64-bit
// quotients are equal while their cross products are not.
//
// The integrands are zero except at a few abscissae of the intervals
// [0, B 2^-k], k = 0 ... 6, which the bisection makes one after the other:
// at the centre of [0, B 2^-k] and at one of its Kronrod abscissae ("level"
// k). Every other subinterval sees only zeros, so its integral and its error
// estimate are 0, the leftmost one is always the one bisected, and after the
// bisection of [0, B 2^-(k-1)] the plain sum TOTINT and the error sum TOTERR
// are exactly the rule's integral I(k) and error E(k) on [0, B 2^-k]. With
// zero tolerances, from the second pass on the subinterval to bisect next is
// small and the large ones have zero error, within the zero target, so TOTINT
// is extrapolated after every bisection: the table starts with I(0) and I(1),
// and the four DQEXT calls of passes 2 to 5 append I(2) ... I(5). The fourth
// is the first whose error is not the overflow limit, so it is accepted, and
// its error is above the zero target. B = 2^-1003 is so small that [0, B/32],
// bisected in pass 6, is too small to bisect: the loop ends there with the
// accepted value (the fourth extrapolation of I(0) ... I(5)) and the plain
// result I(6), E(6), which the final selection compares. Scaling by powers of
// two is exact, so every level is the same rule on values chosen per level.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <ios>

#include "extrapolation/qext.hpp"
#include "quadrature/qags.hpp"
#include "quadrature/qk21.hpp"
#include "runtime/extended.hpp"
#include "tests/qags_support.hpp"

namespace oscillg {
namespace {

using qags_testing::evaluations;
using qags_testing::integrate;
using qags_testing::Outcome;

constexpr double B = 0x1p-1003;  // [0, B 2^-5] = [0, 2^-1008] is too small to bisect
constexpr std::int32_t LEVELS = 7;        // [0, B] ... [0, B 2^-6]
constexpr std::int32_t NFUNC_SIX_BISECTIONS = 42 * 7 - 21;

// The values of one integrand: at the centre of [0, B 2^-k] and at its
// Kronrod abscissa NODE_CALL, for k = 0 ... 6.
struct Levels {
  std::array<double, LEVELS> centre;
  std::array<double, LEVELS> node;
};
const Levels* levels = nullptr;

// The abscissa of the 14th integrand call of the rule on [0, B] (one of its
// Kronrod-only abscissae, at about 0.035 B), moved up into [B/2, B) by
// doubling, and the number of doublings.
constexpr std::size_t NODE_CALL = 13;
double node_scaled = 0.0;
std::int32_t node_doublings = 0;

std::array<double, 21> abscissae{};
std::size_t calls = 0;
double record_abscissa(const double& x) {
  abscissae[calls++] = x;
  return 0.0;
}

void find_node() {
  calls = 0;
  double integral, error, absint, devint;
  QK21(record_abscissa, 0.0, B, integral, error, absint, devint);
  node_scaled = abscissae[NODE_CALL];
  node_doublings = 0;
  while (node_scaled < B * 0.5) {
    node_scaled = node_scaled * 2.0;
    ++node_doublings;
  }
}

// x in (0, B) doubled until it reaches [B/2, B): the centre of [0, B 2^-k]
// arrives at B/2 after k doublings, the abscissa of [0, B 2^-k] at
// node_scaled after k + node_doublings (the rule's abscissae on [0, B 2^-k]
// are those on [0, B] times 2^-k, exactly).
double nested_spikes(const double& x) {
  ++evaluations;
  if (!(x > 0.0 && x < B)) return 0.0;
  double y = x;
  std::int32_t doublings = 0;
  while (y < B * 0.5) {
    y = y * 2.0;
    ++doublings;
  }
  if (y == B * 0.5 && doublings < LEVELS) return levels->centre[static_cast<std::size_t>(doublings)];
  const std::int32_t k = doublings - node_doublings;
  if (y == node_scaled && k >= 0 && k < LEVELS) return levels->node[static_cast<std::size_t>(k)];
  return 0.0;
}

// The rule on the leftmost interval of level k.
struct Rule {
  double INTEGRAL, ERREST;
};
Rule leftmost(std::int32_t k) {
  double upper = B;
  for (std::int32_t j = 0; j < k; ++j) upper = upper * 0.5;
  Rule r{};
  double absint, devint;
  QK21(nested_spikes, 0.0, upper, r.INTEGRAL, r.ERREST, absint, devint);
  return r;
}

// The fourth extrapolation of I(0) ... I(5), on a table of its own fed as
// QAGS feeds its table.
Rule fourth_extrapolation() {
  EpsilonTable table{};
  LastThree last3{};
  std::int32_t n = 2, ncalls = 0;
  Rule r{};
  table(1) = leftmost(0).INTEGRAL;
  table(2) = leftmost(1).INTEGRAL;
  for (std::int32_t k = 2; k <= 5; ++k) {
    n = n + 1;
    table(n) = leftmost(k).INTEGRAL;
    DQEXT(n, table, r.INTEGRAL, r.ERREST, last3, ncalls);
  }
  return r;
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Values found by searching over consecutive doubles.
//
// The extrapolated value is exactly 0 and its error equals the error sum:
// from level 1 on the values are the same, and the centre value makes I(1)
// the power of two 2^-305, so I(1), I(2), ... halve exactly and the last
// three DQEXT calls extrapolate them to exactly 0, whatever I(0), whose
// centre value differs. The fourth call's error is then the distance of 0
// from the first call's result (the other two are 0), and the level-0 centre
// value makes that equal to E(6) = E(1)/32, bit for bit.
const Levels ZERO_VALUE_ERROR_EQUAL = {
    {0x1.b349859bcd10ap+702, 0x1.a58d4b7fec25ap+702, 0x1.a58d4b7fec25ap+702,
     0x1.a58d4b7fec25ap+702, 0x1.a58d4b7fec25ap+702, 0x1.a58d4b7fec25ap+702,
     0x1.a58d4b7fec25ap+702},
    {0x1.247ae147ae148p+698, 0x1.247ae147ae148p+698, 0x1.247ae147ae148p+698,
     0x1.247ae147ae148p+698, 0x1.247ae147ae148p+698, 0x1.247ae147ae148p+698,
     0x1.247ae147ae148p+698}};
// Levels 0 to 5 vary by a few percent, so the accepted value and its error
// are nonzero; the level-6 values make E(6) / I(6), rounded to 64 bits, the
// same number as ANSERR / ANSWER, while E(6) ANSWER and ANSERR I(6), each
// rounded to 64 bits, differ.
const Levels RELATIVE_ERRORS_EQUAL = {
    {0x1.b777777777778p+702, 0x1.aaaaaaaaaaaabp+702, 0x1.aeeeeeeeeeeefp+702,
     0x1.a222222222222p+702, 0x1.b111111111111p+702, 0x1.accccccccccccp+702,
     0x1.653bdc24c297p+704},
    {0x1.3c6a7ef9db22dp+698, 0x1.3333333333333p+698, 0x1.3645a1cac0831p+698,
     0x1.2d0e560418937p+698, 0x1.37ced916872afp+698, 0x1.34bc6a7ef9db1p+698,
     -0x1.bc35884eac736p+705}};

class QAGSFinalSelection : public ::testing::Test {
 protected:
  void SetUp() override { find_node(); }
};

// The accepted value is exactly 0 (the plain sum I(6) is not), and its error
// equals the error sum E(6): it is not larger, so the selection keeps the
// extrapolated value, and as TOTINT is not 0 the divergence test runs: the
// ratio 0 / TOTINT is below 0.01 and the call returns 0 with code 5. Keeping
// it without the test would return code 3; preferring the plain sum on
// equal errors, or comparing the relative errors (a division by |ANSWER| =
// 0), would return I(6) with code 3.
TEST_F(QAGSFinalSelection, ZeroValueWithTheErrorOfThePlainSumIsKeptAndTestedForDivergence) {
  levels = &ZERO_VALUE_ERROR_EQUAL;
  ASSERT_EQ(leftmost(1).INTEGRAL, 0x1p-305);  // I(1), half of 2^-304
  const Rule plain = leftmost(6);
  const Rule extrapolated = fourth_extrapolation();
  ASSERT_EQ(extrapolated.INTEGRAL, 0.0);
  ASSERT_NE(plain.INTEGRAL, 0.0);
  ASSERT_EQ(bits(extrapolated.ERREST), bits(plain.ERREST));

  const Outcome r = integrate(nested_spikes, 0.0, B, 0.0, 0.0);
  EXPECT_EQ(r.ICODE, 5);
  EXPECT_EQ(r.NFUNC, NFUNC_SIX_BISECTIONS);
  EXPECT_EQ(r.NFUNC, r.evaluations);
  EXPECT_EQ(bits(r.ANSWER), bits(0.0)) << std::hexfloat << r.ANSWER;
  EXPECT_EQ(bits(r.ANSERR), bits(plain.ERREST)) << std::hexfloat << r.ANSERR;
}

// The relative errors of the accepted value and of the plain sum, as the
// quotients ANSERR / |ANSWER| and TOTERR / |TOTINT| rounded to 64 bits, are
// equal: the accepted value is not worse, so it is kept, and the divergence
// test fails on TOTERR > |TOTINT| (code 5). Preferring the plain sum on a tie,
// or comparing the cross products ANSERR |TOTINT| and TOTERR |ANSWER| (which
// differ in their 64-bit roundings), would return I(6) with code 3.
TEST_F(QAGSFinalSelection, EqualRelativeErrorsAsQuotientsKeepTheExtrapolatedValue) {
  levels = &RELATIVE_ERRORS_EQUAL;
  const Rule plain = leftmost(6);
  const Rule extrapolated = fourth_extrapolation();
  const ext extrapolated_relative = ext(extrapolated.ERREST) / abs(ext(extrapolated.INTEGRAL));
  const ext plain_relative = ext(plain.ERREST) / abs(ext(plain.INTEGRAL));
  ASSERT_TRUE(extrapolated_relative == plain_relative);
  ASSERT_FALSE(ext(extrapolated.ERREST) * abs(ext(plain.INTEGRAL)) ==
               ext(plain.ERREST) * abs(ext(extrapolated.INTEGRAL)));
  ASSERT_GT(plain.ERREST, plain.INTEGRAL);

  const Outcome r = integrate(nested_spikes, 0.0, B, 0.0, 0.0);
  EXPECT_EQ(r.ICODE, 5);
  EXPECT_EQ(r.NFUNC, NFUNC_SIX_BISECTIONS);
  EXPECT_EQ(r.NFUNC, r.evaluations);
  EXPECT_EQ(bits(r.ANSWER), bits(extrapolated.INTEGRAL)) << std::hexfloat << r.ANSWER;
  EXPECT_EQ(bits(r.ANSERR), bits(extrapolated.ERREST)) << std::hexfloat << r.ANSERR;
}

}  // namespace
}  // namespace oscillg
