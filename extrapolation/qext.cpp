// DQEXT: the epsilon algorithm, one new diagonal of the epsilon table per call.
//
// The caller owns the whole state and passes it on every call: the count NTAB
// (its newest sequence element is in cell NTAB of EXTAB), the table EXTAB, the
// results EXTRES and EXTERR, LAST3 (the results of the last three calls, oldest
// in cell 1) and NCALLS (calls made on this state so far). Between calls, with
// n = NTAB, cells n, n-2, n-4, ... hold the newest diagonal's even columns
// 0, 2, 4, ... and cells n-1, n-3, ... the previous diagonal's; odd columns are
// never stored. Each scan step takes the rhombus D (new diagonal), C (previous
// diagonal, same column), U (the diagonal before, same column) and W (two
// columns left of C; the overflow limit stands for the infinite column -2 in the
// first step) and forms the next even column directly,
//     R = C + 1/SIGMA,  SIGMA = 1/(C - W) + 1/(D - C) - 1/(C - U),
// keeping as EXTRES the entry with the smallest candidate error
// |D - C| + |R - D| + |C - U| (ties to the higher column).
//
// How a call leaves the count n it was entered with:
//   n < 3                                  n; only NCALLS, EXTRES, EXTERR change
//   the scan converges (D, C, U agree)     n; LAST3 untouched, table left mid-scan
//   irregular at scan step i               2i - 1; only the newest cells are kept
//   scan runs through                      n, except that a full table of 50 drops
//                                          its oldest cell and returns 49
// EXTERR is the overflow limit during the first three calls (NCALLS 1 to 3),
// then the sum of the distances from EXTRES to the three previous results,
// except on a convergence return, where it is the sum of the two differences
// that met the test; it is never below |EXTRES| * RELPREC * 0.5.
//
// Facts a maintainer must not break:
// - Every named working value (DELTD, ERRD, TOLD, DELTU, ERRU, TOLU, DELTW,
//   ERRW, TOLW, SIGMA, R, ERRCAN) is a double, rounded once where it is formed
//   from an extended-precision formula evaluated in the written order (SIGMA
//   summed left to right). Only the operands inside one formula stay extended:
//   the reciprocals in SIGMA, SIGMA * C in the irregularity test, 1/SIGMA in R,
//   |R - D| in ERRCAN, the three distances to LAST3 and |EXTRES| * RELPREC in
//   the floor; EXTERR is rounded where it is stored from each of its formulas.
//   Every comparison is exact.
// - No division by zero: a zero difference meets the convergence or the first
//   irregularity test, and SIGMA = 0 meets the second, before it is a divisor.
// - DQEXT keeps no state of its own and prints nothing. The count on entry
//   must lie in 1 ... 50: below 1 (or from 53 on) the read of cell n as the
//   first result, at 51 and 52 the parking of the new element in cell n + 2 is
//   a subscript outside the bounds of EXTAB, which ends the run with the fatal
//   run-time error.
#include "extrapolation/qext.hpp"

#include <cmath>

#include "runtime/checked.hpp"
#include "runtime/extended.hpp"
#include "runtime/qmaco.hpp"

namespace oscillg {

namespace {
constexpr std::int32_t MAXTAB = 50;     // largest count a call may be entered with
constexpr std::int32_t MINTAB = 3;      // fewest elements that are extrapolated
constexpr std::int32_t NLAST = 3;       // results kept in LAST3
constexpr double IRREG = 1.0E-4;        // bound of |SIGMA * C| below which the scheme is irregular
constexpr double FLOOR_FACTOR = 0.5;    // EXTERR >= |EXTRES| * RELPREC * FLOOR_FACTOR
}  // namespace

void DQEXT(std::int32_t& NTAB, EpsilonTable& EXTAB, double& EXTRES, double& EXTERR,
           LastThree& LAST3, std::int32_t& NCALLS) {
  double RELPREC;
  double UNDERLIM;  // fetched with the others, not used here
  double OVERLIM;
  QMACO(RELPREC, UNDERLIM, OVERLIM);

  const auto apply_error_floor = [&] {
    EXTERR = dbl(max(ext(EXTERR), abs(ext(EXTRES)) * RELPREC * FLOOR_FACTOR));
  };

  NCALLS = checked_add(NCALLS, 1);
  const std::int32_t N = NTAB;
  EXTERR = OVERLIM;
  EXTRES = EXTAB(N);
  if (N < MINTAB) {
    apply_error_floor();
    return;
  }

  // Park the new element two cells up; its cell stands for the infinite column
  // -2 in the first step. M steps reach the highest even column n elements give.
  EXTAB(N + 2) = EXTAB(N);
  const std::int32_t M = (N - 1) / 2;
  EXTAB(N) = OVERLIM;
  std::int32_t K = N;
  for (std::int32_t I = 1; I <= M; ++I) {
    const double D = EXTAB(K + 2);
    const double C = EXTAB(K - 1);
    const double U = EXTAB(K - 2);
    const double DELTD = dbl(ext(D) - C);
    const double ERRD = std::fabs(DELTD);
    const double TOLD = dbl(max(abs(ext(D)), abs(ext(C))) * RELPREC);
    const double DELTU = dbl(ext(C) - U);
    const double ERRU = std::fabs(DELTU);
    const double TOLU = dbl(max(abs(ext(C)), abs(ext(U))) * RELPREC);
    if (ERRD <= TOLD && ERRU <= TOLU) {
      // Converged: the table stays as the scan has left it, LAST3 untouched.
      EXTRES = D;
      EXTERR = dbl(ext(ERRD) + ERRU);
      apply_error_floor();
      return;
    }

    const double W = EXTAB(K);
    const double DELTW = dbl(ext(C) - W);
    const double ERRW = std::fabs(DELTW);
    const double TOLW = dbl(max(abs(ext(C)), abs(ext(W))) * RELPREC);
    if (ERRW <= TOLW || ERRD <= TOLD || ERRU <= TOLU) {
      NTAB = 2 * I - 1;
      break;
    }
    const double SIGMA = dbl(1.0 / ext(DELTW) + 1.0 / ext(DELTD) - 1.0 / ext(DELTU));
    if (abs(ext(SIGMA) * C) <= IRREG) {
      NTAB = 2 * I - 1;
      break;
    }

    const double R = dbl(ext(C) + 1.0 / ext(SIGMA));
    EXTAB(K) = R;
    K = K - 2;
    const double ERRCAN = dbl(ext(ERRD) + abs(ext(R) - D) + ERRU);
    if (ERRCAN <= EXTERR) {
      EXTERR = ERRCAN;
      EXTRES = R;
    }
  }

  // A full table that ran through drops its oldest cell.
  if (NTAB == MAXTAB) NTAB = MAXTAB - 1;
  // Move the new diagonal down by two cells, in increasing order: the parked
  // element returns to cell N, each new entry lands two cells below where it was made.
  std::int32_t B = (N % 2 == 1) ? 1 : 2;
  for (std::int32_t J = 1; J <= M + 1; ++J) {
    EXTAB(B) = EXTAB(B + 2);
    B = B + 2;
  }
  // A shortened count keeps the newest NTAB cells, moved down to cells 1 ... NTAB.
  if (NTAB != N) {
    for (std::int32_t J = 1; J <= NTAB; ++J) EXTAB(J) = EXTAB(N - NTAB + J);
  }

  if (NCALLS <= NLAST) {
    LAST3(NCALLS) = EXTRES;
    EXTERR = OVERLIM;
  } else {
    EXTERR = dbl(abs(ext(EXTRES) - LAST3(3)) + abs(ext(EXTRES) - LAST3(2)) +
                 abs(ext(EXTRES) - LAST3(1)));
    LAST3(1) = LAST3(2);
    LAST3(2) = LAST3(3);
    LAST3(3) = EXTRES;
  }
  apply_error_floor();
}

}  // namespace oscillg
