// The report file "OSCILLg.OUT": the program's product.
//
// begin_report creates the file in the current directory, or cuts an existing
// one to length zero, and writes the header; write_report_row appends one row
// per step that extrapolated, as report_row forms it; close_report writes out
// the buffer and closes the file. Every line ends with CR LF, written as bytes (the file is opened
// in binary mode), and nothing else is in the file.
//
// Row, 96 characters: a blank, ISTEP (integer, 6 columns), TERM, PSUM and
// SERLIM (exponential, 24 columns, 16 digits), SERERR (exponential, 11
// columns, 3 digits), NEVTOT (integer, 6 columns).
//
// Failures: a file that cannot be created, and every write, flush and close
// that fails, throw RuntimeCheckFailed naming this file and the failing
// statement's line. The program then calls abandon_report, which closes the
// file, so a fatal error anywhere in the program leaves every line written so
// far in the file.
//
// State that outlives a call: the open file, from begin_report to
// close_report (or to abandon_report).
#include "driver/report.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "driver/fields.hpp"
#include "runtime/fatal.hpp"

namespace oscillg {

namespace {

// Header line 1 (102 characters) and line 2 (100 characters), by columns.
constexpr char HEADER1[] =
    "1"                       // column 1
    "     "                   // 2-6
    "L"                       // 7: above the last column of the step number
    "    "                    // 8-11
    "L TH TERM OF SERIES"     // 12-30
    "      "                  // 31-36
    "L TH PARTIAL SUM"        // 37-52
    "      "                  // 53-58
    "EXTRAPOLATED RESULT"     // 59-77
    "   "                     // 78-80
    "ABS.ERR.EST."            // 81-92
    " "                       // 93
    "NUMBER OF";              // 94-102
constexpr char HEADER2[] =
    "                                                             "  // 1-61
    "(FROM DQEXT)"                                                   // 62-73
    "      "                                                         // 74-79
    "(FROM DQEXT)"                                                   // 80-91
    "  "                                                             // 92-93
    "F-EVAL.";                                                       // 94-100
static_assert(sizeof HEADER1 - 1 == 102 && sizeof HEADER2 - 1 == 100);

constexpr char LINE_END[] = "\r\n";

// Columns of the row's fields.
constexpr std::int32_t STEP_WIDTH = 6;
constexpr std::int32_t VALUE_WIDTH = 24;
constexpr std::int32_t VALUE_DIGITS = 16;
constexpr std::int32_t ERROR_WIDTH = 11;
constexpr std::int32_t ERROR_DIGITS = 3;
constexpr std::int32_t COUNT_WIDTH = 6;
constexpr std::int32_t ROW_LENGTH = 1 + STEP_WIDTH + 3 * VALUE_WIDTH + ERROR_WIDTH + COUNT_WIDTH;
static_assert(ROW_LENGTH == 96);

// The open report file, from begin_report until close_report or
// abandon_report; nullptr otherwise.
std::FILE* REPORT = nullptr;

// Message buffer for failures that add the system's reason.
char failure_text[160];

[[noreturn]] void fail(int line, const char* what, int error) {
  std::snprintf(failure_text, sizeof failure_text, "%s report file %s (%s)", what, REPORT_NAME,
                std::strerror(error));
  FATAL(__FILE__, line, failure_text);
}

// The report writer's operations in the wrong order are a fault of the
// program, not of the file system.
void require_open(bool open, int line) {
  if ((REPORT != nullptr) != open)
    FATAL(__FILE__, line, open ? "the report file is not open" : "the report file is already open");
}

// Writes `count` bytes; a short write ends the run naming the caller's line.
void put(const char* bytes, std::size_t count, int line = __builtin_LINE()) {
  errno = 0;
  if (std::fwrite(bytes, 1, count, REPORT) != count) fail(line, "cannot write the", errno);
}

void put_line(const char* text, int line = __builtin_LINE()) {
  char buffer[sizeof HEADER1 + sizeof LINE_END];
  const std::size_t length = std::strlen(text);
  std::memcpy(buffer, text, length);
  std::memcpy(buffer + length, LINE_END, 2);
  put(buffer, length + 2, line);
}

// Appends a field's characters at `row + at`; returns the next column offset.
std::size_t place(char* row, std::size_t at, const FieldText& field) {
  std::memcpy(row + at, field.text, static_cast<std::size_t>(field.length));
  return at + static_cast<std::size_t>(field.length);
}

}  // namespace

void begin_report() {
  require_open(false, __LINE__);
  errno = 0;
  REPORT = std::fopen(REPORT_NAME, "wb");  // created, or truncated to length zero
  if (REPORT == nullptr) fail(__LINE__, "cannot create the", errno);
  put_line(HEADER1);
  put_line(HEADER2);
  put_line("");
  put_line("");
}

ReportRow report_row(const std::int32_t& ISTEP, const double& TERM, const double& PSUM,
                     const double& SERLIM, const double& SERERR, const std::int32_t& NEVTOT) {
  static_assert(ReportRow::LENGTH == ROW_LENGTH);
  ReportRow line;
  char* const row = line.text;
  std::size_t at = 0;
  row[at++] = ' ';
  at = place(row, at, integer_field(ISTEP, STEP_WIDTH));
  at = place(row, at, exponential_field(TERM, VALUE_WIDTH, VALUE_DIGITS));
  at = place(row, at, exponential_field(PSUM, VALUE_WIDTH, VALUE_DIGITS));
  at = place(row, at, exponential_field(SERLIM, VALUE_WIDTH, VALUE_DIGITS));
  at = place(row, at, exponential_field(SERERR, ERROR_WIDTH, ERROR_DIGITS));
  at = place(row, at, integer_field(NEVTOT, COUNT_WIDTH));
  row[at++] = '\r';
  row[at++] = '\n';
  return line;
}

void write_report_row(const std::int32_t& ISTEP, const double& TERM, const double& PSUM,
                      const double& SERLIM, const double& SERERR, const std::int32_t& NEVTOT) {
  require_open(true, __LINE__);
  const ReportRow line = report_row(ISTEP, TERM, PSUM, SERLIM, SERERR, NEVTOT);
  put(line.text, sizeof line.text);
}

void close_report() {
  require_open(true, __LINE__);
  errno = 0;
  if (std::fflush(REPORT) != 0) fail(__LINE__, "cannot write the", errno);
  std::FILE* const file = REPORT;
  REPORT = nullptr;
  errno = 0;
  if (std::fclose(file) != 0) fail(__LINE__, "cannot close the", errno);
}

// Its own failure is not reported: the run is already ending with an error.
void abandon_report() {
  if (std::FILE* file = REPORT) {
    REPORT = nullptr;
    std::fclose(file);
  }
}

}  // namespace oscillg
