// The program's command line, run as a user runs it: the built executable in
// a scratch directory. --help and --version print and exit 0, anything else is
// a one-line usage error on standard error with exit status 2, and none of
// them creates, truncates or rewrites a file: a report already in the
// directory keeps its bytes and its modification time, and an empty directory
// stays empty. The bare run, which does write the report, is the control that
// shows these checks see a write.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/report.hpp"
#include "program_run.hpp"
#include "scratch.hpp"

namespace oscillg {
namespace {

namespace fs = std::filesystem;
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

Outcome run_in_both(const std::vector<std::string>& args) {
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
  outcome.with_report = run_program_with(OSCILLG_EXE, args, with_report, scratch.path());
  outcome.in_empty = run_program_with(OSCILLG_EXE, args, empty, scratch.path());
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
    EXPECT_NE(err.find(std::string("'") + c.named + "'"), std::string::npos) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineUsage,
    ::testing::Values(UsageCase{"unknown_option", {"--frobnicate"}, "--frobnicate"},
                      UsageCase{"short_option", {"-h"}, "-h"},
                      UsageCase{"stray_word", {"report"}, "report"},
                      UsageCase{"empty_argument", {""}, ""},
                      UsageCase{"help_and_version", {"--help", "--version"}, nullptr},
                      UsageCase{"version_and_word", {"--version", "report"}, nullptr},
                      UsageCase{"two_words", {"OSCILLg.OUT", "OSCILLg.OUT"}, nullptr}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.what); });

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
