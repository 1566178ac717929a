// The report file "OSCILLg.OUT" (see report.cpp).
//
// Lifecycle: closed -> begin_report -> open (write_report_row any number of
// times) -> close_report -> closed; begin_report may start a new report after
// close_report. Calling an operation in the wrong state is a fault of the
// program and ends the run with the fatal run-time error.
//
// Failures: a file that cannot be created, and a write, flush or close that
// fails, throw RuntimeCheckFailed naming driver/report.cpp and the failing
// line; the program turns it into the fatal run-time error and, through
// abandon_report, closes the file with every line written so far.
//
// State: the open file, from begin_report to close_report, in fixed storage.
// Not reentrant, not thread-safe: one thread, one report at a time.
#pragma once

#include <cstdint>
#include <string_view>

namespace oscillg {

// Name of the report file, relative to the current directory.
inline constexpr char REPORT_NAME[] = "OSCILLg.OUT";

// Creates the report file in the current directory, or cuts an existing one
// to length zero, and writes the four header lines (102 and 100 characters,
// then two empty lines, each ended by CR LF). Requires the report closed.
void begin_report();

// Appends one row of 96 characters and CR LF: a blank, ISTEP (integer field of
// 6 columns), TERM, PSUM and SERLIM (exponential fields of 24 columns with 16
// digits), SERERR (11 columns, 3 digits) and NEVTOT (6 columns). Any values
// are accepted: an integer that does not fit its field gives asterisks, as
// does an infinite or NaN value. The arguments are only read. Requires the
// report open; lines may stay buffered until close_report.
void write_report_row(const std::int32_t& ISTEP, const double& TERM, const double& PSUM,
                      const double& SERLIM, const double& SERERR, const std::int32_t& NEVTOT);

// One row as write_report_row writes it: its 96 characters and CR LF. Needs
// no report open and touches no file: a pure function.
struct ReportRow {
  static constexpr std::int32_t LENGTH = 96;  // without the line end
  char text[LENGTH + 2];
  std::string_view view() const { return {text, LENGTH}; }  // the characters, no line end
};
ReportRow report_row(const std::int32_t& ISTEP, const double& TERM, const double& PSUM,
                     const double& SERLIM, const double& SERERR, const std::int32_t& NEVTOT);

// Writes out the buffered lines and closes the file. Requires the report open.
void close_report();

// After a failure: closes the file, if it is open, with every line written so
// far (a failure to do so is not reported). Leaves the report closed.
void abandon_report();

}  // namespace oscillg
