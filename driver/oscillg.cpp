// The main program of oscillg, its series loop and its integrand.
//
// F(X) = exp(-X) sin(X) J0(20 sqrt(X)) is integrated over the half line as a
// series: the half line is cut at the zeros of table 1 of zerog, each piece is
// integrated by QAGS (absolute accuracy ABSTOL, relative accuracy 0), and the
// partial sums are extrapolated by the epsilon algorithm DQEXT. From the
// third element of the series table on, every step writes a report row; the
// run stops when the extrapolation's error estimate is at most ABSTOL (equality
// stops) or after MAXSTEP pieces, with the stop message on the console and
// exit status 0.
//
// The loop itself, SUMSERIES, takes the integrand, the cut points, its
// constants and the receiver of its rows as arguments; OSCILLG hands it F,
// zerog's table 1, the program's constants and the report writer. Its two
// forms share one body, series_loop, which takes the state to work on and how
// a piece is integrated: by QAGS on the fixed state, or by the caller's
// Integrator on the call's own state (program_rows uses a fresh one).
//
// DQEXT protocol: the new partial sum goes into cell NSER + 1 of SERTAB; DQEXT
// may lower NSER (never below 1, always odd when lowered), and the next sum
// goes after the count it left. While NSER < MINEXTRAP there is no call, no
// row and no stop test. The row's first column is ISTEP, not NSER.
//
// Rounding: PSUM = TERM + PSUM is formed at extended precision and rounded to
// double when stored. The counter additions (NEVTOT, NSER, ISTEP) are checked
// for 32-bit overflow and the store into SERTAB against its 52 cells.
//
// State: the series' epsilon state (NSER, SERTAB, SERLIM, SERERR, SER3,
// NSERCALL) and the accumulators live in fixed storage (the QAGS form) or in
// the call's own (the Integrator form) and are set to their start values at
// the start of every SUMSERIES call, so that a second call in one process
// starts alike. QAGS's own record of its last three extrapolated results is
// not the driver's: it carries over from one QAGS call to the next, across
// SUMSERIES calls too; an Integrator's does the same across its own calls.
#include "driver/oscillg.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "driver/report.hpp"
#include "extrapolation/qext.hpp"
#include "quadrature/qags.hpp"
#include "runtime/checked.hpp"
#include "runtime/console.hpp"
#include "runtime/extended.hpp"
#include "runtime/fatal.hpp"
#include "special/jbess.hpp"
#include "special/zerog.hpp"

namespace oscillg {

namespace {
// Scale of the Bessel argument and the accuracy asked of JBESS.
constexpr double BESSCALE = 20.0;
constexpr double BESACC = 1.0E-28;
}  // namespace

// F(X): BESARG = sqrt(X) * 20 is rounded to double before J0 is taken; the
// product exp(-X) * sin(X) stays extended and is multiplied by J0, and the
// value is rounded once, on return. JBESS's error code is not looked at: with
// the accuracy 1.0E-28 nearly every call ends with code 3 and a good value.
double F(const double& X) {
  const double BESARG = dbl(sqrt(ext(X)) * BESSCALE);
  const std::int32_t order = 0;  // a fresh temporary: nothing JBESS does to it reaches F
  double BJ0;
  std::int32_t IBESERR;
  JBESS(BESARG, order, BJ0, BESACC, IBESERR);
  // The exponential before the sine; both stay extended until the product.
  const ext damping = exp(-ext(X));
  const ext wave = sin(ext(X));
  return dbl((damping * wave) * BJ0);
}

namespace {

// The cut points of the program: table 1 of zerog, the integrand's zeros.
constexpr std::int32_t CUTTABLE = 1;
double zero_of_F(const std::int32_t& ISTEP) { return zerog(CUTTABLE, ISTEP); }

constexpr char STOP_MESSAGE[] = "Stop - Program terminated.\r\n";

// The loop's state, set at the start of every SUMSERIES call: fixed storage
// (FIXED) in the QAGS form, the call's own in the Integrator form.
struct DriverState {
  double XLEFT;
  double XRIGHT;
  double TERM;
  double TERMERR;             // received from the integration, never used
  std::int32_t TERMNEV;
  std::int32_t TERMCODE;      // received from the integration, never used
  std::int32_t NEVTOT;
  double PSUM;
  // The epsilon state of the series, DQEXT's six arguments in order.
  std::int32_t NSER;
  EpsilonTable SERTAB;
  double SERLIM;
  double SERERR;
  LastThree SER3;
  std::int32_t NSERCALL;
  std::int32_t ISTEP;
};
// The state of the QAGS form.
DriverState FIXED;

// The loop on the state S. integrate_piece(S) integrates the piece
// [S.XLEFT, S.XRIGHT] into S.TERM, S.TERMERR, S.TERMNEV and S.TERMCODE;
// hand_row(S) passes the row on.
template <class IntegratePiece, class HandRow>
void series_loop(DriverState& S, IntegratePiece integrate_piece, CUTPOINT cut,
                 const SeriesConstants& K, HandRow hand_row) {
  // Start: XLEFT = PSUM = 0.0, NEVTOT = NSER = NSERCALL = 0, SERTAB and SER3
  // all 0.0 (DQEXT's fourth call can read a cell of SER3 none of the first
  // three wrote).
  S = DriverState{};

  for (S.ISTEP = 1; S.ISTEP <= K.MAXSTEP; S.ISTEP = checked_add(S.ISTEP, 1)) {
    S.XRIGHT = cut(S.ISTEP);
    integrate_piece(S);
    S.XLEFT = S.XRIGHT;  // the pieces tile [0, last cut point] without gap or overlap
    S.NEVTOT = checked_add(S.NEVTOT, S.TERMNEV);
    S.NSER = checked_add(S.NSER, 1);
    S.PSUM = dbl(ext(S.TERM) + S.PSUM);
    S.SERTAB(S.NSER) = S.PSUM;
    if (S.NSER < K.MINEXTRAP) continue;
    DQEXT(S.NSER, S.SERTAB, S.SERLIM, S.SERERR, S.SER3, S.NSERCALL);
    hand_row(S);
    if (S.SERERR <= K.ABSTOL) break;
  }
}

void collect_row(void* rows, const SeriesRow& row) {
  static_cast<std::vector<SeriesRow>*>(rows)->push_back(row);
}

}  // namespace

void SUMSERIES(INTEGRAND f, CUTPOINT cut, const SeriesConstants& K, ROWSINK row) {
  const auto by_qags = [f, &K](DriverState& S) {
    QAGS(f, S.XLEFT, S.XRIGHT, K.ABSTOL, K.RELTOL, S.TERM, S.TERMERR, S.TERMNEV, S.TERMCODE);
  };
  const auto to_sink = [row](const DriverState& S) {
    row(S.ISTEP, S.TERM, S.PSUM, S.SERLIM, S.SERERR, S.NEVTOT);
  };
  series_loop(FIXED, by_qags, cut, K, to_sink);
}

void SUMSERIES(Integrator& integrator, IntegrandRef f, CUTPOINT cut, const SeriesConstants& K,
               RowReceiver row) {
  const auto by_integrator = [&integrator, f, &K](DriverState& S) {
    const Result r = integrator.integrate(f, S.XLEFT, S.XRIGHT, {K.ABSTOL, K.RELTOL});
    S.TERM = r.value;
    S.TERMERR = r.error;
    S.TERMNEV = r.evaluations;
    S.TERMCODE = static_cast<std::int32_t>(r.code);
  };
  const auto to_receiver = [row](const DriverState& S) {
    row.receive(row.context, {S.ISTEP, S.TERM, S.PSUM, S.SERLIM, S.SERERR, S.NEVTOT});
  };
  DriverState own{};
  series_loop(own, by_integrator, cut, K, to_receiver);
}

std::vector<SeriesRow> program_rows() {
  Integrator fresh(Integrator::DEFAULT_LIMIT);
  std::vector<SeriesRow> rows;
  SUMSERIES(fresh, F, zero_of_F, OSCILLG_SERIES, {&rows, collect_row});
  return rows;
}

int OSCILLG() {
  begin_report();
  SUMSERIES(F, zero_of_F, OSCILLG_SERIES, write_report_row);
  // The report is closed before the stop message, so that a run whose last
  // lines could not be written never shows the message.
  close_report();
  console_close_line();
  std::fputs(STOP_MESSAGE, stdout);
  flush_standard_output();
  return 0;
}

void flush_standard_output(source_location where) {
  errno = 0;
  std::fflush(stdout);
  if (std::ferror(stdout) == 0) return;
  char what[160];
  if (errno != 0) {
    std::snprintf(what, sizeof what, "cannot write to standard output (%s)", std::strerror(errno));
  } else {
    std::snprintf(what, sizeof what, "cannot write to standard output");
  }
  FATAL(where.file_name(), static_cast<int>(where.line()), what);
}

}  // namespace oscillg
