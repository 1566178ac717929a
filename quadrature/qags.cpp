// QAGS: globally adaptive integration of f over [LOWER, UPPER] with
// extrapolation, aiming at the accuracy max(TOLABS, TOLREL * |integral|).
// The arguments, the codes and the state kept between calls are stated in
// qags.hpp; this file says how.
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
// The routine in parts, each a member function of Integration, the state of
// one call: first_approximation (and the early finish), set_up_loop, then per
// pass bisect and extrapolate, then final_selection and sum_subintervals.
// Why the call ended is a Reason; code_of is the one mapping to the Code.
// The lists, the epsilon table and its last three results are the
// Integrator's Workspace; QAGS is one process-wide Integrator.
//
// Facts a maintainer must not break:
// - Every assignment is rounded to double (the dbl(...) idiom); formulas run
//   in extended precision in the order written, e.g. TOTERR is
//   (TOTERR + PAIRERR) - WORSTERR. Comparisons are exact, and every strict or
//   non-strict comparison below is meant as written (the tests pin them).
// - ERRTOL is binary32: each time, max(TOLABS, TOLREL * |x|) is rounded to
//   double and then to the nearest float, and compared widened (exactly).
//   XTEST starts as that float, but after an acceptance it is recomputed in
//   double and not rounded to float.
// - ANSWER and ANSERR are worked on in place: the first rule writes them, the
//   loop keeps the best accepted extrapolated value in them (ANSERR =
//   OVERLIM: none accepted yet).
// - TOTERR is kept by differences and can drift below zero by rounding; an
//   error sum at or below the target ends the loop like any other, so with a
//   zero target ANSERR can come back slightly negative (a divergent
//   integrand can end so, with its principal value as the answer, ICODE 0).
// - A result that is not finite is never reported as met or as any other
//   outcome: the test comes after every path has set ANSWER and ANSERR, so
//   it covers the early finish, the error sum, the extrapolated value and the
//   plain sum alike.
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

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "extrapolation/qext.hpp"
#include "quadrature/integrator.hpp"
#include "quadrature/qk21.hpp"
#include "quadrature/qsort.hpp"
#include "runtime/checked.hpp"
#include "runtime/extended.hpp"
#include "runtime/fixed_array.hpp"
#include "runtime/qmaco.hpp"

namespace oscillg {

// The working storage of an Integrator. Entry k of SUBLO, SUBHI, SUBINT and
// SUBERR belongs to subinterval k; ORDER(k) is the subinterval with the k-th
// largest error estimate. A call writes every entry before it reads it, with
// one exception: SEQLAST3, the last three results of DQEXT on SEQTAB, is
// never cleared between calls, because DQEXT's contract is that a call among
// the first three on a fresh table that returns early leaves its cell as it
// was, and the fourth call then measures its result against that cell: so
// the values of the previous call (zeros when fresh) can reach this call's
// results. busy is set for the duration of a call. The lists are left
// uninitialised when allocated (a call writes before it reads), so a large
// limit costs address space until a call uses the subintervals.
struct Integrator::Workspace {
  explicit Workspace(std::int32_t limit)
      : MAXSUB(limit), lists(new double[4 * static_cast<std::size_t>(limit)]),
        order(new std::int32_t[static_cast<std::size_t>(limit)]),
        SUBLO(lists.get(), limit), SUBHI(lists.get() + limit, limit),
        SUBINT(lists.get() + 2 * static_cast<std::size_t>(limit), limit),
        SUBERR(lists.get() + 3 * static_cast<std::size_t>(limit), limit),
        ORDER(order.get(), limit) {}

  const std::int32_t MAXSUB;  // capacity of the subinterval lists
  std::unique_ptr<double[]> lists;
  std::unique_ptr<std::int32_t[]> order;
  ArrayRef<double> SUBLO, SUBHI, SUBINT, SUBERR;
  ArrayRef<std::int32_t> ORDER;
  EpsilonTable SEQTAB{};
  LastThree SEQLAST3{};
  std::atomic<bool> busy{false};
};

namespace {

constexpr std::int32_t NSEQ_LIMIT = 50;    // largest count DQEXT accepts on entry
constexpr std::int32_t STALL_LIMIT = 10;   // NSTALL + NSTALLX
constexpr std::int32_t GROW_LIMIT = 20;    // NGROW
constexpr std::int32_t GROW_FROM = 10;     // NGROW counts only when NSUB > 10
constexpr std::int32_t STALLX_LIMIT = 5;   // NSTALLX that sets IXRND
constexpr std::int32_t NOGAIN_LIMIT = 5;   // NNOGAIN

// Why a call ended. Several reasons share a returned code; icode_of below is
// the only place that turns a reason into ICODE.
enum class Reason {
  TargetMet,              // no condition: the first estimate, the error sum or
                          // an accepted extrapolated value met the target
  ListFull,               // NSUB reached MAXSUB
  RoundOff,               // the first estimate at the rounding level, or
                          // stalled or growing bisections
  RoundOffExtrapolating,  // IXRND with no other reason, at the final selection
  TooSmall,               // a subinterval too small to bisect
  NoGain,                 // extrapolations without a gain
  Divergent,              // the divergence test failed
  BadInput,               // both tolerances negative
  NonFinite,              // ANSWER or ANSERR not finite, whatever else held
};

Code code_of(Reason reason) {
  switch (reason) {
    case Reason::TargetMet: return Code::Met;
    case Reason::ListFull: return Code::ListFull;
    case Reason::RoundOff: return Code::RoundOff;
    case Reason::RoundOffExtrapolating: return Code::RoundOff;
    case Reason::TooSmall: return Code::TooSmall;
    case Reason::NoGain: return Code::NoGain;
    case Reason::Divergent: return Code::Divergent;
    case Reason::BadInput: return Code::InputError;
    case Reason::NonFinite: return Code::NonFinite;
  }
  return Code::NonFinite;  // not reached: every reason is listed
}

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

enum class LoopExit {
  ErrorSumMet,  // TOTERR <= ERRTOL: the plain sum, without the final selection
  Other,        // a reason was set, or an extrapolation ended the loop
};
enum class Pass { Continue, LeaveLoop };
enum class Selection { PlainSum, Extrapolated };

// The state of one call: its arguments, the machine constants, and every
// scalar of the loop and of the extrapolation. Made afresh by every call, on
// the stack; each step sets what it reads. The Workspace's lists and epsilon
// table are the only other storage a call uses.
struct Integration {
  Integration(Integrator::Workspace& w, IntegrandRef f_, double LOWER_, double UPPER_,
              double TOLABS_, double TOLREL_)
      : MAXSUB(w.MAXSUB), SUBLO(w.SUBLO), SUBHI(w.SUBHI), SUBINT(w.SUBINT), SUBERR(w.SUBERR),
        ORDER(w.ORDER), SEQTAB(w.SEQTAB), SEQLAST3(w.SEQLAST3), f(f_), LOWER(LOWER_),
        UPPER(UPPER_), TOLABS(TOLABS_), TOLREL(TOLREL_) {}

  bool first_approximation();
  void set_up_loop();
  LoopExit bisection_loop();
  void bisect();
  Pass extrapolate();
  bool find_large();
  Selection final_selection();
  bool fails_divergence_test() const;
  void sum_subintervals();

  bool large(std::int32_t k) const { return abs(ext(SUBHI(k)) - SUBLO(k)) > SMALLW; }

  // The Workspace.
  const std::int32_t MAXSUB;
  const ArrayRef<double> SUBLO, SUBHI, SUBINT, SUBERR;
  const ArrayRef<std::int32_t> ORDER;
  EpsilonTable& SEQTAB;
  LastThree& SEQLAST3;

  // The arguments and the results.
  const IntegrandRef f;
  const double LOWER;
  const double UPPER;
  const double TOLABS;
  const double TOLREL;
  double ANSWER = 0;
  double ANSERR = 0;

  double RELPREC = 0, UNDERLIM = 0, OVERLIM = 0;
  Reason reason = Reason::TargetMet;

  // The first approximation and the bisection loop.
  double ABSWHOLE = 0, DEVWHOLE = 0, FIRSTMAG = 0;
  float ERRTOL = 0;  // binary32, see binary32()
  std::int32_t NSUB = 0;
  std::int32_t IWORST = 0;
  double WORSTERR = 0;
  std::int32_t ORDPOS = 0;
  double TOTINT = 0, TOTERR = 0;
  double SLEFT = 0, SMID = 0, SRIGHT = 0, OLDERR = 0;
  double HALFINT1 = 0, HALFERR1 = 0, HALFDEV1 = 0, HALFINT2 = 0, HALFERR2 = 0, HALFDEV2 = 0;
  double PAIRINT = 0, PAIRERR = 0;
  std::int32_t NSTALL = 0, NSTALLX = 0, NGROW = 0;
  bool IXRND = false;  // NSTALLX reached 5: round-off while extrapolating, for the final selection
  std::int32_t SIGNFLAG = -1;

  // The extrapolation.
  std::int32_t NSEQ = 0, NSEQCALL = 0, NNOGAIN = 0;
  double SEQRES = 0, SEQERR = 0;
  double SMALLW = 0, BIGERR = 0, XTEST = 0, XCORR = 0;
  bool XACTIVE = false;  // a phase of bisecting the large subintervals is under way
  bool XOFF = false;     // extrapolation switched off for the rest of the call
};

// The rule on the whole interval, straight into ANSWER and ANSERR, and the
// tests on it. Returns true when the call ends here with the rule's values.
bool Integration::first_approximation() {
  const Rule21 whole = qk21(f, LOWER, UPPER);
  ANSWER = whole.integral;
  ANSERR = whole.error;
  ABSWHOLE = whole.absint;
  DEVWHOLE = whole.devint;
  FIRSTMAG = std::fabs(ANSWER);
  ERRTOL = binary32(target(TOLABS, TOLREL, FIRSTMAG));
  NSUB = 1;
  SUBINT(1) = ANSWER;
  SUBERR(1) = ANSERR;
  ORDER(1) = 1;
  if (ANSERR <= ext(100.0) * RELPREC * ABSWHOLE && ANSERR > ERRTOL) reason = Reason::RoundOff;
  return reason != Reason::TargetMet || (ANSERR <= ERRTOL && ANSERR != DEVWHOLE) || ANSERR == 0;
}

// From here on ANSERR = OVERLIM means: no extrapolated value accepted yet.
// The epsilon table starts with the first approximation; the first TOTINT is
// added in the first pass, so the first DQEXT call is at NSEQ = 3 with
// NSEQCALL = 0. SEQLAST3 is left as it is.
void Integration::set_up_loop() {
  WORSTERR = ANSERR;
  IWORST = 1;
  TOTINT = ANSWER;
  TOTERR = ANSERR;
  ANSERR = OVERLIM;
  ORDPOS = 1;
  NSTALL = 0;
  NSTALLX = 0;
  NGROW = 0;
  SIGNFLAG = -1;
  if (FIRSTMAG >= (ext(1.0) - ext(50.0) * RELPREC) * ABSWHOLE) SIGNFLAG = 1;

  SEQTAB(1) = ANSWER;
  NSEQCALL = 0;
  NSEQ = 2;
  NNOGAIN = 0;
  XACTIVE = false;
  XOFF = false;
}

// One pass per bisection. The loop is always left by one of its exits, at
// the latest in the pass with NSUB = MAXSUB, which sets ListFull.
LoopExit Integration::bisection_loop() {
  for (NSUB = 2; NSUB <= MAXSUB; NSUB = checked_add(NSUB, 1)) {
    bisect();
    if (TOTERR <= ERRTOL) return LoopExit::ErrorSumMet;
    if (reason != Reason::TargetMet) return LoopExit::Other;
    if (extrapolate() == Pass::LeaveLoop) return LoopExit::Other;
  }
  return LoopExit::Other;
}

// Bisects the subinterval IWORST, updates the running sums, counts round-off,
// sets the reasons of this pass, stores the two halves and lets QSORT choose
// the next subinterval.
void Integration::bisect() {
  SLEFT = SUBLO(IWORST);
  SMID = dbl((ext(SUBLO(IWORST)) + SUBHI(IWORST)) * 0.5);
  SRIGHT = SUBHI(IWORST);
  OLDERR = WORSTERR;
  const Rule21 left = qk21(f, SLEFT, SMID);
  const Rule21 right = qk21(f, SMID, SRIGHT);
  HALFINT1 = left.integral;
  HALFERR1 = left.error;
  HALFDEV1 = left.devint;
  HALFINT2 = right.integral;
  HALFERR2 = right.error;
  HALFDEV2 = right.devint;

  // Running sums; SUBINT(IWORST) is still the parent's integral here.
  PAIRINT = dbl(ext(HALFINT1) + HALFINT2);
  PAIRERR = dbl(ext(HALFERR1) + HALFERR2);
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

  // Reasons of this pass; the last assignment stands (TooSmall over ListFull
  // over RoundOff).
  if (checked_add(NSTALL, NSTALLX) >= STALL_LIMIT || NGROW >= GROW_LIMIT) reason = Reason::RoundOff;
  if (NSTALLX >= STALLX_LIMIT) IXRND = true;
  if (NSUB == MAXSUB) reason = Reason::ListFull;
  if (max(abs(ext(SLEFT)), abs(ext(SRIGHT))) <= abs(ext(SMID)) + ext(10000.0) * UNDERLIM) {
    reason = Reason::TooSmall;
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
}

// The end of a pass that met neither the target nor a reason: collects the
// error of the large subintervals, chooses the next one to bisect in a phase,
// or appends TOTINT to SEQTAB and extrapolates.
Pass Integration::extrapolate() {
  if (NSUB == 2) {  // the first pass only records; both halves are large
    SMALLW = dbl(abs(ext(UPPER) - LOWER) * 0.375);
    BIGERR = TOTERR;
    XTEST = ERRTOL;
    SEQTAB(2) = TOTINT;
    return Pass::Continue;
  }
  if (XOFF) return Pass::Continue;
  BIGERR = dbl(ext(BIGERR) - OLDERR);
  if (abs(ext(SMID) - SLEFT) > SMALLW) BIGERR = dbl(ext(BIGERR) + PAIRERR);
  if (!XACTIVE) {
    if (large(IWORST)) return Pass::Continue;  // still collecting: bisect the large worst one
    XACTIVE = true;
    ORDPOS = 2;
  }
  if (!IXRND && !(BIGERR <= XTEST) && find_large()) {
    return Pass::Continue;  // the next pass bisects it, at place ORDPOS
  }

  if (NSEQ == NSEQ_LIMIT) {
    XOFF = true;  // the table is full: see (a) in the header
  } else {
    NSEQ = checked_add(NSEQ, 1);
    SEQTAB(NSEQ) = TOTINT;
    DQEXT(NSEQ, SEQTAB, SEQRES, SEQERR, SEQLAST3, NSEQCALL);
    NNOGAIN = checked_add(NNOGAIN, 1);
    if (NNOGAIN > NOGAIN_LIMIT && ANSERR < ext(1.0E-3) * TOTERR) reason = Reason::NoGain;
    if (SEQERR < ANSERR) {  // accepted
      NNOGAIN = 0;
      ANSERR = SEQERR;
      ANSWER = SEQRES;
      XCORR = BIGERR;
      XTEST = target(TOLABS, TOLREL, SEQRES);
      if (ANSERR <= XTEST) return Pass::LeaveLoop;
    }
    if (NSEQ == 1) XOFF = true;
    if (reason == Reason::NoGain) return Pass::LeaveLoop;
  }

  // A new collecting stage, with large meaning half as long as before.
  IWORST = ORDER(1);
  WORSTERR = SUBERR(IWORST);
  ORDPOS = 1;
  XACTIVE = false;
  SMALLW = dbl(ext(SMALLW) * 0.5);
  BIGERR = TOTERR;
  return Pass::Continue;
}

// Looks in ORDER, from place ORDPOS on, for a large subinterval and leaves it
// in IWORST and WORSTERR, ORDPOS at its place; QSORT keeps the order up to
// place MAXSUB + 3 - NSUB and not beyond, so the search stops there. Returns
// false when none is found (IWORST then is the last place examined, ORDPOS
// one past it).
bool Integration::find_large() {
  const std::int32_t KFROM = ORDPOS;
  std::int32_t KUPPER = NSUB;
  if (NSUB > 2 + MAXSUB / 2) KUPPER = MAXSUB + 3 - NSUB;
  for (std::int32_t k = KFROM; k <= KUPPER; ++k) {
    IWORST = ORDER(ORDPOS);
    WORSTERR = SUBERR(IWORST);
    if (large(IWORST)) return true;
    ORDPOS = checked_add(ORDPOS, 1);
  }
  return false;
}

// The choice between the best accepted extrapolated value (in ANSWER and
// ANSERR) and the plain sum, after a loop exit other than the error sum.
// Sets RoundOffExtrapolating (from IXRND) or Divergent.
Selection Integration::final_selection() {
  if (ANSERR == OVERLIM) return Selection::PlainSum;  // none accepted
  if (reason != Reason::TargetMet || IXRND) {
    if (IXRND) ANSERR = dbl(ext(XCORR) + ANSERR);
    if (reason == Reason::TargetMet) reason = Reason::RoundOffExtrapolating;
    if (ANSWER != 0 && TOTINT != 0) {
      if (ext(ANSERR) / abs(ext(ANSWER)) > ext(TOTERR) / abs(ext(TOTINT))) return
          Selection::PlainSum;
    } else if (ANSERR > TOTERR) {
      return Selection::PlainSum;
    } else if (TOTINT == 0) {
      return Selection::Extrapolated;  // without the divergence test
    }
  }
  if (fails_divergence_test()) reason = Reason::Divergent;
  return Selection::Extrapolated;
}

// The divergence test of an extrapolated value, skipped when the integrand
// changes sign (SIGNFLAG = -1) and both results are small beside the integral
// of |f|.
bool Integration::fails_divergence_test() const {
  constexpr double SIGN_TEST = 0.01;
  const bool small_and_cancelling =
      SIGNFLAG == -1 && max(abs(ext(ANSWER)), abs(ext(TOTINT))) <= ext(SIGN_TEST) * ABSWHOLE;
  return !small_and_cancelling && (ratio_fails(ANSWER, TOTINT) || TOTERR > std::fabs(TOTINT));
}

// The plain result: the subintegrals added in the order of their numbers.
void Integration::sum_subintervals() {
  ANSWER = 0;
  for (std::int32_t k = 1; k <= NSUB; ++k) ANSWER = dbl(ext(ANSWER) + SUBINT(k));
  ANSERR = TOTERR;
}

}  // namespace

Integrator::Integrator(std::int32_t limit) : limit_(limit) {
  if (limit < MIN_LIMIT || limit > MAX_LIMIT) {
    const std::string range = "2 ... " + std::to_string(MAX_LIMIT);
    throw std::invalid_argument("oscillg::Integrator: the limit of subintervals must lie in " +
                                range + ", not " + std::to_string(limit));
  }
  workspace_ = std::make_unique<Workspace>(limit);
}

Integrator::~Integrator() = default;
Integrator::Integrator(Integrator&& other) noexcept = default;
Integrator& Integrator::operator=(Integrator&& other) noexcept = default;

void Integrator::reset() noexcept {
  if (workspace_) workspace_->SEQLAST3 = LastThree{};
}

Result Integrator::run(IntegrandRef f, double lower, double upper, Tolerance tolerance,
                       bool finite_limits_only) {
  if (!workspace_) throw std::logic_error("oscillg::Integrator: used after it was moved from");
  Workspace& w = *workspace_;
  if (w.busy.exchange(true, std::memory_order_acquire)) {
    throw IntegratorBusy(
        "oscillg::Integrator: already integrating (one Integrator per thread, and a new one "
        "for an integral inside the integrand)");
  }
  struct Release {
    std::atomic<bool>& busy;
    ~Release() { busy.store(false, std::memory_order_release); }
  } release{w.busy};

  Integration q(w, f, lower, upper, tolerance.absolute, tolerance.relative);
  QMACO(q.RELPREC, q.UNDERLIM, q.OVERLIM);

  Result result;  // value = error = 0, no evaluations
  q.SUBLO(1) = q.LOWER;
  q.SUBHI(1) = q.UPPER;
  q.SUBINT(1) = 0;
  q.SUBERR(1) = 0;
  if ((q.TOLABS < 0 && q.TOLREL < 0) || std::isnan(q.TOLABS) || std::isnan(q.TOLREL) ||
      (finite_limits_only && !(std::isfinite(q.LOWER) && std::isfinite(q.UPPER)))) {
    result.code = code_of(Reason::BadInput);  // nothing computed
    return result;
  }

  try {
    if (!q.first_approximation()) {
      q.set_up_loop();
      if (q.bisection_loop() == LoopExit::ErrorSumMet ||
          q.final_selection() == Selection::PlainSum) {
        q.sum_subintervals();
      }
    }
  } catch (...) {
    reset();  // the integrand threw, or a check failed: start afresh
    throw;
  }
  if (!std::isfinite(q.ANSWER) || !std::isfinite(q.ANSERR)) q.reason = Reason::NonFinite;
  result.value = q.ANSWER;
  result.error = q.ANSERR;
  result.evaluations = checked_add(42 * q.NSUB, -21);
  result.code = code_of(q.reason);
  return result;
}

void QAGS(INTEGRAND f, const double& LOWER, const double& UPPER, const double& TOLABS,
          const double& TOLREL, double& ANSWER, double& ANSERR, std::int32_t& NFUNC,
          std::int32_t& ICODE) {
  static Integrator shared(Integrator::DEFAULT_LIMIT);
  const oscillg::Result r = shared.run(f, LOWER, UPPER, {TOLABS, TOLREL}, false);
  ANSWER = r.value;
  ANSERR = r.error;
  NFUNC = r.evaluations;
  ICODE = static_cast<std::int32_t>(r.code);
}

}  // namespace oscillg
