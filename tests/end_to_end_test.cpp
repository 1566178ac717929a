// The whole program, run as its users run it: the built executable in a
// fresh directory, without arguments or input. Checked: exit status, console
// and report byte for byte against the golden files of tests/data (every
// rounding of the run shows in the report's digits), the report's invariants
// (header, line structure, step numbers, evaluation counts, partial sums,
// stop rule), and the extrapolated value against the exact integral
//   integral of exp(-x) sin(x) J0(20 sqrt x) over [0, inf) = exp(-50) (cos 50 - sin 50) / 2
// (from the Laplace transform of J0(2 a sqrt x), exp(-a^2/p)/p, at p = 1 - i).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/oscillg.hpp"
#include "driver/report.hpp"
#include "runtime/extended.hpp"
#include "runtime/fatal.hpp"
#include "program_run.hpp"
#include "scratch.hpp"

namespace oscillg {
namespace {

namespace fs = std::filesystem;
using testing_support::expected_header;
using testing_support::InDirectory;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

constexpr char kStopMessage[] = "Stop - Program terminated.\r\n";
constexpr double ABSTOL = 1.0E-12;
// exp(-50) (cos 50 - sin 50) / 2 by mpmath at 40 digits:
// 1.183616769967758424685705538977665705059e-22.
constexpr double kExactIntegral = 1.183616769967758424685705538977665705059e-22;

// The integral of F over piece k, from cut point k - 1 (0 for k = 1) to cut
// point k of zerog's table 1 (the tabulated doubles, taken exactly), by mpmath
// at 30 digits (tanh-sinh; Gauss-Legendre at 45 digits agrees to 5e-22
// relative), for k = 1 ... 50.
constexpr double kPieceIntegral[50] = {
    2.763674565854599684187e-5,
    -6.200003493628490554795e-4,
    2.361235745370095147919e-3,
    -5.071522757160186455036e-3,
    8.03098180290388197886e-3,
    -1.028248432640742244576e-2,
    1.102705714676936346419e-2,
    -9.979893409475956308602e-3,
    7.51037709021508412994e-3,
    -4.470657166434549269681e-3,
    1.789999781057316965587e-3,
    -1.398607169831858107057e-4,
    7.65506390517042900478e-5,
    -6.32620096967551775839e-4,
    6.218998166258756091015e-4,
    -3.413644921545065158124e-4,
    9.551114028771986153803e-5,
    -6.381641190416814921381e-7,
    1.775489125662514110247e-5,
    -3.247563215542879973555e-5,
    1.538265691233920549233e-5,
    -2.120725807415059841959e-6,
    3.135585627879429786085e-8,
    -1.547579582549395881327e-6,
    9.379263956814777559376e-7,
    -1.311534410824656737205e-7,
    1.1703451934421046622e-9,
    -7.167358157622773164411e-8,
    3.306700087200690498906e-8,
    -1.447911095822063838345e-9,
    9.552008731911556174306e-10,
    -2.803258927456503433417e-9,
    4.666496722241093439602e-10,
    -6.839898814007340581497e-13,
    1.439787015185957750883e-10,
    -4.297332466634234308578e-11,
    3.145779135356541175741e-14,
    -5.693866239244777078395e-12,
    2.468745621986779932639e-12,
    -6.32421798997487531438e-15,
    2.36897054667910616715e-13,
    -1.043368528881703878103e-13,
    6.612036789540803469011e-17,
    -1.146415215443083301363e-14,
    3.177171459227034093507e-15,
    -8.169208733351845543509e-19,
    5.348906110401707549212e-16,
    -5.680012778607470103803e-17,
    3.112409203218905423385e-18,
    -1.803726989331351182487e-17,
};

using testing_support::ProgramRun;

// Runs the built program, without arguments, with `workdir` as its current
// directory; its standard streams are captured in files under `capture`.
ProgramRun run_program(const fs::path& workdir, const fs::path& capture) {
  return testing_support::run_program_with(OSCILLG_EXE, {}, workdir, capture);
}

// A value of an exponential field: "D" stands for the exponent letter, and a
// three-digit exponent follows the digits without one.
double field_value(const std::string& field) {
  std::string text = field.substr(field.find_first_not_of(' '));
  const std::size_t letter = text.find('D');
  if (letter != std::string::npos) {
    text[letter] = 'E';
  } else {
    const std::size_t sign = text.find_first_of("+-", 1);
    text.insert(sign, "E");
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  EXPECT_EQ(*end, '\0') << field;
  return value;
}

// One unit in the 16th digit of a 24-column field's value.
double unit16(const std::string& field) {
  const std::string text = field.substr(field.find_first_not_of(' '));
  const std::size_t letter = text.find('D');
  const int E = letter != std::string::npos ? std::stoi(text.substr(letter + 1))
                                             : std::stoi(text.substr(text.find_first_of("+-", 1)));
  return std::pow(10.0, E - 16);
}

struct Row {
  std::string line;
  std::int32_t ISTEP;
  std::string TERM, PSUM, SERLIM, SERERR;
  std::int32_t NEVTOT;
};

Row parse_row(const std::string& line) {
  Row r;
  r.line = line;
  r.ISTEP = std::stoi(line.substr(1, 6));
  r.TERM = line.substr(7, 24);
  r.PSUM = line.substr(31, 24);
  r.SERLIM = line.substr(55, 24);
  r.SERERR = line.substr(79, 11);
  r.NEVTOT = std::stoi(line.substr(90, 6));
  return r;
}

// One run of the program for all the tests below; the directory holds an old
// report, longer than the new one, before the run.
class ProgramRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchDir;
    const fs::path work = scratch_->path() / "work";
    fs::create_directory(work);
    std::string old;
    for (int i = 0; i < 2000; ++i) old += "old report line, longer than any of the new report\r\n";
    write_file(work / REPORT_NAME, old);
    old_size_ = old.size();
    run_ = new ProgramRun(run_program(work, scratch_->path()));
    report_ = new std::string(read_file(work / REPORT_NAME));
    rows_ = new std::vector<Row>;
    const std::string& header = expected_header();
    if (report_->compare(0, header.size(), header) != 0) return;
    std::size_t at = header.size();
    while (at < report_->size()) {
      const std::size_t end = report_->find("\r\n", at);
      if (end == std::string::npos) break;
      const std::string line = report_->substr(at, end - at);
      if (line.size() == 96) rows_->push_back(parse_row(line));
      at = end + 2;
    }
  }
  static void TearDownTestSuite() {
    delete rows_;
    delete report_;
    delete run_;
    delete scratch_;
  }

  static ScratchDir* scratch_;
  static ProgramRun* run_;
  static std::string* report_;
  static std::vector<Row>* rows_;
  static std::size_t old_size_;
};
ScratchDir* ProgramRunTest::scratch_ = nullptr;
ProgramRun* ProgramRunTest::run_ = nullptr;
std::string* ProgramRunTest::report_ = nullptr;
std::vector<Row>* ProgramRunTest::rows_ = nullptr;
std::size_t ProgramRunTest::old_size_ = 0;

// The golden files: the report and the console output of the program's run,
// kept with their CR LF bytes.
std::string golden(const char* name) {
  return read_file(fs::path(OSCILLG_SOURCE_DIR) / "tests" / "data" / name);
}

// Line number (from 1) and the two lines where `actual` first differs from
// `expected`; empty if they are equal.
std::string first_difference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return "";
  std::size_t at = 0;
  int line = 1;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
    if (actual[at] == '\n') ++line;
    ++at;
  }
  const auto line_at = [at](const std::string& text) {
    const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = begin == std::string::npos || at == 0 ? 0 : begin + 1;
    return text.substr(from, text.find('\n', from) - from);
  };
  return "first difference at byte " + std::to_string(at) + ", line " + std::to_string(line) +
         "\n  got:      " + line_at(actual) + "\n  expected: " + line_at(expected);
}

TEST_F(ProgramRunTest, ExitsWithStatusZeroAndOnlyTheStopMessage) {
  ASSERT_TRUE(run_->exited);
  EXPECT_EQ(run_->status, 0);
  EXPECT_EQ(run_->out, kStopMessage);
  EXPECT_EQ(run_->err, "");
}

TEST_F(ProgramRunTest, ReportIsTheGoldenReportByteForByte) {
  const std::string expected = golden("OSCILLg.OUT.golden");
  ASSERT_GT(expected.size(), expected_header().size()) << "golden report missing or empty";
  EXPECT_EQ(report_->size(), expected.size());
  EXPECT_EQ(first_difference(*report_, expected), "");
}

TEST_F(ProgramRunTest, ConsoleIsTheGoldenOutputByteForByte) {
  const std::string expected = golden("stdout.golden");
  ASSERT_FALSE(expected.empty()) << "golden console output missing";
  ASSERT_TRUE(run_->exited);
  EXPECT_EQ(run_->status, 0);
  EXPECT_EQ(run_->out, expected);
  EXPECT_EQ(run_->err, "");
}

TEST_F(ProgramRunTest, ReportIsHeaderThenRowsOfNinetySixColumns) {
  const std::string& header = expected_header();
  ASSERT_GE(report_->size(), header.size());
  EXPECT_EQ(report_->substr(0, header.size()), header);
  const std::string body = report_->substr(header.size());
  ASSERT_FALSE(rows_->empty());
  // Every row is 96 characters and CR LF, and nothing else follows the header.
  EXPECT_EQ(body.size(), rows_->size() * 98);
  std::string rebuilt;
  for (const Row& r : *rows_) rebuilt += r.line + "\r\n";
  EXPECT_EQ(body, rebuilt);
  EXPECT_LE(rows_->size(), 48u);
  for (const Row& r : *rows_) EXPECT_EQ(r.line[0], ' ') << r.line;
}

TEST_F(ProgramRunTest, LongerOldReportLeavesNoTrace) {
  EXPECT_LT(report_->size(), old_size_);
  EXPECT_EQ(report_->find("old report"), std::string::npos);
  EXPECT_EQ(report_->size(), expected_header().size() + rows_->size() * 98);
}

TEST_F(ProgramRunTest, StepNumbersFollowTheExtrapolationProtocol) {
  ASSERT_FALSE(rows_->empty());
  // Steps 1 and 2 extrapolate nothing; from step 3 on every step of this run
  // writes a row: DQEXT never lowers the series table's count here, so no
  // step is left without one (the loop's tests drive the lowered count).
  EXPECT_EQ(rows_->front().ISTEP, 3);
  for (std::size_t i = 1; i < rows_->size(); ++i)
    EXPECT_EQ((*rows_)[i].ISTEP, (*rows_)[i - 1].ISTEP + 1) << (*rows_)[i].line;
  EXPECT_LE(rows_->back().ISTEP, 50);
}

TEST_F(ProgramRunTest, EvaluationCountsAreThoseOfTheRule) {
  // A piece costs one 21-point application and 42 evaluations per bisection:
  // after step s the total is 21 s modulo 42.
  std::int32_t previous = 0;
  for (const Row& r : *rows_) {
    EXPECT_EQ(r.NEVTOT % 42, (21 * r.ISTEP) % 42) << r.line;
    EXPECT_GE(r.NEVTOT - previous, 21) << r.line;
    previous = r.NEVTOT;
  }
}

TEST_F(ProgramRunTest, PartialSumIsTheSumOfTheTerms) {
  for (std::size_t i = 1; i < rows_->size(); ++i) {
    const Row& before = (*rows_)[i - 1];
    const Row& r = (*rows_)[i];
    if (r.ISTEP != before.ISTEP + 1) continue;
    // Each printed value is within half a unit of its 16th digit.
    const double tolerance = 0.5 * (unit16(r.PSUM) + unit16(r.TERM) + unit16(before.PSUM)) +
                             unit16(r.PSUM);
    EXPECT_NEAR(field_value(r.PSUM), field_value(r.TERM) + field_value(before.PSUM), tolerance)
        << r.line;
  }
}

TEST_F(ProgramRunTest, TermsAndPartialSumsAgreeWithTheExactPieceIntegrals) {
  // QAGS is asked for the absolute accuracy ABSTOL on every piece, so the term
  // of step s is within ABSTOL of the piece's integral and the partial sum
  // within s ABSTOL of the integral over [0, cut point s].
  for (const Row& r : *rows_) {
    ASSERT_GE(r.ISTEP, 1);
    ASSERT_LE(r.ISTEP, 50);
    ext exact_sum = 0.0;
    for (std::int32_t k = 1; k <= r.ISTEP; ++k) exact_sum = exact_sum + kPieceIntegral[k - 1];
    EXPECT_NEAR(field_value(r.TERM), kPieceIntegral[r.ISTEP - 1], ABSTOL) << r.line;
    EXPECT_NEAR(field_value(r.PSUM), dbl(exact_sum), r.ISTEP * ABSTOL) << r.line;
  }
}

TEST_F(ProgramRunTest, StopsAtTheFirstRowWithinTolerance) {
  ASSERT_FALSE(rows_->empty());
  // The first three calls of the epsilon algorithm report OVERLIM (its
  // convergence return cannot fire on partial sums that differ by the terms
  // printed here).
  for (std::size_t i = 0; i < rows_->size() && i < 3; ++i)
    EXPECT_EQ((*rows_)[i].SERERR, "   .180+309") << (*rows_)[i].line;
  // Rounding to three digits is monotone and 1.0E-12 prints as .100D-11: rows
  // before the last had an estimate above ABSTOL, so none prints below that.
  for (std::size_t i = 0; i + 1 < rows_->size(); ++i)
    EXPECT_GE(field_value((*rows_)[i].SERERR), ABSTOL) << (*rows_)[i].line;
  const Row& last = rows_->back();
  if (field_value(last.SERERR) > ABSTOL) {
    // Not converged: the run went through all 50 steps.
    EXPECT_GE(last.ISTEP, 49) << last.line;
  }
}

TEST_F(ProgramRunTest, ExtrapolatedValueMatchesTheExactIntegral) {
  ASSERT_FALSE(rows_->empty());
  const Row& last = rows_->back();
  const double SERLIM = field_value(last.SERLIM);
  // The printed estimate has three digits: allow its rounding.
  const double SERERR = field_value(last.SERERR) * (1.0 + 0.005);
  EXPECT_LE(std::fabs(SERLIM - kExactIntegral), SERERR)
      << last.line << "\nexact " << kExactIntegral;
}

// A report that cannot be created or written: exit status 1, the message names
// the report writer's source file and the line of the failing statement (one
// that writes or fails), and the stop message never shows.
void expect_report_failure(const ProgramRun& run) {
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(std::regex_search(run.err, std::regex("driver/report\\.cpp:[0-9]+: fatal run-time error")))
      << run.err;
  EXPECT_TRUE(std::regex_search(testing_support::named_source_line(run.err, OSCILLG_SOURCE_DIR),
                                std::regex("\\b(fail|put|put_line)\\(")))
      << run.err;
  EXPECT_EQ(run.out.find("Stop"), std::string::npos) << run.out;
}

TEST(ProgramFailure, ReportThatCannotBeCreatedEndsRunWithStatusOne) {
  // A directory of the report's name cannot be opened for writing, even by root.
  ScratchDir scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directories(work / REPORT_NAME);
  const ProgramRun run = run_program(work, scratch.path());
  expect_report_failure(run);
  EXPECT_TRUE(fs::is_directory(work / REPORT_NAME));
}

TEST(ProgramFailure, ReportOnAFullDeviceEndsRunWithStatusOne) {
  ScratchDir scratch;
  const fs::path work = scratch.path() / "work";
  fs::create_directory(work);
  fs::create_symlink("/dev/full", work / REPORT_NAME);
  const ProgramRun run = run_program(work, scratch.path());
  expect_report_failure(run);
}

TEST(ProgramInProcessDeathTest, SecondCallStartsAlike) {
  // The driver sets its whole state at the start of every call: a second run
  // in the same process writes the same report. (QAGS keeps its record of the
  // last three extrapolated results from call to call by design; in this run
  // no piece is ever bisected, 21 evaluations each, so QAGS never extrapolates
  // and that record cannot change the report.)
  GTEST_FLAG_SET(death_test_style, "fast");
  ScratchDir scratch;
  InDirectory here(scratch.path());
  EXPECT_EXIT(
      {
        if (std::freopen("/dev/null", "w", stdout) == nullptr) std::_Exit(2);
        OSCILLG();
        fs::rename(REPORT_NAME, "first.out");
        OSCILLG();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string first = read_file(scratch.path() / "first.out");
  EXPECT_GT(first.size(), expected_header().size());
  EXPECT_EQ(read_file(scratch.path() / REPORT_NAME), first);
}

TEST(ProgramInProcessDeathTest, StandardOutputCheckSeesAnEarlierFailedWrite) {
  // A write that failed before the check (a console record, say) is not
  // forgotten because the writes after it succeed.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        const int full = open("/dev/full", O_WRONLY);
        const int null = open("/dev/null", O_WRONLY);
        if (full < 0 || null < 0) std::_Exit(2);
        std::fflush(stdout);
        dup2(full, 1);
        std::fputs("lost", stdout);
        std::fflush(stdout);
        dup2(null, 1);
        std::fputs("written", stdout);
        try {
          flush_standard_output();
        } catch (const RuntimeCheckFailed& failure) {
          std::fprintf(stderr, "%s\n", failure.what());
          std::_Exit(3);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(3),
      "tests/end_to_end_test\\.cpp:[0-9]+: cannot write to standard output\n");
}

}  // namespace
}  // namespace oscillg
