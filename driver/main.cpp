// Process entry point of oscillg.
//
// Without arguments the program runs: it computes the integral and writes the
// report file OSCILLg.OUT in the current directory. The only arguments it
// knows, --help and --version, print text and exit; anything else is a usage
// error. In every case but the bare run the program touches no file, so a
// mistyped command cannot overwrite a report. An option is recognized only
// when the argument is its whole name: no prefix, no suffix, no "=value".
//
// A failed run-time check anywhere in the run (RuntimeCheckFailed) is the
// fatal run-time error: "FILE:LINE: fatal run-time error: WHAT" on standard
// error, the report closed with what had been written, standard output
// flushed, exit status 1. Standard output that cannot be written (a failed
// write or flush, checked after the stop message, the help and the version)
// is such a check; its close, the last thing a run that printed does, is
// checked too and fails with the same message and status.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/oscillg.hpp"
#include "driver/report.hpp"
#include "runtime/fatal.hpp"

#ifndef OSCILLG_VERSION
#error "the build defines OSCILLG_VERSION, the project's version"
#endif

namespace {

// Exit status of a wrong command line (0 and 1 are the run's own).
constexpr int USAGE_STATUS = 2;

constexpr char USAGE[] = "usage: oscillg [--help | --version]";

// Writes the fatal run-time error's message to standard error.
void print_fatal(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: fatal run-time error: %s\n", file, line, what);
  std::fflush(stderr);
}

// The shortest text "D.DDE+XX" with at least one decimal that reads back as
// `value` exactly (1.0E-12 for 1.0E-12).
struct NumberText {
  char text[32];
};
NumberText exponential_text(double value) {
  NumberText number{};
  for (int decimals = 1; decimals <= 16; ++decimals) {
    std::snprintf(number.text, sizeof number.text, "%.*E", decimals, value);
    if (std::strtod(number.text, nullptr) == value) break;
  }
  return number;
}

int print_help() {
  const oscillg::SeriesConstants& K = oscillg::OSCILLG_SERIES;
  std::printf(
      "%s\n"
      "\n"
      "Without arguments, oscillg computes the integral over [0, inf) of\n"
      "  F(x) = exp(-x) sin(x) J0(20 sqrt(x))\n"
      "as a series: the half line is cut at tabulated zeros of F, each piece is\n"
      "integrated by the adaptive Gauss-Kronrod integrator QAGS, and the partial\n"
      "sums are extrapolated by the epsilon algorithm until the error estimate is\n"
      "at most %s or %d pieces are done.\n"
      "\n"
      "It writes the report file %s in the current directory, replacing\n"
      "any file of that name, and prints \"Stop - Program terminated.\" at the end.\n"
      "It reads no input and no environment.\n"
      "\n"
      "Options (each alone; they touch no file):\n"
      "  --help     print this text\n"
      "  --version  print the version\n"
      "\n"
      "Exit status:\n"
      "  0  the run ended normally (or --help, --version)\n"
      "  1  fatal run-time error: a failed internal check, a report file that\n"
      "     cannot be created or written, or standard output that cannot be\n"
      "     written (a message on standard error names the source file and line)\n"
      "  2  wrong command line\n",
      USAGE, exponential_text(K.ABSTOL).text, static_cast<int>(K.MAXSTEP), oscillg::REPORT_NAME);
  oscillg::flush_standard_output();
  return 0;
}

int print_version() {
  std::fputs("oscillg " OSCILLG_VERSION "\n", stdout);
  oscillg::flush_standard_output();
  return 0;
}

// The fatal run-time error for a close of standard output that failed at
// `line` with the system's error number `error`.
int close_failed(int line, int error) {
  char what[160];
  std::snprintf(what, sizeof what, "cannot close standard output (%s)", std::strerror(error));
  print_fatal(__FILE__, line, what);
  return oscillg::FATAL_STATUS;
}

// Runs `action` and returns its exit status; a failed check in it is the
// fatal run-time error. After a normal end standard output is closed, and a
// close that fails is the fatal run-time error as well.
int run(int (*action)()) {
  try {
    const int status = action();
    errno = 0;
    if (std::fclose(stdout) != 0) return close_failed(__LINE__, errno);
    return status;
  } catch (const oscillg::RuntimeCheckFailed& failure) {
    print_fatal(failure.file(), static_cast<int>(failure.line()), failure.check());
    oscillg::abandon_report();
    std::fflush(stdout);
    return oscillg::FATAL_STATUS;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc <= 1) return run(oscillg::OSCILLG);
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return run(print_help);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return run(print_version);
  if (argc == 2) {
    std::fprintf(stderr, "oscillg: unknown argument '%s'; %s\n", argv[1], USAGE);
  } else {
    std::fprintf(stderr, "oscillg: takes at most one argument; %s\n", USAGE);
  }
  return USAGE_STATUS;
}
