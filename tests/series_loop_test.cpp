// The series loop SUMSERIES on small fixtures that reach the paths the
// program's own run never takes: a count lowered by DQEXT, a step without a
// row, a stop on equality, a stop through DQEXT's convergence return, the end
// at MAXSTEP without convergence, and the rounding of the partial sum.
//
// Fixture: the cut points are 1, 2, 3, ... and the integrand is constant on
// each piece [k - 1, k], equal to the chosen term k. The 21-point rule
// integrates a constant exactly, so QAGS returns each term as it is, with one
// rule application (21 evaluations); the rows hold the terms themselves. The
// expected values of the extrapolation follow from the epsilon algorithm's
// rules worked by hand in the comments (RELPREC = 1.0E-15).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <vector>

#include "driver/oscillg.hpp"

namespace oscillg {
namespace {

const double OVERLIM = std::bit_cast<double>(std::uint64_t{0x7FEFFFFFFFFFFFFB});

struct Row {
  std::int32_t ISTEP;
  double TERM, PSUM, SERLIM, SERERR;
  std::int32_t NEVTOT;
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
  *os << std::setprecision(17) << "{step " << r.ISTEP << ", term " << r.TERM << ", psum " << r.PSUM << ", serlim "
      << r.SERLIM << ", sererr " << r.SERERR << ", nevtot " << r.NEVTOT << "}";
}

// What one run of the loop saw and produced.
std::vector<double> terms;            // term k is terms[k - 1]
std::vector<std::int32_t> cut_calls;  // the indices asked of the cut points, in order
std::vector<Row> rows;

double piecewise_constant(const double& X) {
  const auto k = static_cast<std::size_t>(std::floor(X));  // X lies inside piece k + 1
  return k < terms.size() ? terms[k] : std::numeric_limits<double>::quiet_NaN();
}

double integer_cut(const std::int32_t& ISTEP) {
  cut_calls.push_back(ISTEP);
  return ISTEP;
}

void capture(const std::int32_t& ISTEP, const double& TERM, const double& PSUM,
             const double& SERLIM, const double& SERERR, const std::int32_t& NEVTOT) {
  rows.push_back({ISTEP, TERM, PSUM, SERLIM, SERERR, NEVTOT});
}

void run(const std::vector<double>& chosen_terms, const SeriesConstants& K) {
  terms = chosen_terms;
  cut_calls.clear();
  rows.clear();
  SUMSERIES(piecewise_constant, integer_cut, K, capture);
}

std::vector<std::int32_t> steps_up_to(std::int32_t last) {
  std::vector<std::int32_t> steps;
  for (std::int32_t k = 1; k <= last; ++k) steps.push_back(k);
  return steps;
}

SeriesConstants with_tolerance(double ABSTOL, std::int32_t MAXSTEP) {
  SeriesConstants K = OSCILLG_SERIES;
  K.ABSTOL = ABSTOL;
  K.MAXSTEP = MAXSTEP;
  return K;
}

// The partial sums 1, 1.5, 1.75, ... of the geometric series 1 + 1/2 + ...
std::vector<double> geometric_terms() {
  std::vector<double> t;
  for (int k = 0; k < 50; ++k) t.push_back(std::ldexp(1.0, -k));
  return t;
}

// Terms 1, 1, then 0 at every odd step and 1/2, 1/4, 1/8, ... at the even
// ones: the partial sums 1, 2, 2, 2.5, 2.5, 2.75, 2.75, 2.875, 2.875, ...
// At each call the newest sum equals the one before it (eD = 0), so DQEXT
// leaves the scan by its first irregularity test and lowers the count to 1;
// the next step has count 2 and no call, the one after calls at count 3.
// With `scale` = 2^s every term, sum and estimate is scaled by 2^s exactly.
std::vector<double> lowering_terms(int scale = 0) {
  std::vector<double> t = {std::ldexp(1.0, scale), std::ldexp(1.0, scale)};
  for (int k = 1; t.size() < 50; ++k) {
    t.push_back(0.0);
    t.push_back(std::ldexp(1.0, scale - k));
  }
  return t;
}

// Rows of the lowering fixture at steps 3, 5, 7, 9. A lowered scan returns
// the newest element with OVERLIM during the first three calls; the fourth
// call's estimate is the distance to the three results before it:
// |2.875 - 2.75| + |2.875 - 2.5| + |2.875 - 2| = 0.125 + 0.375 + 0.875 = 1.375.
const std::vector<Row> kLoweredRows = {
    {3, 0.0, 2.0, 2.0, OVERLIM, 63},
    {5, 0.0, 2.5, 2.5, OVERLIM, 105},
    {7, 0.0, 2.75, 2.75, OVERLIM, 147},
    {9, 0.0, 2.875, 2.875, 1.375, 189},
};

TEST(SeriesLoop, LoweredCountKeepsStepNumbersAndSkipsTheRowOfCountTwo) {
  run(lowering_terms(), with_tolerance(1.0, 9));
  // Steps 4, 6 and 8 follow a call that left the count at 1: count 2, no call,
  // no row, and the loop goes on. Rows carry ISTEP, not the count (3 each time).
  EXPECT_EQ(rows, kLoweredRows);
  EXPECT_EQ(cut_calls, steps_up_to(9));
}

TEST(SeriesLoop, ErrorEstimateEqualToTheToleranceStops) {
  run(lowering_terms(), with_tolerance(1.375, 50));
  EXPECT_EQ(rows, kLoweredRows);
  EXPECT_EQ(cut_calls, steps_up_to(9)) << "the loop went on after SERERR == ABSTOL";
}

TEST(SeriesLoop, ErrorEstimateOneUlpAboveTheToleranceGoesOn) {
  // Ends at MAXSTEP = 10, a step with count 2: its piece is integrated, but it
  // writes no row, so the last row is that of step 9.
  run(lowering_terms(), with_tolerance(std::nextafter(1.375, 0.0), 10));
  EXPECT_EQ(rows, kLoweredRows);
  EXPECT_EQ(cut_calls, steps_up_to(10));
}

TEST(SeriesLoop, TheProgramsStopToleranceIsOneEMinusTwelve) {
  // The lowering fixture scaled by 2^-38: the estimates of the calls at steps
  // 9, 11, 13, 15 are 1.375, 0.6875, 0.34375, 0.171875 times 2^-38, that is
  // about 5.0E-12, 2.5E-12, 1.25E-12 and 6.25E-13: only the last is within
  // 1.0E-12.
  run(lowering_terms(-38), OSCILLG_SERIES);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows.back().ISTEP, 15);
  EXPECT_EQ(rows.back().SERERR, std::ldexp(0.171875, -38));
  EXPECT_EQ(rows[5].SERERR, std::ldexp(0.34375, -38));
  EXPECT_EQ(cut_calls, steps_up_to(15));
}

TEST(SeriesLoop, ConvergenceReturnOfTheThirdCallStops) {
  // With the program's own constants. Count 3: R = 2.0, OVERLIM (first call);
  // count 4: 2.0, OVERLIM; count 5: the scan's second step finds D = C = U =
  // 2.0 and returns at once, with the error floor 2.0 * RELPREC * 0.5 = 1.0E-15.
  run(geometric_terms(), OSCILLG_SERIES);
  const std::vector<Row> expected = {
      {3, 0.25, 1.75, 2.0, OVERLIM, 63},
      {4, 0.125, 1.875, 2.0, OVERLIM, 84},
      {5, 0.0625, 1.9375, 2.0, 1.0E-15, 105},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(cut_calls, steps_up_to(5));
}

TEST(SeriesLoop, EndsAtMaxstepWithoutConvergence) {
  run(geometric_terms(), with_tolerance(1.0E-12, 4));
  const std::vector<Row> expected = {
      {3, 0.25, 1.75, 2.0, OVERLIM, 63},
      {4, 0.125, 1.875, 2.0, OVERLIM, 84},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(cut_calls, steps_up_to(4));
}

TEST(SeriesLoop, RunsAllFiftyStepsWhenTheEstimateNeverMeetsTheTolerance) {
  // The lowering fixture with the program's constants: the estimates from the
  // fourth call on are 1.375, 0.6875, ... (halving), far above 1.0E-12. Calls
  // at the odd steps 3 ... 49; step 50 has count 2 and writes no row.
  run(lowering_terms(), OSCILLG_SERIES);
  ASSERT_EQ(rows.size(), 24u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].ISTEP, static_cast<std::int32_t>(3 + 2 * i));
    EXPECT_EQ(rows[i].SERLIM, rows[i].PSUM) << "step " << rows[i].ISTEP;
    EXPECT_GT(rows[i].SERERR, 1.0E-12) << "step " << rows[i].ISTEP;
    EXPECT_EQ(rows[i].NEVTOT, 21 * rows[i].ISTEP);
  }
  EXPECT_EQ(rows[3].SERERR, 1.375);
  EXPECT_EQ(rows[4].SERERR, 0.6875);  // |2.9375 - 2.875| + |2.9375 - 2.75| + |2.9375 - 2.5|
  EXPECT_EQ(cut_calls, steps_up_to(50));
}

// Halves of unit pieces: the integrand is halves[j] on [j / 2, (j + 1) / 2).
// A piece whose two halves differ has its jump at its midpoint: QAGS bisects
// it once, and the two constant halves meet the tolerance at once: 42 * 2 - 21
// = 63 evaluations, against 21 for a constant piece.
const double kHalves[] = {1.0, 1.0, 0.0, 1.0, 1.0, 1.0};
double halves(const double& X) { return kHalves[static_cast<std::size_t>(std::floor(2.0 * X))]; }

TEST(SeriesLoop, EvaluationCountAddsEachPiecesCount) {
  cut_calls.clear();
  rows.clear();
  SUMSERIES(halves, integer_cut, with_tolerance(1.0E-12, 3), capture);
  // Partial sums 1, 1.5, 2.5: one scan step, sigma = 1 / (1.5 - OVERLIM) + 1 / 1
  // - 1 / 0.5 = -1 (the first quotient vanishes in the sum), R = 1.5 - 1 = 0.5.
  const std::vector<Row> expected = {{3, 1.0, 2.5, 0.5, OVERLIM, 21 + 63 + 21}};
  EXPECT_EQ(rows, expected);
}

TEST(SeriesLoop, PartialSumIsRoundedOnceFromExtended) {
  // 0.5 + 0.5 + (2^-53 + 2^-103): at extended precision 1 + 2^-53 + 2^-103
  // rounds to 1 + 2^-53, which rounds to double as a tie, to even: 1.0. A sum
  // formed in double would round the exact value up, to 1 + 2^-52. (A term
  // whose last bits the rule's weights reproduce exactly: the row's TERM.)
  const double t3 = std::ldexp(1.0, -53) + std::ldexp(1.0, -103);
  run({0.5, 0.5, t3, 0.0}, with_tolerance(1.0E-12, 4));
  ASSERT_GE(rows.size(), 1u);
  EXPECT_EQ(rows[0].ISTEP, 3);
  EXPECT_EQ(rows[0].TERM, t3);
  EXPECT_EQ(rows[0].PSUM, 1.0);
}

// The Integrator form of the loop gives the QAGS form's rows, on the fixtures
// with a lowered count, a convergence return, the end at MAXSTEP, a rounded
// partial sum and a bisected piece.
void receive_row(void*, const SeriesRow& r) {
  rows.push_back({r.ISTEP, r.TERM, r.PSUM, r.SERLIM, r.SERERR, r.NEVTOT});
}

TEST(SeriesLoop, IntegratorFormGivesTheRowsOfTheQagsForm) {
  const std::vector<double> rounded = {0.5, 0.5, std::ldexp(1.0, -53) + std::ldexp(1.0, -103), 0.0};
  struct Case {
    INTEGRAND f;
    std::vector<double> terms;
    SeriesConstants K;
  };
  const Case cases[] = {{piecewise_constant, lowering_terms(), with_tolerance(1.0, 9)},
                        {piecewise_constant, geometric_terms(), OSCILLG_SERIES},
                        {piecewise_constant, lowering_terms(), OSCILLG_SERIES},
                        {piecewise_constant, rounded, with_tolerance(1.0E-12, 4)},
                        {halves, {}, with_tolerance(1.0E-12, 3)}};
  for (const Case& c : cases) {
    terms = c.terms;
    rows.clear();
    SUMSERIES(c.f, integer_cut, c.K, capture);
    const std::vector<Row> by_qags = rows;
    ASSERT_FALSE(by_qags.empty());
    rows.clear();
    Integrator integrator;
    SUMSERIES(integrator, c.f, integer_cut, c.K, {nullptr, receive_row});
    EXPECT_EQ(rows, by_qags) << "case " << (&c - cases);
  }
}

}  // namespace
}  // namespace oscillg
