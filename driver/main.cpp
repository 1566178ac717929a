// Process entry point of oscillg.
//
// Without arguments the program runs: it computes the integral and writes the
// report file OSCILLg.OUT in the current directory. The only arguments it
// knows, --help and --version, print text and exit; anything else is a usage
// error. In every case but the bare run the program touches no file, so a
// mistyped command cannot overwrite a report.
//
// A failed run-time check anywhere in the run (RuntimeCheckFailed) is the
// fatal run-time error: "FILE:LINE: fatal run-time error: WHAT" on standard
// error, the report closed with what had been written, standard output
// flushed, exit status 1.
#include <cstdio>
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

constexpr char HELP[] =
    "usage: oscillg [--help | --version]\n"
    "\n"
    "Without arguments, oscillg computes the integral over [0, inf) of\n"
    "  F(x) = exp(-x) sin(x) J0(20 sqrt(x))\n"
    "as a series: the half line is cut at tabulated zeros of F, each piece is\n"
    "integrated by the adaptive Gauss-Kronrod integrator QAGS, and the partial\n"
    "sums are extrapolated by the epsilon algorithm until the error estimate is\n"
    "at most 1.0E-12 or 50 pieces are done.\n"
    "\n"
    "It writes the report file OSCILLg.OUT in the current directory, replacing\n"
    "any file of that name, and prints \"Stop - Program terminated.\" at the end.\n"
    "It reads no input and no environment.\n"
    "\n"
    "Options (each alone; they touch no file):\n"
    "  --help     print this text\n"
    "  --version  print the version\n"
    "\n"
    "Exit status:\n"
    "  0  the run ended normally (or --help, --version)\n"
    "  1  fatal run-time error: a failed internal check, or a report file that\n"
    "     cannot be created or written (a message on standard error names the\n"
    "     source file and line)\n"
    "  2  wrong command line\n";

// Writes `text` to standard output; a failed write is an error of its own.
int print(const char* text) {
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "oscillg: cannot write to standard output\n");
    return 1;
  }
  return 0;
}

int run() {
  try {
    return oscillg::OSCILLG();
  } catch (const oscillg::RuntimeCheckFailed& failure) {
    std::fprintf(stderr, "%s:%d: fatal run-time error: %s\n", failure.file(),
                 static_cast<int>(failure.line()), failure.check());
    std::fflush(stderr);
    oscillg::abandon_report();
    std::fflush(stdout);
    return oscillg::FATAL_STATUS;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc <= 1) return run();
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return print(HELP);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    return print("oscillg " OSCILLG_VERSION "\n");
  }
  if (argc == 2) {
    std::fprintf(stderr, "oscillg: unknown argument '%s'; %s\n", argv[1], USAGE);
  } else {
    std::fprintf(stderr, "oscillg: takes at most one argument; %s\n", USAGE);
  }
  return USAGE_STATUS;
}
