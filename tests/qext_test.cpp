// DQEXT, the epsilon algorithm on a caller-owned table: hand-derived walks
// with exact values, every way a call changes the count, the error estimate and
// LAST3, and the table after each call checked against an independent
// epsilon table (odd columns included, in extended arithmetic) of the elements it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "extrapolation/qext.hpp"
#include "runtime/extended.hpp"
#include "tests/check_failure.hpp"

namespace oscillg {
namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Overflow limit and relative precision, as their bit patterns define them.
const double OVERLIM_VALUE = std::bit_cast<double>(std::uint64_t{0x7FEFFFFFFFFFFFFB});
const double RELPREC_VALUE = std::bit_cast<double>(std::uint64_t{0x3CD203AF9EE75616});

// One epsilon state, fed the way the driver feeds its partial sums: store each
// new element after the count and call from the third element on.
struct EpsilonState {
  std::int32_t NTAB = 0;
  EpsilonTable EXTAB{};
  double EXTRES = 0.0;
  double EXTERR = 0.0;
  LastThree LAST3{};
  std::int32_t NCALLS = 0;

  void call() { DQEXT(NTAB, EXTAB, EXTRES, EXTERR, LAST3, NCALLS); }
  // Returns whether DQEXT was called.
  bool append(double x) {
    NTAB = NTAB + 1;
    EXTAB(NTAB) = x;
    if (NTAB < 3) return false;
    call();
    return true;
  }
  // A table holding only raw elements, as before a first call.
  void load(const std::vector<double>& elements) {
    NTAB = static_cast<std::int32_t>(elements.size());
    for (std::int32_t j = 1; j <= NTAB; ++j) EXTAB(j) = elements[static_cast<std::size_t>(j - 1)];
  }
};

// The complete epsilon table of x_1 ... x_c by Wynn's rule with its odd
// columns: eps(-1, j) = 0, eps(0, j) = x_j,
// eps(k + 1, j) = eps(k - 1, j + 1) + 1 / (eps(k, j + 1) - eps(k, j)); an
// entry beyond a zero difference is infinite (the columns past the one where a
// sequence is reproduced exactly).
class ReferenceTable {
 public:
  explicit ReferenceTable(const std::vector<double>& x) : c_(static_cast<int>(x.size())) {
    columns_.push_back(std::vector<ext>(x.size() + 1, ext(0.0)));  // column -1
    columns_.push_back(std::vector<ext>(x.begin(), x.end()));  // column 0
    for (int k = 0; k + 1 < c_; ++k) {
      const std::vector<ext>& left = columns_[static_cast<std::size_t>(k)];
      const std::vector<ext>& here = columns_[static_cast<std::size_t>(k + 1)];
      std::vector<ext> next(here.size() - 1, ext(0.0));
      for (std::size_t j = 0; j < next.size(); ++j) {
        const ext difference = here[j + 1] - here[j];
        next[j] = difference == 0.0 ? ext(std::numeric_limits<double>::infinity())
                                    : left[j + 1] + ext(1.0) / difference;
      }
      columns_.push_back(next);
    }
  }
  // eps(column, first), first counted from 1 within the elements given.
  ext eps(int column, int first) const {
    return columns_.at(static_cast<std::size_t>(column + 1)).at(static_cast<std::size_t>(first - 1));
  }
  int size() const { return c_; }

 private:
  int c_;
  std::vector<std::vector<ext>> columns_;
};

// Relative distance of a stored cell from a reference entry.
double reldiff(double cell, ext ref) {
  return dbl(abs(ext(cell) - ref) / abs(ref));
}

// After a call that ends with the table maintenance, the table with count c is
// the newest and the previous diagonal of the epsilon table of its c elements:
// cell c - 2q holds eps(2q, c - 2q), cell c - 1 - 2q holds eps(2q, c - 1 - 2q).
void expect_layout(const EpsilonTable& table, const ReferenceTable& ref, double tol,
                   const std::string& where) {
  const int c = ref.size();
  for (int q = 0; 2 * q < c; ++q) {
    EXPECT_LE(reldiff(table(c - 2 * q), ref.eps(2 * q, c - 2 * q)), tol)
        << where << ": cell " << c - 2 * q << ", newest diagonal, column " << 2 * q;
    if (c - 1 - 2 * q >= 1) {
      EXPECT_LE(reldiff(table(c - 1 - 2 * q), ref.eps(2 * q, c - 1 - 2 * q)), tol)
          << where << ": cell " << c - 1 - 2 * q << ", previous diagonal, column " << 2 * q;
    }
  }
}

std::vector<double> last(const std::vector<double>& x, std::int32_t count) {
  return std::vector<double>(x.end() - count, x.end());
}

// The partial sums 1, 1.5, 1.75, ... of 1 + 1/2 + 1/4 + ... are exact, and so
// is every step of the scan on them: all values below are derived by hand.
TEST(Qext, GeometricSeriesWalkThrough) {
  EpsilonState s;
  EXPECT_FALSE(s.append(1.0));
  EXPECT_FALSE(s.append(1.5));
  EXPECT_EQ(s.NCALLS, 0);

  ASSERT_TRUE(s.append(1.75));  // count 3: Aitken's step makes 2.0 with candidate error 1.0
  EXPECT_EQ(s.NTAB, 3);
  EXPECT_EQ(s.EXTRES, 2.0);
  EXPECT_EQ(bits(s.EXTERR), bits(OVERLIM_VALUE));  // first call
  EXPECT_EQ(s.EXTAB(1), 2.0);
  EXPECT_EQ(s.EXTAB(2), 1.5);
  EXPECT_EQ(s.EXTAB(3), 1.75);
  EXPECT_EQ(s.LAST3(1), 2.0);
  EXPECT_EQ(s.NCALLS, 1);

  ASSERT_TRUE(s.append(1.875));  // count 4
  EXPECT_EQ(s.NTAB, 4);
  EXPECT_EQ(s.EXTRES, 2.0);
  EXPECT_EQ(bits(s.EXTERR), bits(OVERLIM_VALUE));
  const double after4[] = {2.0, 2.0, 1.75, 1.875};
  for (std::int32_t j = 1; j <= 4; ++j) EXPECT_EQ(s.EXTAB(j), after4[j - 1]) << "cell " << j;
  EXPECT_EQ(s.LAST3(2), 2.0);
  EXPECT_EQ(s.NCALLS, 2);

  ASSERT_TRUE(s.append(1.9375));  // count 5: step 2 finds D = C = U = 2.0 and converges
  EXPECT_EQ(s.NTAB, 5);
  EXPECT_EQ(s.EXTRES, 2.0);
  EXPECT_EQ(bits(s.EXTERR), bits(RELPREC_VALUE));  // floor 2.0 * RELPREC * 0.5, exactly RELPREC
  EXPECT_EQ(s.LAST3(3), 0.0);                      // not written by a convergence return
  EXPECT_EQ(s.NCALLS, 3);
  // The table as the scan left it: step 1's entry in cell 5, the parked element in cell 7.
  const double after5[] = {2.0, 2.0, 1.75, 1.875, 2.0};
  for (std::int32_t j = 1; j <= 5; ++j) EXPECT_EQ(s.EXTAB(j), after5[j - 1]) << "cell " << j;
  EXPECT_EQ(s.EXTAB(7), 1.9375);

  // A fourth call goes on from that table by the same steps. By hand: step 1
  // has D = 1.96875, C = 2.0 (cell 5), U = 1.875, SIGMA = -40, R = 1.975; step
  // 2 gives an entry near 4.0 whose candidate error is larger. The error is the
  // sum of the distances to LAST3 = {2.0, 2.0, 0.0}.
  ASSERT_TRUE(s.append(1.96875));
  EXPECT_EQ(s.NTAB, 6);
  EXPECT_EQ(s.EXTRES, 1.975);
  EXPECT_NEAR(s.EXTERR, 2.025, 4e-16);
  EXPECT_EQ(s.NCALLS, 4);
  EXPECT_EQ(s.LAST3(1), 2.0);
  EXPECT_EQ(s.LAST3(2), 0.0);
  EXPECT_EQ(s.LAST3(3), 1.975);
  EXPECT_EQ(s.EXTAB(6), 1.96875);
  EXPECT_EQ(s.EXTAB(4), 1.975);
  EXPECT_NEAR(s.EXTAB(2), 4.0, 1e-14);
}

// With fewer than three elements nothing is extrapolated: the newest element
// comes back with the overflow limit, and only NCALLS, EXTRES, EXTERR change.
TEST(Qext, CountBelowThreeChangesOnlyTheCallCountAndTheResults) {
  for (std::int32_t count : {1, 2}) {
    EpsilonState s;
    for (std::int32_t j = 1; j <= EXTAB_CELLS; ++j) s.EXTAB(j) = 100.0 + j;
    s.LAST3(1) = -1.0;
    s.LAST3(2) = -2.0;
    s.LAST3(3) = -3.0;
    s.NTAB = count;
    s.NCALLS = 7;
    s.call();
    EXPECT_EQ(s.NTAB, count);
    EXPECT_EQ(s.NCALLS, 8);
    EXPECT_EQ(s.EXTRES, 100.0 + count);
    EXPECT_EQ(bits(s.EXTERR), bits(OVERLIM_VALUE));
    for (std::int32_t j = 1; j <= EXTAB_CELLS; ++j) EXPECT_EQ(s.EXTAB(j), 100.0 + j) << "cell " << j;
    EXPECT_EQ(s.LAST3(1), -1.0);
    EXPECT_EQ(s.LAST3(2), -2.0);
    EXPECT_EQ(s.LAST3(3), -3.0);
  }
}

TEST(Qext, ThreeEqualElementsConvergeAtOnceWithTheFloorAsError) {
  EpsilonState s;
  s.LAST3(1) = -1.0;
  s.load({5.0, 5.0, 5.0});
  s.call();
  EXPECT_EQ(s.NTAB, 3);
  EXPECT_EQ(s.EXTRES, 5.0);
  // 5.0 * RELPREC * 0.5 rounded once (mpmath): about 2.5E-15.
  EXPECT_EQ(bits(s.EXTERR), 0x3CE6849B86A12B9Cu);
  EXPECT_EQ(bits(s.EXTAB(3)), bits(OVERLIM_VALUE));
  EXPECT_EQ(s.EXTAB(5), 5.0);
  EXPECT_EQ(s.LAST3(1), -1.0);
  EXPECT_EQ(s.NCALLS, 1);
}

// The convergence error is the sum of the two differences that met the test:
// 1, 1 + 4u, 1 + 8u (u = 2^-52) differ by 4u = 2^-50 < 1.0E-15 twice.
TEST(Qext, ConvergenceErrorIsTheSumOfTheTwoDifferences) {
  EpsilonState s;
  s.load({1.0, 1.0 + 0x1p-50, 1.0 + 0x1p-49});
  s.call();
  EXPECT_EQ(s.NTAB, 3);
  EXPECT_EQ(s.EXTRES, 1.0 + 0x1p-49);
  EXPECT_EQ(s.EXTERR, 0x1p-49);  // above the floor, about 5.0E-16
}

// Reals are compared exactly and every test is inclusive. Each pair below sits
// on either side of one comparison; the boundary values were found by search
// and confirmed with the mpmath model of the arithmetic, both by
// tools/search-qext-boundaries (D and the U of the SIGMA pair are a choice
// among the few doubles it lists that meet each condition).
struct BoundaryCase {
  const char* what;
  double x1, x2, x3;
  std::int32_t count;  // after the call at count 3
};

TEST(Qext, ComparisonsAreExactAndInclusive) {
  // D = 0x1.c6bf52634p-1 has max(|D|, |C|) * RELPREC = 2^-50 exactly.
  const double D = 0x1.c6bf52634p-1;
  const BoundaryCase cases[] = {
      {"|D - C| equal to its tolerance: irregular", 0.0, D - 0x1p-50, D, 1},
      {"|D - C| one unit above its tolerance: regular", 0.0, D - 0x1p-50 - 0x1p-53, D, 3},
      // C = 1 and SIGMA = 1/(C - W) + 1/8 ... - 1/(C - U) rounds to the double 1.0E-4 itself.
      {"|SIGMA * C| equal to 1.0E-4: irregular", -0x1.efe2901b7bde8p+3, 1.0, 17.46923828125, 1},
      {"|SIGMA * C| just above 1.0E-4: regular", -0x1.efe2901b7bdeap+3, 1.0, 17.46923828125, 3},
      // SIGMA = 8.0E-5 and C = 1.25: the product, carried at extended
      // precision, lies above 1.0E-4 by less than half a unit of it; rounded
      // to double it would be 1.0E-4 and irregular.
      {"|SIGMA * C| above 1.0E-4 by less than half its unit: regular", -1.0E30, 1.25,
       0x1.86a9fffffffffp+13, 3},
      // Convergence needs both differences within their tolerances, each
      // compared inclusively: |D - C| equal to its tolerance, C = U.
      {"|D - C| equal to its tolerance and C = U: converged", D - 0x1p-50, D - 0x1p-50, D, 3},
      // The tolerance of |D - C| is taken from the larger of D and C, here C.
      {"D below C by the tolerance of C: irregular", 0.0, D, D - 0x1p-50, 1},
  };
  for (const BoundaryCase& c : cases) {
    EpsilonState s;
    s.load({c.x1, c.x2, c.x3});
    s.call();
    EXPECT_EQ(s.NTAB, c.count) << c.what;
  }
}

// The test of |C - W| is inclusive too; it first matters in step 2, where W
// is a table entry (in step 1 it is the overflow limit). At count 5, step 1
// runs on cells 3, 4, 5 and makes R = 4 + 1/SIGMA; step 2 has C = cell 2 and
// W = cell 3, with |C - W| equal to its tolerance: irregular at step 2, count 3.
TEST(Qext, WDifferenceEqualToItsToleranceIsIrregularAtStepTwo) {
  const double D = 0x1.c6bf52634p-1;  // max(|D|, |C|) * RELPREC = 2^-50, as above
  EpsilonState s;
  s.load({0.5, D - 0x1p-50, D, 4.0, 5.0});
  s.call();
  EXPECT_EQ(s.NTAB, 3);
  EpsilonState nudged;  // one unit further apart: regular, the scan runs through
  nudged.load({0.5, D - 0x1p-50 - 0x1p-53, D, 4.0, 5.0});
  nudged.call();
  EXPECT_EQ(nudged.NTAB, 5);
}

// Table 1.5, 1, 0, 1, 0 at count 5: step 1 makes 0.5 and step 2 makes 2.0, both
// with candidate error exactly 2.5. The tie goes to the higher column.
TEST(Qext, CandidateErrorTieGoesToTheHigherColumn) {
  EpsilonState s;
  s.load({1.5, 1.0, 0.0, 1.0, 0.0});
  s.call();
  EXPECT_EQ(s.NTAB, 5);
  EXPECT_EQ(s.EXTRES, 2.0);
  const double after[] = {2.0, 1.0, 0.5, 1.0, 0.0};
  for (std::int32_t j = 1; j <= 5; ++j) EXPECT_EQ(s.EXTAB(j), after[j - 1]) << "cell " << j;
}

// Irregular already in the first scan step: the table shrinks to the newest
// element, which is also the result (no step improved on it).
struct FirstStepIrregularity {
  const char* why;
  double x1, x2, x3;
};

TEST(Qext, IrregularInTheFirstStepKeepsOnlyTheNewestElement) {
  const FirstStepIrregularity cases[] = {
      {"D equals C (first test)", 1.0, 2.0, 2.0},
      {"C equals U but not D (first test)", 1.0, 1.0, 2.0},
      {"C equals the overflow limit standing in for W (first test)", 1.0, OVERLIM_VALUE, 2.0},
      {"C is zero, so SIGMA * C is (second test)", 1.0, 0.0, 3.0},
      {"arithmetic progression: SIGMA is exactly zero (second test)", 1.0, 2.0, 3.0},
  };
  for (const FirstStepIrregularity& c : cases) {
    EpsilonState s;
    s.load({c.x1, c.x2, c.x3});
    s.call();
    EXPECT_EQ(s.NTAB, 1) << c.why;
    EXPECT_EQ(s.EXTAB(1), c.x3) << c.why;
    EXPECT_EQ(s.EXTRES, c.x3) << c.why;
    EXPECT_EQ(bits(s.EXTERR), bits(OVERLIM_VALUE)) << c.why;
    EXPECT_EQ(s.LAST3(1), c.x3) << c.why;
    EXPECT_EQ(s.NCALLS, 1) << c.why;
    EXPECT_TRUE(std::isfinite(s.EXTAB(1)));
  }
}

// 7.0 followed by S_j = 2 + sum over l = 1 ... k of (-1/(l+1))^j, j = 2 ... 2k+3:
// the epsilon algorithm is exact on a limit plus k geometric terms, so column
// 2k is 2 on every entry built from the pure part alone, and only the entry
// that uses 7.0 differs. At count 2k + 3 scan step i = k + 1 therefore meets
// D = C (first irregularity test) with U different, and the count becomes
// 2i - 1 = 2k + 1, keeping exactly the epsilon table of the last 2k + 1 elements.
TEST(Qext, IrregularAtALaterStepKeepsTheTableOfTheNewestElements) {
  for (int k = 1; k <= 4; ++k) {
    std::vector<double> x{7.0};
    for (int j = 2; j <= 2 * k + 3; ++j) {
      double v = 2.0;
      for (int l = 1; l <= k; ++l) v = v + std::pow(-1.0 / (l + 1), j);
      x.push_back(v);
    }
    const std::string where = "k = " + std::to_string(k);
    // The reference confirms the premise: column 2k is 2 except where 7.0 enters
    // (there it is off by far more than the tolerance 2 * RELPREC of the test).
    const ReferenceTable whole(x);
    const int n = 2 * k + 3;
    EXPECT_LE(dbl(abs(whole.eps(2 * k, 3) - 2.0)), 1e-14) << where;
    EXPECT_LE(dbl(abs(whole.eps(2 * k, 2) - 2.0)), 1e-14) << where;
    EXPECT_GT(dbl(abs(whole.eps(2 * k, 1) - 2.0)), 1e-12) << where;

    EpsilonState s;
    for (int j = 1; j <= n; ++j) {
      const std::int32_t before = s.NTAB + 1;
      if (!s.append(x[static_cast<std::size_t>(j - 1)])) continue;
      if (j < n) {
        EXPECT_EQ(s.NTAB, before) << where << ", call at count " << before;
      }
    }
    EXPECT_EQ(s.NTAB, 2 * k + 1) << where;
    expect_layout(s.EXTAB, ReferenceTable(last(x, s.NTAB)), 1e-14, where);
    EXPECT_NEAR(s.EXTRES, 2.0, 1e-14) << where;
  }
}

// j + sin j satisfies a linear recurrence of order four (roots 1, 1, e^i, e^-i),
// so in exact arithmetic the column-6 entry is infinite: at count 7 scan step 3
// finds SIGMA zero up to rounding, the second irregularity test fires and the
// count becomes 5; the next element brings it back to 6 and the pattern repeats.
TEST(Qext, SecondIrregularityTestAtStepThreeKeepsFiveCells) {
  std::vector<double> x;
  for (int j = 1; j <= 7; ++j) x.push_back(j + std::sin(static_cast<double>(j)));
  const ReferenceTable whole(x);
  const ext C = whole.eps(4, 2);
  EXPECT_LE(dbl(abs(C / (whole.eps(6, 1) - C))), 1.0E-4);  // the premise, independently

  EpsilonState s;
  for (double v : x) s.append(v);
  EXPECT_EQ(s.NTAB, 5);
  expect_layout(s.EXTAB, ReferenceTable(last(x, 5)), 1e-15, "j + sin j");
}

// A call at count 50 whose scan runs through returns count 49: the previous
// diagonal loses its oldest cell (its column 48, in cell 1) and every other cell
// of it moves down by one; the new diagonal fills the odd cells.
TEST(Qext, FullTableDropsItsOldestCellAndReturnsCount49) {
  std::uint64_t state = 12345;
  std::vector<double> x;
  for (int j = 1; j <= 50; ++j) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    x.push_back(static_cast<double>((state >> 40) % 1000) - 500.0);  // integers in -500 ... 499
  }
  EpsilonState s;
  for (int j = 1; j < 50; ++j) s.append(x[static_cast<std::size_t>(j - 1)]);
  ASSERT_EQ(s.NTAB, 49);
  const EpsilonTable before = s.EXTAB;

  s.append(x[49]);
  EXPECT_EQ(s.NTAB, 49);
  EXPECT_EQ(s.EXTAB(49), x[49]);
  for (std::int32_t c = 2; c <= 48; c += 2) EXPECT_EQ(s.EXTAB(c), before(c + 1)) << "cell " << c;
  // The new diagonal against the reference table of elements 2 ... 50. High
  // columns of random data amplify rounding, hence the wider tolerance.
  const ReferenceTable ref(last(x, 49));
  for (int q = 1; q <= 24; ++q) {
    EXPECT_LE(reldiff(s.EXTAB(49 - 2 * q), ref.eps(2 * q, 49 - 2 * q)), 1e-8) << "column " << 2 * q;
  }
}

// At count 50 the convergence return keeps the count (the one way a call ends
// with 50) and uses both working cells; an irregular exit gives an odd count.
TEST(Qext, CallsAtCount50) {
  EpsilonState converging;
  converging.load(std::vector<double>(50, 1.0));
  converging.call();
  EXPECT_EQ(converging.NTAB, 50);
  EXPECT_EQ(converging.EXTRES, 1.0);
  EXPECT_EQ(converging.EXTAB(52), 1.0);
  EXPECT_EQ(bits(converging.EXTAB(50)), bits(OVERLIM_VALUE));

  EpsilonState irregular;
  std::vector<double> x(50, 0.0);
  for (int j = 0; j < 50; ++j) x[static_cast<std::size_t>(j)] = 10.0 + j;
  x[48] = 3.0;
  x[49] = 3.0;  // D equals C in the first step
  irregular.load(x);
  irregular.call();
  EXPECT_EQ(irregular.NTAB, 1);
  EXPECT_EQ(irregular.EXTAB(1), 3.0);
}

// The caller's LAST3 is used as it stands: the early returns of the first calls
// leave their cells alone, and the fourth call sums the distances to whatever is
// there, even though its own scan step had a candidate error of only 0.5.
TEST(Qext, FourthCallUsesWhateverTheCallersLastThreeHeld) {
  EpsilonState s;
  s.LAST3(1) = 10.0;
  s.LAST3(2) = 20.0;
  s.LAST3(3) = 30.0;
  s.NTAB = 1;
  s.EXTAB(1) = 1.0;
  s.call();  // count 1
  s.NTAB = 2;
  s.EXTAB(2) = 1.5;
  s.call();  // count 2
  EXPECT_EQ(s.LAST3(1), 10.0);
  EXPECT_EQ(s.LAST3(2), 20.0);
  EXPECT_EQ(s.LAST3(3), 30.0);
  s.append(1.75);  // third call: writes LAST3(3)
  EXPECT_EQ(s.NCALLS, 3);
  EXPECT_EQ(s.LAST3(3), 2.0);
  s.append(1.875);  // fourth call: EXTRES = 2.0
  EXPECT_EQ(s.NCALLS, 4);
  EXPECT_EQ(s.EXTRES, 2.0);
  EXPECT_EQ(s.EXTERR, 0.0 + 18.0 + 8.0);  // |2 - 2| + |2 - 20| + |2 - 10|
  EXPECT_EQ(s.LAST3(1), 20.0);
  EXPECT_EQ(s.LAST3(2), 2.0);
  EXPECT_EQ(s.LAST3(3), 2.0);
}

TEST(Qext, ErrorFromTheLastThreeNeverFallsBelowTheFloor) {
  EpsilonState s;
  s.load({2.0, 1.5, 1.75, 1.875});  // as the geometric walk enters its call at count 4
  s.LAST3(1) = 2.0;
  s.LAST3(2) = 2.0;
  s.LAST3(3) = 2.0;
  s.NCALLS = 3;
  s.call();
  EXPECT_EQ(s.EXTRES, 2.0);
  EXPECT_EQ(bits(s.EXTERR), bits(RELPREC_VALUE));  // distances 0; floor 2.0 * RELPREC * 0.5
}

// Property walk over whole sequences fed as the driver feeds them. After every
// call: the count changed only in one of the documented ways; the table is the
// epsilon table of the newest NTAB elements; EXTRES is an entry of the newest
// diagonal, the one with the smallest candidate error in the reference table;
// EXTERR is the sum of the distances to the three previous results (from the
// fourth call on) and at least the floor. The lengths stop before the first
// convergence return, which leaves the table mid-scan.
struct WalkCase {
  const char* name;
  int length;
  double tol;  // agreement with the reference table
  double (*element)(int j);
};

double ln2_partial_sum(int j) {
  double s = 0.0;
  for (int l = 1; l <= j; ++l) s = s + ((l % 2 == 1) ? 1.0 : -1.0) / l;
  return s;
}
double j_plus_sin_j(int j) { return j + std::sin(static_cast<double>(j)); }
double random_integer(int j) {
  std::uint64_t state = 12345;
  for (int l = 1; l <= j; ++l) state = state * 6364136223846793005u + 1442695040888963407u;
  return static_cast<double>((state >> 40) % 1000) - 500.0;
}

TEST(Qext, TableCountAndErrorFollowTheirRulesOverWholeSequences) {
  const WalkCase cases[] = {
      {"ln 2 partial sums", 25, 1e-15, ln2_partial_sum},
      {"j + sin j", 55, 4e-15, j_plus_sin_j},
      // The high columns of random data amplify rounding: by element 55 the
      // routine's entries are off an 80-digit mpmath table by up to 1.4E-7.
      {"random integers", 55, 1e-6, random_integer},
  };
  for (const WalkCase& c : cases) {
    EpsilonState s;
    std::vector<double> x;
    std::vector<double> results;  // EXTRES of every call so far
    for (int j = 1; j <= c.length; ++j) {
      x.push_back(c.element(j));
      const std::int32_t n = s.NTAB + 1;
      if (!s.append(x.back())) continue;
      const std::string where = std::string(c.name) + ", element " + std::to_string(j);

      const std::int32_t count = s.NTAB;
      const bool kept = count == n;
      const bool shortened = count < n && count % 2 == 1;
      const bool full = n == 50 && count == 49;
      EXPECT_TRUE(kept || shortened || full) << where << ": count " << n << " -> " << count;

      const ReferenceTable ref(last(x, count));
      expect_layout(s.EXTAB, ref, c.tol, where);

      // EXTRES among the newest diagonal; the smallest reference candidate
      // error |D - C| + |R - D| + |C - U|, ties to the higher column.
      bool found = false;
      for (std::int32_t cell = count; cell >= 1; cell -= 2) found = found || s.EXTAB(cell) == s.EXTRES;
      EXPECT_TRUE(found) << where;
      ext best = std::numeric_limits<double>::infinity(), second = best;
      int best_q = 0;
      for (int q = 1; 2 * q + 1 <= count; ++q) {
        const int f = count - 2 * q;
        const ext D = ref.eps(2 * q - 2, f + 2), C = ref.eps(2 * q - 2, f + 1),
                          U = ref.eps(2 * q - 2, f), R = ref.eps(2 * q, f);
        const ext e = abs(D - C) + abs(R - D) + abs(C - U);
        if (e <= best) {
          second = best;
          best = e;
          best_q = q;
        } else if (e < second) {
          second = e;
        }
      }
      if (best_q > 0 && second > best * 1.001) {
        EXPECT_LE(reldiff(s.EXTRES, ref.eps(2 * best_q, count - 2 * best_q)), c.tol) << where;
      }

      const double floor = std::fabs(s.EXTRES) * RELPREC_VALUE * 0.5;
      EXPECT_GE(s.EXTERR, floor * (1.0 - 1e-15)) << where;
      if (results.size() >= 3) {
        const std::size_t r = results.size();
        const ext distances = abs(ext(s.EXTRES) - results[r - 1]) +
                              abs(ext(s.EXTRES) - results[r - 2]) +
                              abs(ext(s.EXTRES) - results[r - 3]);
        const double sum = dbl(distances);
        if (sum >= 2.0 * floor) {
          EXPECT_EQ(s.EXTERR, sum) << where;
        } else {
          EXPECT_NEAR(s.EXTERR, std::max(sum, floor), floor * 1e-15) << where;
        }
      } else {
        EXPECT_EQ(bits(s.EXTERR), bits(OVERLIM_VALUE)) << where;
      }
      results.push_back(s.EXTRES);
    }
  }
}

// Every rounding point and the order of every formula: EXTRES and EXTERR to the
// bit, from an mpmath model of the arithmetic (64-bit intermediates, double
// stores; tests/qext_emulation.py prints these rows). Evaluated in double
// throughout, the ln 2 walk would differ at elements 5 to 11 and 13, and the
// square roots from element 5 on.
struct EmulatedCall {
  int element;
  std::int32_t count;
  std::uint64_t extres, exterr;
};

void expect_walk(const std::vector<double>& x, const std::vector<EmulatedCall>& expected,
                 const char* name) {
  EpsilonState s;
  std::size_t next = 0;
  for (std::size_t j = 1; j <= x.size(); ++j) {
    if (!s.append(x[j - 1])) continue;
    ASSERT_LT(next, expected.size()) << name;
    const EmulatedCall& e = expected[next++];
    ASSERT_EQ(static_cast<std::size_t>(e.element), j) << name;
    EXPECT_EQ(s.NTAB, e.count) << name << ", element " << j;
    EXPECT_EQ(bits(s.EXTRES), e.extres) << name << ", element " << j;
    EXPECT_EQ(bits(s.EXTERR), e.exterr) << name << ", element " << j;
  }
  EXPECT_EQ(next, expected.size()) << name;
}

TEST(Qext, RoundingPointsMatchAnEmulationOfTheArithmetic) {
  std::vector<double> ln2;
  double sum = 0.0;
  for (int j = 1; j <= 25; ++j) {
    sum = sum + ((j % 2 == 1) ? 1.0 : -1.0) / j;
    ln2.push_back(sum);
  }
  expect_walk(ln2, {
      {3, 3, 0x3FE6666666666666u, 0x7FEFFFFFFFFFFFFBu},
      {4, 4, 0x3FE6186186186186u, 0x7FEFFFFFFFFFFFFBu},
      {5, 5, 0x3FE62FC962FC962Fu, 0x7FEFFFFFFFFFFFFBu},
      {6, 6, 0x3FE62DC9E2DC9E2Du, 0x3F8401181B7F3880u},
      {7, 7, 0x3FE62E4E0E8D8F8Bu, 0x3F67EC0895260700u},
      {8, 8, 0x3FE62E3FFB4585CCu, 0x3F306C9B400E0800u},
      {9, 9, 0x3FE62E435078B1D5u, 0x3F10F01C83ACE000u},
      {10, 10, 0x3FE62E42EA899E78u, 0x3EDCF26E3A380000u},
      {11, 11, 0x3FE62E4301574218u, 0x3EBB60067D480000u},
      {12, 12, 0x3FE62E42FE6AFDE3u, 0x3E8A36D5E4800000u},
      {13, 13, 0x3FE62E42FF0BD93Du, 0x3E676E7EFA000000u},
      {14, 14, 0x3FE62E42FEF63A5Du, 0x3E380F18A8000000u},
      {15, 15, 0x3FE62E42FEFABDAFu, 0x3E14ABD580000000u},
      {16, 16, 0x3FE62E42FEFA1D01u, 0x3DE63F8E00000000u},
      {17, 17, 0x3FE62E42FEFA3DCBu, 0x3DC2907000000000u},
      {18, 18, 0x3FE62E42FEFA391Cu, 0x3D94ABA000000000u},
      {19, 19, 0x3FE62E42FEFA3A0Du, 0x3D70DD8000000000u},
      {20, 20, 0x3FE62E42FEFA39EAu, 0x3D43480000000000u},
      {21, 21, 0x3FE62E42FEFA39F0u, 0x3D1EE00000000000u},
      {22, 17, 0x3FE62E42FEFA39EFu, 0x3CF2000000000000u},
      {23, 18, 0x3FE62E42FEFA39F0u, 0x3CCC000000000000u},
      {24, 15, 0x3FE62E42FEFA39EEu, 0x3CC4000000000000u},
      {25, 16, 0x3FE62E42FEFA39F0u, 0x3CB8F92781AF9DBEu},
                   }, "ln 2 partial sums");

  std::vector<double> roots;
  for (int j = 1; j <= 14; ++j) roots.push_back(std::sqrt(static_cast<double>(j)));
  expect_walk(roots, {
      {3, 3, 0x40063DEDED55B106u, 0x7FEFFFFFFFFFFFFBu},
      {4, 4, 0x400B83650DCBF55Eu, 0x7FEFFFFFFFFFFFFBu},
      {5, 5, 0x40122F443F8CDA3Cu, 0x7FEFFFFFFFFFFFFBu},
      {6, 6, 0x401527E40C6B2E23u, 0x401467BE6823DCFBu},
      {7, 7, 0x401941936BB16D26u, 0x4016ABDF70364464u},
      {8, 8, 0x401C63C2CD46E3C6u, 0x4014928CB02B35CDu},
      {9, 9, 0x40202ABCB02E1226u, 0x40163331DBB0EDD5u},
      {10, 10, 0x4021C7D476C3B579u, 0x4014B42B2F41CB9Eu},
      {11, 11, 0x4023B52A1B0A6FCAu, 0x4015F61787142BB8u},
      {12, 12, 0x402559FBF4687875u, 0x4014CC71367A63ECu},
      {13, 13, 0x40273FE2F57CE979u, 0x4015D15CB4803D66u},
      {14, 14, 0x4028EA0FCDE6A943u, 0x4014DE4CC9885422u},
                     }, "square roots");

  // Irregular exits and rows whose SIGMA and LAST3 distances are rounded
  // where a regrouping of them would round differently.
  for (const std::int32_t k : {1, 16}) {
    std::vector<double> residues;
    double partial = 0.0;
    for (std::int32_t j = 1; j <= 16; ++j) {
      partial = partial + static_cast<double>((j * k) % 97 - 48) / (97.0 * j);
      residues.push_back(partial);
    }
    if (k == 1) {
      expect_walk(residues, {
      {3, 3, 0xBFF2A8E83F5717C1u, 0x7FEFFFFFFFFFFFFBu},
      {4, 4, 0xBFF4D3224F2CDDB3u, 0x7FEFFFFFFFFFFFFBu},
      {5, 5, 0xBFF7B61A6449E56Au, 0x7FEFFFFFFFFFFFFBu},
      {6, 6, 0xBFF8F2CDDB0D3291u, 0x3FE74C893CB379AAu},
      {7, 7, 0xBFFA4F2CDDB0D15Fu, 0x3FE2E2F8151CFCDEu},
      {8, 8, 0xBFFAF1BF9AA7DBCAu, 0x3FD774A6CBBEA810u},
      {9, 9, 0xBFFB858AD214091Eu, 0x3FD173988B58EE80u},
      {10, 10, 0xBFFBC4E1E9D4BC1Bu, 0x3FC44173988BF050u},
      {11, 11, 0xBFFBEE0DB9450857u, 0x3FB8DFCD53E78020u},
      {12, 12, 0xBFFBF7DB33CE2F5Au, 0x3FA5E2E4C7980FC0u},
      {13, 13, 0xBFFBF7DB33CBE4E2u, 0x3F8E63624027E500u},
      {14, 14, 0xBFFBF7DB33CE2F5Au, 0x3F639AF516E2F600u},
      {15, 15, 0xBFFBF381703B039Cu, 0x3F6A1A956E718400u},
      {16, 16, 0xBFFBF5BEB304AF95u, 0x3F59D91169842C00u},
                         }, "residues k = 1");
    } else {
      expect_walk(residues, {
      {3, 1, 0xBFDA6449E59BB61Au, 0x7FEFFFFFFFFFFFFBu},
      {5, 3, 0xBFDECA56368AFF21u, 0x7FEFFFFFFFFFFFFBu},
      {6, 4, 0xBFE452579EE0DB94u, 0x7FEFFFFFFFFFFFFBu},
      {7, 5, 0xBFD0356C8CD7CEB4u, 0x3FE89984D9B08024u},
      {8, 6, 0xBFD3EA2B40535F36u, 0x3FE1A7B6D390C430u},
      {9, 7, 0xBFD2D7674C0C1893u, 0x3FD98206A5312F17u},
      {10, 8, 0xBFD2C4E517FCDD15u, 0x3FAE3A073C566000u},
      {11, 9, 0xBFD3F6ACDA1A8815u, 0x3FA2EC774F9A1B08u},
      {12, 10, 0xBFD69E38E82E7348u, 0x3FC48F62F4CFB836u},
      {13, 11, 0xBFCCE0A5BDF4355Fu, 0x3FD208D23D578864u},
      {14, 12, 0xBFD0CC5A958BAEE2u, 0x3FC6B0709B866397u},
      {15, 13, 0xBFD0137E408198D1u, 0x3FC1CD84BC7CDD53u},
      {16, 14, 0xBFCFFAB05CA785ADu, 0x3FA3916E45FB5168u},
                         }, "residues k = 16");
    }
  }

  // Elements near 1.0E-300: the error floor |EXTRES| * RELPREC * 0.5 is
  // subnormal, and it is rounded once, not first without the factor 0.5.
  std::vector<double> tiny;
  double power = 1.0E-300, partial = 0.0;
  for (std::int32_t j = 1; j <= 16; ++j) {
    power = power * (0.5 + 11 * 0.0001);
    partial = partial + power;
    tiny.push_back(partial);
  }
  expect_walk(tiny, {
      {3, 3, 0x01A58650F4F04C85u, 0x7FEFFFFFFFFFFFFBu},
      {4, 4, 0x01A58650F4F04C87u, 0x7FEFFFFFFFFFFFFBu},
      {5, 5, 0x01A58650F4F04C87u, 0x00000000060F0421u},
      {6, 6, 0x01A54095A1B0ADD4u, 0x01A5CC0C482FEB38u},
      {7, 7, 0x01A54C1CD2010BCDu, 0x01A591D82540AA80u},
      {8, 8, 0x01A58650F4F04C85u, 0x01A606406B1F2BEEu},
      {9, 3, 0x01A58650F4F04C86u, 0x014FFBDD8BB7DB00u},
      {10, 4, 0x01A58650F4F04C88u, 0x013D1A1177A06000u},
      {11, 5, 0x01A58650F4F04C85u, 0x000000000A000000u},
      {12, 6, 0x01A5853653E380BDu, 0x00FA7F19331AE000u},
      {13, 7, 0x01A585650D536DF3u, 0x00F034454D52F000u},
      {14, 8, 0x01A58650F4F04C87u, 0x00F034454D52F800u},
      {15, 3, 0x01A58650F4F04C87u, 0x00F034454D52F000u},
      {16, 4, 0x01A58650F4F04C88u, 0x00DD7CF39BD2E000u},
                    }, "tiny geometric");
}

// Two scan steps whose candidate errors |D - C| + |R - D| + |C - U| lie
// within a rounding of each other: the result is the entry of the step whose
// error, summed left to right at extended precision and rounded once, is not
// larger. Summing |R - D| + |C - U| first, or rounding |R - D| to double
// first, picks the other entry. Found by search; the expected values are
// those of tests/qext_emulation.py. tools/search-qext-candidate-error checks
// both tables and lists, given their first four cells, the fifth cells near
// the test's for which the rule and the alternative pick differently.
TEST(Qext, CandidateErrorIsSummedLeftToRightAndRoundedOnce) {
  const struct {
    double cells[5];
    std::int32_t count;
    std::uint64_t extres, exterr;
  } cases[] = {
      {{0x1.3c24ae84496bp-4, 0x1.f32340e3fb94dp-4, 0x1.2414a7f9afb46p+9, 0x1.21c7630dffe88p+9,
        0x1.e149338cb5398p-5},
       5, 0x40824195FFAFC0A0u, 0x7FEFFFFFFFFFFFFBu},
      {{-0x1.975730c2d6719p-1, 0x1.ce6dbd7612edp-3, 0x1.a39c22eb3fdb5p-3, 0x1.fd670e6b23826p+0,
        0x1.e4f200b75f5f7p-1},
       5, 0x3FCF95082B562F7Cu, 0x7FEFFFFFFFFFFFFBu},
  };
  for (const auto& c : cases) {
    EpsilonState s;
    s.load(std::vector<double>(std::begin(c.cells), std::end(c.cells)));
    s.call();
    EXPECT_EQ(s.NTAB, c.count);
    EXPECT_EQ(bits(s.EXTRES), c.extres) << s.EXTRES;
    EXPECT_EQ(bits(s.EXTERR), c.exterr);
  }
}

// Extrapolation quality on alternating series, fed as the driver does and
// stopped as it stops (EXTERR at most 1.0E-12). The partial sums still miss the
// limit by about 1/(2j); the extrapolated value is within EXTERR of it on every
// call from the fourth on.
struct SeriesCase {
  const char* name;
  double (*term)(int j);
  double limit;  // to double precision: the checks allow 1.0E-14
};

TEST(Qext, AcceleratesAlternatingSeriesWithAnHonestErrorEstimate) {
  const SeriesCase cases[] = {
      {"ln 2 = 1 - 1/2 + 1/3 - ...", [](int j) { return ((j % 2 == 1) ? 1.0 : -1.0) / j; },
       std::numbers::ln2},
      {"pi/4 = 1 - 1/3 + 1/5 - ...", [](int j) { return ((j % 2 == 1) ? 1.0 : -1.0) / (2 * j - 1); },
       std::numbers::pi / 4},
  };
  for (const SeriesCase& c : cases) {
    EpsilonState s;
    double sum = 0.0;
    int j = 0;
    bool stopped = false;
    while (!stopped && j < 50) {
      j = j + 1;
      sum = sum + c.term(j);
      if (!s.append(sum)) continue;
      const double error = std::fabs(s.EXTRES - c.limit);
      if (s.NCALLS >= 4) {
        EXPECT_LE(error, s.EXTERR) << c.name << ", element " << j;
      }
      stopped = s.EXTERR <= 1.0E-12;
    }
    ASSERT_TRUE(stopped) << c.name;
    EXPECT_LE(j, 20) << c.name;
    EXPECT_LE(std::fabs(s.EXTRES - c.limit), 1.0E-14) << c.name;
    EXPECT_GE(std::fabs(sum - c.limit), 0.01) << c.name;  // the partial sum itself
  }
}

// Line of the first source line of extrapolation/qext.cpp containing `text`.
int line_of(const std::string& text) {
  std::ifstream in(std::string(OSCILLG_SOURCE_DIR) + "/extrapolation/qext.cpp");
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.find(text) != std::string::npos) return number;
  }
  return -1;
}

// A count outside 1 ... 50 is outside the declared bounds of EXTAB: below 1
// (and from 53 on) when cell n is read as the first result, at 51 and 52 when
// the new element is parked in cell n + 2.
TEST(QextChecks, CountOutsideTheTableThrowsAtTheOffendingSubscript) {
  const int read_line = line_of("EXTRES = EXTAB(N);");
  const int park_line = line_of("EXTAB(N + 2) = EXTAB(N);");
  ASSERT_GT(read_line, 0);
  ASSERT_GT(park_line, 0);
  const struct {
    std::int32_t count;
    int line;
  } cases[] = {{0, read_line},  {-1, read_line},  {std::numeric_limits<std::int32_t>::min(), read_line},
               {51, park_line}, {52, park_line},  {53, read_line},
               {std::numeric_limits<std::int32_t>::max(), read_line}};
  for (const auto& c : cases) {
    EpsilonState s;
    s.NTAB = c.count;
    const std::string failure = testing_support::check_failure_of([&] { s.call(); });
    EXPECT_TRUE(testing_support::Matches(
        failure, "extrapolation/qext.cpp:" + std::to_string(c.line) + ": .*bounds"))
        << "count " << c.count;
  }
}

TEST(QextChecks, CallCountOverflowThrows) {
  EpsilonState s;
  s.load({1.0, 2.0, 4.0});
  s.NCALLS = std::numeric_limits<std::int32_t>::max();
  const std::string failure = testing_support::check_failure_of([&] { s.call(); });
  EXPECT_TRUE(testing_support::Matches(failure, "extrapolation/qext.cpp:[0-9]+: .*overflow.*"));
}

}  // namespace
}  // namespace oscillg
