// The program's command line, run as a user runs it: the built executable in
// a scratch directory. --help and --version print and exit 0, anything else is
// a one-line usage error on standard error with exit status 2, and none of
// them creates, truncates or rewrites a file: a report already in the
// directory keeps its bytes and its modification time, and an empty directory
// stays empty. The bare run, which does write the report, is the control that
// shows these checks see a write. Standard output that cannot be written
// (/dev/full) makes every run that prints the fatal run-time error, status 1.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/oscillg.hpp"
#include "driver/report.hpp"
#include "program_run.hpp"
#include "scratch.hpp"

namespace oscillg {
namespace {

namespace fs = std::filesystem;
using testing_support::named_source_line;
using testing_support::ProgramRun;
using testing_support::read_file;
using testing_support::run_program_with;
using testing_support::ScratchDir;
using testing_support::write_file;

constexpr char kUsage[] = "usage: oscillg [--help | --version]";
const std::string kOldReport = "a report worth keeping\r\nits second line\r\n";

// The names of the files in `dir`, sorted.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a run with `args` did to a directory holding an old report, and to an
// empty directory.
struct Outcome {
  ProgramRun with_report;
  ProgramRun in_empty;
  std::string report_after;
  bool report_time_kept = false;
  std::vector<std::string> files_beside_report;
  std::vector<std::string> files_in_empty;
};

// With `out_to` given, both runs write standard output to that file.
Outcome run_in_both(const std::vector<std::string>& args, const fs::path& out_to = {}) {
  ScratchDir scratch;
  const fs::path with_report = scratch.path() / "with-report";
  const fs::path empty = scratch.path() / "empty";
  fs::create_directory(with_report);
  fs::create_directory(empty);
  write_file(with_report / REPORT_NAME, kOldReport);
  // An old time stamp, so that any rewrite shows even within the same second.
  const fs::file_time_type old_time =
      fs::last_write_time(with_report / REPORT_NAME) - std::chrono::hours(24);
  fs::last_write_time(with_report / REPORT_NAME, old_time);

  Outcome outcome;
  outcome.with_report = run_program_with(OSCILLG_EXE, args, with_report, scratch.path(), out_to);
  outcome.in_empty = run_program_with(OSCILLG_EXE, args, empty, scratch.path(), out_to);
  outcome.report_after = read_file(with_report / REPORT_NAME);
  outcome.report_time_kept = fs::last_write_time(with_report / REPORT_NAME) == old_time;
  outcome.files_beside_report = listing(with_report);
  outcome.files_in_empty = listing(empty);
  return outcome;
}

void expect_no_file_touched(const Outcome& outcome) {
  EXPECT_EQ(outcome.report_after, kOldReport);
  EXPECT_TRUE(outcome.report_time_kept) << "the old report was rewritten";
  EXPECT_EQ(outcome.files_beside_report, std::vector<std::string>{REPORT_NAME});
  EXPECT_EQ(outcome.files_in_empty, std::vector<std::string>{});
}

// Both runs of one case exited with `status` and printed the same.
void expect_status(const Outcome& outcome, int status) {
  for (const ProgramRun* run : {&outcome.with_report, &outcome.in_empty}) {
    ASSERT_TRUE(run->exited);
    EXPECT_EQ(run->status, status);
  }
  EXPECT_EQ(outcome.with_report.out, outcome.in_empty.out);
  EXPECT_EQ(outcome.with_report.err, outcome.in_empty.err);
}

TEST(CommandLine, HelpSaysWhatIsComputedWhereTheReportGoesAndTheExitCodes) {
  const Outcome outcome = run_in_both({"--help"});
  expect_status(outcome, 0);
  expect_no_file_touched(outcome);
  const std::string& out = outcome.with_report.out;
  EXPECT_EQ(outcome.with_report.err, "");
  EXPECT_EQ(out.rfind(std::string(kUsage) + "\n", 0), 0u) << out;
  EXPECT_NE(out.find("exp(-x) sin(x) J0(20 sqrt(x))"), std::string::npos) << out;
  EXPECT_NE(out.find("writes the report file OSCILLg.OUT in the current directory"),
            std::string::npos) << out;
  for (const char* code : {"\n  0  ", "\n  1  fatal run-time error", "\n  2  wrong command line"})
    EXPECT_NE(out.find(code), std::string::npos) << code;
  const std::size_t fatal = out.find("\n  1  ");
  ASSERT_NE(fatal, std::string::npos);
  const std::string status_one = out.substr(fatal, out.find("\n  2  ") - fatal);
  for (const char* cause : {"internal check", "report file", "standard output"})
    EXPECT_NE(status_one.find(cause), std::string::npos) << cause << " in" << status_one;
}

TEST(CommandLine, HelpStatesTheProgramsStopRuleAndReportName) {
  // The stop rule's tolerance and step count are those the program runs with,
  // the tolerance in the form of the program's constants (1.0E-12) and exact.
  const Outcome outcome = run_in_both({"--help"});
  expect_status(outcome, 0);
  const std::string& out = outcome.with_report.out;
  std::smatch rule;
  ASSERT_TRUE(std::regex_search(out, rule, std::regex("\nat most ([^ ]+) or ([0-9]+) pieces are done")))
      << out;
  const std::string tolerance = rule[1].str();
  EXPECT_TRUE(std::regex_match(tolerance, std::regex("[1-9]\\.[0-9]+E[-+][0-9]+"))) << tolerance;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(tolerance.c_str(), nullptr)),
            std::bit_cast<std::uint64_t>(OSCILLG_SERIES.ABSTOL))
      << tolerance;
  EXPECT_EQ(std::stol(rule[2].str()), OSCILLG_SERIES.MAXSTEP);
  EXPECT_NE(out.find(std::string("the report file ") + REPORT_NAME + " in"), std::string::npos) << out;
}

TEST(CommandLine, VersionPrintsTheProjectVersion) {
  const Outcome outcome = run_in_both({"--version"});
  expect_status(outcome, 0);
  expect_no_file_touched(outcome);
  EXPECT_EQ(outcome.with_report.out, std::string("oscillg ") + OSCILLG_VERSION + "\n");
  EXPECT_EQ(outcome.with_report.err, "");
}

struct UsageCase {
  const char* what;
  std::vector<std::string> args;
  const char* named;  // the argument the message names, if one
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.what; }

class CommandLineUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CommandLineUsage, OneLineOnStandardErrorStatusTwoAndNoFileTouched) {
  const UsageCase& c = GetParam();
  const Outcome outcome = run_in_both(c.args);
  expect_status(outcome, 2);
  expect_no_file_touched(outcome);
  const std::string& err = outcome.with_report.err;
  EXPECT_EQ(outcome.with_report.out, "");
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.back(), '\n') << err;
  EXPECT_NE(err.find(kUsage), std::string::npos) << err;
  if (c.named != nullptr) {
    EXPECT_NE(err.find(std::string("unknown argument '") + c.named + "'"), std::string::npos) << err;
  } else {
    EXPECT_NE(err.find("takes at most one argument"), std::string::npos) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineUsage,
    ::testing::Values(UsageCase{"unknown_option", {"--frobnicate"}, "--frobnicate"},
                      UsageCase{"short_option", {"-h"}, "-h"},
                      UsageCase{"stray_word", {"report"}, "report"},
                      UsageCase{"empty_argument", {""}, ""},
                      // Only an option's whole name is the option: a prefix,
                      // an extension, a value or another case is a usage error.
                      UsageCase{"help_prefix", {"--hel"}, "--hel"},
                      UsageCase{"help_extended", {"--helpx"}, "--helpx"},
                      UsageCase{"help_equals", {"--help="}, "--help="},
                      UsageCase{"help_value", {"--help=yes"}, "--help=yes"},
                      UsageCase{"help_blank", {"--help "}, "--help "},
                      UsageCase{"help_one_dash", {"-help"}, "-help"},
                      UsageCase{"help_capitals", {"--HELP"}, "--HELP"},
                      UsageCase{"version_prefix", {"--versio"}, "--versio"},
                      UsageCase{"version_extended", {"--versions"}, "--versions"},
                      UsageCase{"version_equals", {"--version="}, "--version="},
                      UsageCase{"version_value", {"--version=1"}, "--version=1"},
                      UsageCase{"version_short_prefix", {"--v"}, "--v"},
                      UsageCase{"double_dash", {"--"}, "--"},
                      UsageCase{"single_dash", {"-"}, "-"},
                      UsageCase{"help_and_version", {"--help", "--version"}, nullptr},
                      UsageCase{"version_and_word", {"--version", "report"}, nullptr},
                      UsageCase{"two_words", {"OSCILLg.OUT", "OSCILLg.OUT"}, nullptr}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.what); });

struct OutputFailureCase {
  const char* what;
  std::vector<std::string> args;
  const char* file;   // the source file the message names
  bool writes_report;  // the bare run, which writes the whole report first
};

void PrintTo(const OutputFailureCase& c, std::ostream* os) { *os << c.what; }

class StandardOutputFailure : public ::testing::TestWithParam<OutputFailureCase> {};

TEST_P(StandardOutputFailure, IsTheFatalRunTimeErrorWithStatusOne) {
  const OutputFailureCase& c = GetParam();
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const Outcome outcome = run_in_both(c.args, "/dev/full");
  expect_status(outcome, 1);
  const std::string& err = outcome.with_report.err;
  const std::string expected = std::string("^") + c.file +
                               ":[0-9]+: fatal run-time error: cannot write to standard output \\(" +
                               std::strerror(ENOSPC) + "\\)\n$";
  EXPECT_TRUE(std::regex_match(err, std::regex(expected))) << err;
  // The line named is the check of standard output.
  EXPECT_NE(named_source_line(err, OSCILLG_SOURCE_DIR).find("flush_standard_output()"),
            std::string::npos)
      << err;
  if (c.writes_report) {
    // The report is closed before the stop message is written: it is whole.
    const std::string golden =
        read_file(fs::path(OSCILLG_SOURCE_DIR) / "tests" / "data" / "OSCILLg.OUT.golden");
    ASSERT_FALSE(golden.empty());
    EXPECT_TRUE(outcome.report_after == golden) << "the report is not the whole report";
    EXPECT_EQ(outcome.files_in_empty, std::vector<std::string>{REPORT_NAME});
  } else {
    expect_no_file_touched(outcome);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DevFull, StandardOutputFailure,
    ::testing::Values(OutputFailureCase{"bare_run", {}, "driver/oscillg.cpp", true},
                      OutputFailureCase{"help", {"--help"}, "driver/main.cpp", false},
                      OutputFailureCase{"version", {"--version"}, "driver/main.cpp", false}),
    [](const ::testing::TestParamInfo<OutputFailureCase>& info) {
      return std::string(info.param.what);
    });

// A close of standard output that fails after every write succeeded (the
// error a file system may report only at the close) is the fatal run-time
// error too. The failure comes from a library preloaded into the program, so
// the test needs glibc's dynamic loader and a native, unsanitized program.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OSCILLG_TESTS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OSCILLG_TESTS_SANITIZED 1
#endif

TEST(CommandLine, FailedCloseOfStandardOutputIsTheFatalRunTimeError) {
#if !defined(__GLIBC__) || defined(OSCILLG_TESTS_SANITIZED)
  GTEST_SKIP() << "needs glibc's LD_PRELOAD and a program without sanitizers";
#else
  const char* const emulator[] = {OSCILLG_EXE_EMULATOR nullptr};
  if (emulator[0] != nullptr) GTEST_SKIP() << "the program runs under an emulator";
  ASSERT_EQ(setenv("LD_PRELOAD", OSCILLG_FAIL_FCLOSE, 1), 0);
  const Outcome outcome = run_in_both({});
  unsetenv("LD_PRELOAD");
  expect_status(outcome, 1);
  const std::string& err = outcome.with_report.err;
  const std::string expected =
      std::string("^driver/main\\.cpp:[0-9]+: fatal run-time error: cannot close standard output \\(") +
      std::strerror(EIO) + "\\)\n$";
  EXPECT_TRUE(std::regex_match(err, std::regex(expected))) << err;
  EXPECT_NE(named_source_line(err, OSCILLG_SOURCE_DIR).find("fclose(stdout)"), std::string::npos)
      << err;
  // Everything was written: the stop message and the whole report.
  EXPECT_EQ(outcome.with_report.out, "Stop - Program terminated.\r\n");
  const std::string golden =
      read_file(fs::path(OSCILLG_SOURCE_DIR) / "tests" / "data" / "OSCILLg.OUT.golden");
  ASSERT_FALSE(golden.empty());
  EXPECT_TRUE(outcome.report_after == golden) << "the report is not the whole report";
#endif
}

TEST(CommandLine, BareRunReplacesTheReportAndCreatesOneWhereThereWasNone) {
  // The control: the checks above would see the bare run's writes.
  const Outcome outcome = run_in_both({});
  expect_status(outcome, 0);
  EXPECT_EQ(outcome.with_report.out, "Stop - Program terminated.\r\n");
  EXPECT_NE(outcome.report_after, kOldReport);
  EXPECT_FALSE(outcome.report_time_kept);
  EXPECT_EQ(outcome.files_in_empty, std::vector<std::string>{REPORT_NAME});
}

}  // namespace
}  // namespace oscillg
