// The report file "OSCILLg.OUT" (see report.cpp).
#pragma once

#include <cstdint>

namespace oscillg {

// Name of the report file, relative to the current directory.
inline constexpr char REPORT_NAME[] = "OSCILLg.OUT";

// Creates the report file, or cuts an existing one to length zero, and writes
// the four header lines. Registers the fatal-error clean-up that closes the
// file with what had been written.
void begin_report();

// Appends one row: step number, the piece's integral, the partial sum, the
// extrapolated limit, its error estimate and the evaluation count.
void write_report_row(const std::int32_t& ISTEP, const double& TERM, const double& PSUM,
                      const double& SERLIM, const double& SERERR, const std::int32_t& NEVTOT);

// Writes out the buffered lines and closes the file.
void close_report();

}  // namespace oscillg
