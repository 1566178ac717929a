// The main program of oscillg, its series loop and its integrand (see oscillg.cpp).
//
// OSCILLG and the first SUMSERIES are not reentrant or thread-safe: they keep
// their working values in fixed storage of static lifetime, and they call
// QAGS and the report writer, which do the same. Calls must not overlap, and
// the integrand handed to the loop must not call that loop or QAGS. The
// second SUMSERIES and program_rows keep their values in the call's own
// storage and integrate with an Integrator of the caller's or their own.
#pragma once

#include <cstdint>
#include <vector>

#include "quadrature/integrand.hpp"
#include "quadrature/integrator.hpp"
#include "runtime/source_location.hpp"

namespace oscillg {

// F(X) = exp(-X) sin(X) J0(20 sqrt(X)), the program's integrand.
// X: read only; the program passes 0 < X < 37.06 (inside its pieces).
// Result: the value, rounded to double once. Rounding points: the Bessel
// argument sqrt(X) * 20 is rounded to double before J0 is taken; the product
// exp(-X) * sin(X) stays extended and is multiplied by the double J0.
// JBESS's error code is ignored. State: F keeps nothing between calls.
double F(const double& X);

// The ISTEP-th cut point of the half line (the right end of piece ISTEP);
// called once per step, with ISTEP = 1, 2, ... in increasing order.
using CUTPOINT = double (*)(const std::int32_t& ISTEP);

// Receives one row of the series: step number, the piece's integral, the
// partial sum, the extrapolated limit, its error estimate and the running
// evaluation count. The arguments are the loop's own variables, valid during
// the call only.
using ROWSINK = void (*)(const std::int32_t& ISTEP, const double& TERM, const double& PSUM,
                         const double& SERLIM, const double& SERERR, const std::int32_t& NEVTOT);

// The constants of one series loop.
struct SeriesConstants {
  double ABSTOL;           // absolute accuracy asked of QAGS per piece, and the stop tolerance
  double RELTOL;           // relative accuracy asked of QAGS per piece
  std::int32_t MAXSTEP;    // steps (pieces) at most, 1 ... 50 (DQEXT takes counts up to 50)
  std::int32_t MINEXTRAP;  // smallest table count that is extrapolated, reported and tested
};

// The program's constants: 1.0E-12, 0.0, 50 steps, extrapolation from 3 elements on.
inline constexpr SeriesConstants OSCILLG_SERIES{1.0E-12, 0.0, 50, 3};

// The series loop. Step ISTEP = 1 ... MAXSTEP integrates f by QAGS over
// [cut(ISTEP - 1), cut(ISTEP)] (from 0 for the first piece; each cut point is
// asked for once, and the next piece starts at exactly the same double),
// adds the result to the partial sum PSUM (formed at extended precision and
// rounded to double) and stores PSUM after the series table's count NSER.
// From NSER >= MINEXTRAP on it calls DQEXT on the table, takes back the count
// as DQEXT left it (possibly lowered), hands one row to `row` with ISTEP (not
// NSER) as the step number, and stops when the error estimate is at most
// ABSTOL (equality stops). A step with NSER < MINEXTRAP makes no call, no row
// and no stop test. After step MAXSTEP the loop ends all the same; nothing
// but the last row's estimate tells the two ends apart.
//
// QAGS's termination code and error estimate are received and ignored.
// Failures: the counter additions (evaluation count, NSER, ISTEP) are checked
// for 32-bit overflow and the store into the table against its 52 cells; a
// failed check ends the run with the fatal run-time error. With MAXSTEP <= 50
// none of them can fail.
//
// State: the loop's variables and the series' epsilon state live in fixed
// storage and are set to their start values (zero) at the start of every
// call, so each call starts alike; they are not read after it returns.
void SUMSERIES(INTEGRAND f, CUTPOINT cut, const SeriesConstants& K, ROWSINK row);

// One row of the series: the values a ROWSINK receives, under the same names.
struct SeriesRow {
  std::int32_t ISTEP;
  double TERM;
  double PSUM;
  double SERLIM;
  double SERERR;
  std::int32_t NEVTOT;
  bool operator==(const SeriesRow&) const = default;
};

// A receiver of rows with a context of the caller's: receive(context, row),
// the row valid during the call only.
struct RowReceiver {
  void* context;
  void (*receive)(void* context, const SeriesRow& row);
};

// The same series loop, with two differences: each piece is integrated by
// `integrator` (integrate, with ABSTOL and RELTOL; a cut point that is
// infinite or NaN makes its piece an input error, TERM = 0 with no
// evaluations, where QAGS would integrate it), and the loop's variables and
// the series' epsilon state are this call's own. The integrator carries its
// last three extrapolated results from piece to piece as QAGS does, so a
// fresh one gives the rows of the first SUMSERIES run with QAGS fresh.
// Calls with separate Integrators share no storage, and the integrand may
// run such a loop itself with another Integrator. IntegratorBusy and the
// integrand's exceptions propagate; a failed check throws RuntimeCheckFailed,
// which the program turns into the fatal run-time error.
void SUMSERIES(Integrator& integrator, IntegrandRef f, CUTPOINT cut, const SeriesConstants& K,
               RowReceiver row);

// The program's computation in memory: the second SUMSERIES on F, the cut
// points of zerog's table 1 and OSCILLG_SERIES, with a fresh Integrator of
// QAGS's limit, returning the rows that OSCILLG writes to its report (the
// same values, bit for bit, whatever QAGS or OSCILLG did before in the
// process). Creates no file and writes nothing to the console.
std::vector<SeriesRow> program_rows();

// The main program: creates the report file with its header, runs SUMSERIES
// on F, the cut points of zerog's table 1 and OSCILLG_SERIES, writing every
// row to the report, closes the report and writes the stop message
// "Stop - Program terminated." to standard output.
// Returns the process exit status, 0; every failure (report file, standard
// output, checked counter or subscript) ends the run through the fatal
// run-time error instead. Standard output is checked after the report is
// closed, so a run that cannot write it still leaves the whole report.
// A second call in one process starts the driver's state anew.
int OSCILLG();

// Writes out standard output's buffer and checks that every write to it has
// succeeded: its error indicator, which a failed write or flush sets and
// which stays set, covers the console's records as well as the caller's own
// text. A failure throws RuntimeCheckFailed naming the caller's file and line,
// "cannot write to standard output" with the system's reason where the flush
// gives one.
void flush_standard_output(source_location where = source_location::current());

}  // namespace oscillg
