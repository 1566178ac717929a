// QAGS: globally adaptive integration of f over [LOWER, UPPER] with
// extrapolation, aiming at the accuracy max(TOLABS, TOLREL * |integral|).
//
// Method. QK21 on the whole interval gives the first approximation; while the
// sum of the error estimates TOTERR misses the target ERRTOL, the subinterval
// with the largest estimate is bisected (both halves by QK21) and QSORT keeps
// the list ORDER ordered by estimate. The running sums TOTINT and TOTERR are
// updated by differences, never recomputed. On top of the bisection the loop
// works in phases: a subinterval is "large" when longer than SMALLW (0.375 of
// the interval at the start, halved after every extrapolation); once the next
// one to bisect is small, the large ones are bisected in decreasing order of
// error until their error sum BIGERR is within XTEST, and then TOTINT is
// appended to the epsilon table SEQTAB and extrapolated by DQEXT. A result
// whose error is below the best accepted so far is accepted. At the end the
// extrapolated value or the plain sum over the subintervals is returned.
//
// Arguments: f is only passed on to QK21. LOWER > UPPER is allowed (the
// integral then has the orientation of the limits). ANSWER, ANSERR are the
// result and its error estimate; NFUNC = 42 * NSUB - 21 integrand evaluations
// (0 on the input-error return); ICODE:
//   0 normal: the target met by the first estimate, by TOTERR or by an
//     accepted extrapolated value;
//   1 the list is full (NSUB = MAXSUB = 500);
//   2 round-off: the first estimate is at the rounding level yet above
//     ERRTOL; or stalled bisections (NSTALL + NSTALLX >= 10) or growing error
//     estimates (NGROW >= 20); or at least five stalled bisections during
//     extrapolation phases (IXRND = 3) when an extrapolated value was accepted;
//   3 a subinterval too small to bisect (its midpoint meets one of its ends);
//   4 more than five DQEXT calls without a gain while ANSERR < 1.0E-3 * TOTERR;
//   5 the extrapolated value fails the divergence test (the ratio
//     ANSWER / TOTINT outside [0.01, 100], or TOTERR > |TOTINT|);
//   6 both tolerances negative: nothing is computed, ANSWER = ANSERR = 0.
// Internally the codes 2 (from IXRND), 3, 4 and 5 are 3, 4, 5 and 6, mapped
// down by one at the end; the input error 6 is returned as it is.
//
// Facts a maintainer must not break:
// - Every assignment is rounded to double (the dbl(...) idiom); formulas run
//   in extended precision in the order written, e.g. TOTERR is
//   (TOTERR + PAIRERR) - WORSTERR. Comparisons are exact, and every strict or
//   non-strict comparison below is meant as written.
// - ERRTOL is binary32: each time, max(TOLABS, TOLREL * |x|) is rounded to
//   double and then to the nearest float, and compared widened (exactly).
//   XTEST starts as that float, but after an acceptance it is recomputed in
//   double and not rounded to float.
// - The working storage is static and fixed (no allocation; not reentrant).
//   Each call sets what it reads, except SEQLAST3 (the last three DQEXT
//   results), which QAGS never clears: it carries the previous call's values
//   into the next call (zero before the first call of the run).
// - TOTERR is kept by differences and can drift below zero by rounding; an
//   error sum at or below the target ends the loop like any other, so with a
//   zero target ANSERR can come back slightly negative (seen on a divergent
//   integrand, where the answer is then its principal value with ICODE 0).
//
// Situations with no outcome of their own, decided here:
// (a) A full epsilon table. DQEXT accepts counts 1 ... 50 and leaves at most
//     49 except after a convergence return at 50. If an extrapolation would
//     then append a 51st element, DQEXT is not called: the extrapolation is
//     switched off for the rest of the call (as when DQEXT leaves a single
//     element) and the loop starts a new collecting stage, so plain bisection
//     goes on from the largest error; the best accepted value stays and the
//     final selection runs as usual. SEQTAB is never overrun.
// (b) TOTINT = 0 at the divergence test. No division is made; the outcome is
//     the one IEEE arithmetic would give without trapping: ANSWER / 0 with
//     ANSWER != 0 is an infinite ratio and fails the test; 0 / 0 compares
//     false and passes the ratio tests, so only TOTERR > |TOTINT| = 0 fails.
// (c) A target max(TOLABS, TOLREL * |x|) beyond the binary32 range is rounded
//     as IEEE round-to-nearest does: above FLT_MAX but below the midpoint
//     2^128 - 2^103 between FLT_MAX and 2^128 it becomes FLT_MAX, from that
//     midpoint on (ties to even) +infinity, as does an infinite double. An
//     infinite target is met by every error estimate.
#include "quadrature/qags.hpp"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "extrapolation/qext.hpp"
#include "quadrature/qk21.hpp"
#include "quadrature/qmaco.hpp"
#include "quadrature/qsort.hpp"
#include "runtime/checked.hpp"
#include "runtime/extended.hpp"
#include "runtime/fixed_array.hpp"

namespace oscillg {

namespace {

constexpr std::int32_t MAXSUB = 500;  // capacity of the subinterval lists

// Termination codes as the loop sets them (codes above 2 are mapped down by
// one before the return; the input error is returned unmapped).
constexpr std::int32_t LIST_FULL = 1;
constexpr std::int32_t ROUNDOFF = 2;
constexpr std::int32_t ROUNDOFF_IN_EXTRAPOLATION = 3;
constexpr std::int32_t TOO_SMALL = 4;
constexpr std::int32_t NO_GAIN = 5;
constexpr std::int32_t DIVERGENT = 6;
constexpr std::int32_t INPUT_ERROR = 6;

constexpr std::int32_t NSEQ_LIMIT = 50;    // largest count DQEXT accepts on entry
constexpr std::int32_t STALL_LIMIT = 10;   // NSTALL + NSTALLX
constexpr std::int32_t GROW_LIMIT = 20;    // NGROW
constexpr std::int32_t GROW_FROM = 10;     // NGROW counts only when NSUB > 10
constexpr std::int32_t STALLX_LIMIT = 5;   // NSTALLX that sets IXRND
constexpr std::int32_t NOGAIN_LIMIT = 5;   // NNOGAIN

// The working storage of QAGS, static and fixed for the whole run. Entry k of
// SUBLO, SUBHI, SUBINT and SUBERR belongs to subinterval k; ORDER(k) is the
// subinterval with the k-th largest error estimate. SEQTAB is the epsilon
// table of the approximations. All of these are written by a call before it
// reads them. SEQLAST3, the last three results of DQEXT, is the exception:
// QAGS never clears it, so it keeps the values of the previous call of QAGS
// (zeros before the first call of the run), and DQEXT's fourth call in a call
// of QAGS can read them.
FixedArray<double, MAXSUB> SUBLO;
FixedArray<double, MAXSUB> SUBHI;
FixedArray<double, MAXSUB> SUBINT;
FixedArray<double, MAXSUB> SUBERR;
FixedArray<std::int32_t, MAXSUB> ORDER;
EpsilonTable SEQTAB;
LastThree SEQLAST3;

// Rounds the double target to the nearest binary32 value, ties to even, with
// the overflow of IEEE round-to-nearest made explicit: a finite value beyond
// FLT_MAX becomes FLT_MAX below the midpoint to 2^128 and infinity from it on.
float binary32(double value) {
  constexpr double OVERFLOW_MIDPOINT = 0x1.ffffffp127;  // FLT_MAX + half its spacing
  const double magnitude = std::fabs(value);
  if (!(magnitude > FLT_MAX)) return static_cast<float>(value);  // in range (or NaN)
  const float rounded =
      magnitude >= OVERFLOW_MIDPOINT ? std::numeric_limits<float>::infinity() : FLT_MAX;
  return value > 0 ? rounded : -rounded;
}

// The accuracy target max(TOLABS, TOLREL * |x|), rounded to double.
double target(const double& TOLABS, const double& TOLREL, const double& x) {
  return dbl(max(ext(TOLABS), ext(TOLREL) * abs(ext(x))));
}

// The ratio tests of the divergence test, R < 0.01 or R > 100 with
// R = ANSWER / TOTINT rounded once; for TOTINT = 0 the IEEE outcome without
// the division: an infinite ratio fails, 0 / 0 (NaN) passes.
bool ratio_fails(const double& ANSWER, const double& TOTINT) {
  constexpr double RATIO_LOW = 0.01;
  constexpr double RATIO_HIGH = 100.0;
  if (TOTINT == 0) return ANSWER != 0;
  const double R = dbl(ext(ANSWER) / TOTINT);
  return R < RATIO_LOW || R > RATIO_HIGH;
}

// How the bisection loop was left.
enum class LoopExit { SUMMATION, FINAL_SELECTION };

}  // namespace

void QAGS(INTEGRAND f, const double& LOWER, const double& UPPER, const double& TOLABS,
          const double& TOLREL, double& ANSWER, double& ANSERR, std::int32_t& NFUNC,
          std::int32_t& ICODE) {
  double RELPREC, UNDERLIM, OVERLIM;
  QMACO(RELPREC, UNDERLIM, OVERLIM);

  ICODE = 0;
  NFUNC = 0;
  std::int32_t NSUB = 0;
  ANSWER = 0;
  ANSERR = 0;
  SUBLO(1) = LOWER;
  SUBHI(1) = UPPER;
  SUBINT(1) = 0;
  SUBERR(1) = 0;
  if (TOLABS < 0 && TOLREL < 0) {
    ICODE = INPUT_ERROR;
    return;
  }
  std::int32_t IXRND = 0;

  // First approximation, straight into ANSWER and ANSERR.
  double ABSWHOLE, DEVWHOLE;
  QK21(f, LOWER, UPPER, ANSWER, ANSERR, ABSWHOLE, DEVWHOLE);
  const double FIRSTMAG = std::fabs(ANSWER);
  float ERRTOL = binary32(target(TOLABS, TOLREL, FIRSTMAG));
  NSUB = 1;
  SUBINT(1) = ANSWER;
  SUBERR(1) = ANSERR;
  ORDER(1) = 1;
  if (ANSERR <= ext(100.0) * RELPREC * ABSWHOLE && ANSERR > ERRTOL) ICODE = ROUNDOFF;
  if (ICODE != 0 || (ANSERR <= ERRTOL && ANSERR != DEVWHOLE) || ANSERR == 0) {
    NFUNC = checked_add(42 * NSUB, -21);  // the rule's values stand as they are
    return;
  }

  // Loop set-up. ANSERR = OVERLIM means: no extrapolated value accepted yet.
  double WORSTERR = ANSERR;
  std::int32_t IWORST = 1;
  double TOTINT = ANSWER;
  double TOTERR = ANSERR;
  ANSERR = OVERLIM;
  std::int32_t ORDPOS = 1;
  std::int32_t NSTALL = 0;
  std::int32_t NSTALLX = 0;
  std::int32_t NGROW = 0;
  std::int32_t SIGNFLAG = -1;
  if (FIRSTMAG >= (ext(1.0) - ext(50.0) * RELPREC) * ABSWHOLE) SIGNFLAG = 1;

  // Extrapolation state: the table starts with the first approximation, and
  // the first TOTINT is added in the first pass (the first DQEXT call is at
  // NSEQ = 3 with NSEQCALL = 0). SEQLAST3 is left as it is.
  SEQTAB(1) = ANSWER;
  std::int32_t NSEQCALL = 0;
  std::int32_t NSEQ = 2;
  std::int32_t NNOGAIN = 0;
  bool XACTIVE = false;
  bool XOFF = false;
  double SMALLW = 0, BIGERR = 0, XTEST = 0, XCORR = 0, SEQRES = 0, SEQERR = 0;

  auto is_large = [&](std::int32_t k) { return abs(ext(SUBHI(k)) - SUBLO(k)) > SMALLW; };

  LoopExit left_by = LoopExit::FINAL_SELECTION;
  for (NSUB = 2; NSUB <= MAXSUB; NSUB = checked_add(NSUB, 1)) {
    // Bisect the subinterval IWORST.
    const double SLEFT = SUBLO(IWORST);
    const double SMID = dbl((ext(SUBLO(IWORST)) + SUBHI(IWORST)) * 0.5);
    const double SRIGHT = SUBHI(IWORST);
    const double OLDERR = WORSTERR;
    double HALFINT1, HALFERR1, HALFDEV1, HALFINT2, HALFERR2, HALFDEV2, scratch;
    QK21(f, SLEFT, SMID, HALFINT1, HALFERR1, scratch, HALFDEV1);
    QK21(f, SMID, SRIGHT, HALFINT2, HALFERR2, scratch, HALFDEV2);

    // Running sums; SUBINT(IWORST) is still the parent's integral here.
    const double PAIRINT = dbl(ext(HALFINT1) + HALFINT2);
    const double PAIRERR = dbl(ext(HALFERR1) + HALFERR2);
    TOTERR = dbl((ext(TOTERR) + PAIRERR) - WORSTERR);
    TOTINT = dbl((ext(TOTINT) - SUBINT(IWORST)) + PAIRINT);

    // Round-off counting, skipped when either half's estimate is its DEVINT.
    if (HALFDEV1 != HALFERR1 && HALFDEV2 != HALFERR2) {
      if (abs(ext(SUBINT(IWORST)) - PAIRINT) <= ext(1.0E-5) * abs(ext(PAIRINT)) &&
          PAIRERR >= ext(0.99) * WORSTERR) {
        if (XACTIVE) {
          NSTALLX = checked_add(NSTALLX, 1);
        } else {
          NSTALL = checked_add(NSTALL, 1);
        }
      }
      if (NSUB > GROW_FROM && PAIRERR > WORSTERR) NGROW = checked_add(NGROW, 1);
    }

    SUBINT(IWORST) = HALFINT1;
    SUBINT(NSUB) = HALFINT2;
    ERRTOL = binary32(target(TOLABS, TOLREL, TOTINT));

    // Codes of this pass; the last assignment stands (4 over 1 over 2).
    if (checked_add(NSTALL, NSTALLX) >= STALL_LIMIT || NGROW >= GROW_LIMIT) ICODE = ROUNDOFF;
    if (NSTALLX >= STALLX_LIMIT) IXRND = ROUNDOFF_IN_EXTRAPOLATION;
    if (NSUB == MAXSUB) ICODE = LIST_FULL;
    if (max(abs(ext(SLEFT)), abs(ext(SRIGHT))) <= abs(ext(SMID)) + ext(10000.0) * UNDERLIM) {
      ICODE = TOO_SMALL;
    }

    // The half with the larger estimate keeps the number IWORST (the left one
    // on a tie); the other becomes subinterval NSUB.
    if (HALFERR2 > HALFERR1) {
      SUBLO(IWORST) = SMID;
      SUBLO(NSUB) = SLEFT;
      SUBHI(NSUB) = SMID;
      SUBINT(IWORST) = HALFINT2;
      SUBINT(NSUB) = HALFINT1;
      SUBERR(IWORST) = HALFERR2;
      SUBERR(NSUB) = HALFERR1;
    } else {
      SUBHI(IWORST) = SMID;
      SUBLO(NSUB) = SMID;
      SUBHI(NSUB) = SRIGHT;
      SUBERR(IWORST) = HALFERR1;
      SUBERR(NSUB) = HALFERR2;
    }
    QSORT(MAXSUB, NSUB, IWORST, WORSTERR, ArrayRef<const double>(SUBERR, NSUB),
          ArrayRef<std::int32_t>(ORDER, NSUB), ORDPOS);

    if (TOTERR <= ERRTOL) {
      left_by = LoopExit::SUMMATION;
      break;
    }
    if (ICODE != 0) break;

    // Extrapolation (ICODE = 0 here). The first pass only records.
    if (NSUB == 2) {
      SMALLW = dbl(abs(ext(UPPER) - LOWER) * 0.375);
      BIGERR = TOTERR;
      XTEST = ERRTOL;
      SEQTAB(2) = TOTINT;
      continue;
    }
    if (XOFF) continue;
    BIGERR = dbl(ext(BIGERR) - OLDERR);
    if (abs(ext(SMID) - SLEFT) > SMALLW) BIGERR = dbl(ext(BIGERR) + PAIRERR);
    if (!XACTIVE) {
      if (is_large(IWORST)) continue;  // still collecting: bisect the large worst one
      XACTIVE = true;
      ORDPOS = 2;
    }
    if (IXRND != ROUNDOFF_IN_EXTRAPOLATION && !(BIGERR <= XTEST)) {
      // Look for the next large subinterval in ORDER, from ORDPOS on.
      const std::int32_t KFROM = ORDPOS;
      std::int32_t KUPPER = NSUB;
      if (NSUB > 2 + MAXSUB / 2) KUPPER = MAXSUB + 3 - NSUB;
      bool found = false;
      for (std::int32_t k = KFROM; k <= KUPPER; ++k) {
        IWORST = ORDER(ORDPOS);
        WORSTERR = SUBERR(IWORST);
        if (is_large(IWORST)) {
          found = true;
          break;
        }
        ORDPOS = checked_add(ORDPOS, 1);
      }
      if (found) continue;  // the next pass bisects it, at place ORDPOS
    }

    if (NSEQ == NSEQ_LIMIT) {
      XOFF = true;  // the table is full: see (a) in the header
    } else {
      NSEQ = checked_add(NSEQ, 1);
      SEQTAB(NSEQ) = TOTINT;
      DQEXT(NSEQ, SEQTAB, SEQRES, SEQERR, SEQLAST3, NSEQCALL);
      NNOGAIN = checked_add(NNOGAIN, 1);
      if (NNOGAIN > NOGAIN_LIMIT && ANSERR < ext(1.0E-3) * TOTERR) ICODE = NO_GAIN;
      if (SEQERR < ANSERR) {
        NNOGAIN = 0;
        ANSERR = SEQERR;
        ANSWER = SEQRES;
        XCORR = BIGERR;
        XTEST = target(TOLABS, TOLREL, SEQRES);
        if (ANSERR <= XTEST) break;
      }
      if (NSEQ == 1) XOFF = true;
      if (ICODE == NO_GAIN) break;
    }

    // A new collecting stage, with large meaning half as long as before.
    IWORST = ORDER(1);
    WORSTERR = SUBERR(IWORST);
    ORDPOS = 1;
    XACTIVE = false;
    SMALLW = dbl(ext(SMALLW) * 0.5);
    BIGERR = TOTERR;
  }

  // Final selection between the extrapolated value and the plain sum.
  bool summation = left_by == LoopExit::SUMMATION || ANSERR == OVERLIM;
  if (!summation) {
    bool divergence_test = true;
    if (ICODE + IXRND != 0) {
      if (IXRND == ROUNDOFF_IN_EXTRAPOLATION) ANSERR = dbl(ext(XCORR) + ANSERR);
      if (ICODE == 0) ICODE = ROUNDOFF_IN_EXTRAPOLATION;
      if (ANSWER != 0 && TOTINT != 0) {
        summation = ext(ANSERR) / abs(ext(ANSWER)) > ext(TOTERR) / abs(ext(TOTINT));
      } else if (ANSERR > TOTERR) {
        summation = true;
      } else if (TOTINT == 0) {
        divergence_test = false;
      }
    }
    if (!summation && divergence_test) {
      constexpr double SIGN_TEST = 0.01;
      const bool small_and_cancelling =
          SIGNFLAG == -1 &&
          max(abs(ext(ANSWER)), abs(ext(TOTINT))) <= ext(SIGN_TEST) * ABSWHOLE;
      if (!small_and_cancelling &&
          (ratio_fails(ANSWER, TOTINT) || TOTERR > std::fabs(TOTINT))) {
        ICODE = DIVERGENT;
      }
    }
  }
  if (summation) {
    ANSWER = 0;
    for (std::int32_t k = 1; k <= NSUB; ++k) ANSWER = dbl(ext(ANSWER) + SUBINT(k));
    ANSERR = TOTERR;
  }
  if (ICODE > ROUNDOFF) ICODE = ICODE - 1;
  NFUNC = checked_add(42 * NSUB, -21);
}

}  // namespace oscillg
