// The report file: header and rows byte for byte, truncation of an old file,
// and the failed check on a file that cannot be created or written, after
// which abandoning the report leaves what had been written in the file.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "driver/report.hpp"
#include "runtime/fatal.hpp"
#include "runtime/fixed_array.hpp"
#include "scratch.hpp"
#include "tests/check_failure.hpp"

namespace oscillg {
namespace {

using testing_support::expected_header;
using testing_support::InDirectory;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

constexpr double OVERLIM = 0x1.ffffffffffffbp+1023;  // bits 7FEFFFFFFFFFFFFB

// The two made-up rows of the worked example of the report's layout.
const char kExampleRows[] =
    "      3   .1234567890123457D-01   .4786300659179690D-01   .4786335123456789D-01   .180+309   315\r\n"
    "      7  -.3051757812500000D-04   .4786335123456789D-01   .4786335123400000D-01   .244D-03  2709\r\n";

void write_example_rows() {
  write_report_row(3, 0.0123456789012345678, 0.0478630065917969, 0.04786335123456789, OVERLIM, 315);
  write_report_row(7, -3.0517578125E-05, 0.047863351234567891, 0.047863351234, 2.44140625E-04, 2709);
}

// A failed subscript check, as one in a numerical routine in the middle of a run.
void fail_a_bounds_check() {
  static FixedArray<double, 52> table;
  volatile std::int32_t beyond = 53;
  table(beyond) = 1.0;
}

class ReportFile : public ::testing::Test {
 protected:
  void TearDown() override { abandon_report(); }  // a failed test leaves the writer closed
  std::filesystem::path report() const { return scratch_.path() / REPORT_NAME; }

  ScratchDir scratch_;
  InDirectory here_{scratch_.path()};
};

TEST(ReportRow, WorkedExampleRowsWithoutAReportOpen) {
  // report_row forms the row that write_report_row writes, CR LF included.
  const ReportRow first = report_row(3, 0.0123456789012345678, 0.0478630065917969,
                                     0.04786335123456789, OVERLIM, 315);
  const ReportRow second = report_row(7, -3.0517578125E-05, 0.047863351234567891, 0.047863351234,
                                      2.44140625E-04, 2709);
  EXPECT_EQ(std::string(first.view()) + "\r\n" + std::string(second.view()) + "\r\n",
            kExampleRows);
  EXPECT_EQ(std::string(first.text, sizeof first.text), std::string(first.view()) + "\r\n");
}

TEST_F(ReportFile, WorkedExampleByteForByte) {
  begin_report();
  write_example_rows();
  close_report();
  EXPECT_EQ(read_file(report()), expected_header() + kExampleRows);
}

TEST_F(ReportFile, HeaderColumnsAndLengths) {
  begin_report();
  close_report();
  const std::string file = read_file(report());
  ASSERT_EQ(file.size(), 102u + 2 + 100 + 2 + 2 + 2);
  const std::string line1 = file.substr(0, 102);
  const std::string line2 = file.substr(104, 100);
  // Columns counted from 1: "L" above the step number's last column (7), and the
  // titles above their fields.
  EXPECT_EQ(line1[0], '1');
  EXPECT_EQ(line1[6], 'L');
  EXPECT_EQ(line1.substr(11, 19), "L TH TERM OF SERIES");
  EXPECT_EQ(line1.substr(36, 16), "L TH PARTIAL SUM");
  EXPECT_EQ(line1.substr(58, 19), "EXTRAPOLATED RESULT");
  EXPECT_EQ(line1.substr(80, 12), "ABS.ERR.EST.");
  EXPECT_EQ(line1.substr(93, 9), "NUMBER OF");
  EXPECT_EQ(line2.substr(0, 61), std::string(61, ' '));
  EXPECT_EQ(line2.substr(61, 12), "(FROM DQEXT)");
  EXPECT_EQ(line2.substr(79, 12), "(FROM DQEXT)");
  EXPECT_EQ(line2.substr(93, 7), "F-EVAL.");
  EXPECT_EQ(file.substr(102, 2), "\r\n");
  EXPECT_EQ(file.substr(204), "\r\n\r\n\r\n");
}

TEST_F(ReportFile, LongerOldFileIsCutToTheNewReport) {
  write_file(report(), std::string(20000, 'X') + "\r\n");
  begin_report();
  write_example_rows();
  close_report();
  EXPECT_EQ(read_file(report()), expected_header() + kExampleRows);
}

TEST_F(ReportFile, BeginAfterCloseStartsAnew) {
  begin_report();
  write_example_rows();
  close_report();
  begin_report();
  close_report();
  EXPECT_EQ(read_file(report()), expected_header());
}

// The report writer's failures throw; the program then abandons the report
// (closing it with what had been written), as the tests do here.
using testing_support::check_failure_of;
using testing_support::Matches;

TEST_F(ReportFile, UncreatableFileThrowsNamingFileAndLine) {
  // A directory of the report's name cannot be opened for writing, even by root.
  std::filesystem::create_directory(report());
  const std::string failure = check_failure_of([] { begin_report(); });
  EXPECT_TRUE(Matches(failure, "driver/report\\.cpp:[0-9]+: cannot create the report file "
                               "OSCILLg\\.OUT .*"));
  abandon_report();  // nothing is open: does nothing
}

TEST_F(ReportFile, FailedWriteOnFullDeviceThrowsNamingFileAndLine) {
  std::filesystem::create_symlink("/dev/full", report());
  const std::string cannot_write = "driver/report\\.cpp:[0-9]+: cannot write .*";
  // The header and two rows fit in the buffer: the failure shows at the flush.
  const std::string at_flush = check_failure_of([] {
    begin_report();
    write_example_rows();
    close_report();
  });
  EXPECT_TRUE(Matches(at_flush, cannot_write));
  abandon_report();
  // Rows beyond the buffer: the failure shows at a row's write, not only at
  // the close.
  bool all_rows_written = false;
  const std::string at_row = check_failure_of([&] {
    begin_report();
    for (int i = 0; i < 1000; ++i) write_example_rows();
    all_rows_written = true;
    close_report();
  });
  EXPECT_TRUE(Matches(at_row, cannot_write));
  EXPECT_FALSE(all_rows_written);
  abandon_report();
}

TEST_F(ReportFile, AbandonedAfterAFailureElsewhereKeepsRowsWrittenSoFar) {
  begin_report();
  write_example_rows();
  EXPECT_TRUE(Matches(check_failure_of(fail_a_bounds_check),
                      "tests/report_file_test\\.cpp:[0-9]+: .*bounds"));
  abandon_report();
  EXPECT_EQ(read_file(report()), expected_header() + kExampleRows);
  // The writer is closed again: a new report can begin.
  begin_report();
  close_report();
  EXPECT_EQ(read_file(report()), expected_header());
}

TEST_F(ReportFile, AbandonedBeforeTheFirstRowLeavesTheHeader) {
  begin_report();
  abandon_report();
  EXPECT_EQ(read_file(report()), expected_header());
}

}  // namespace
}  // namespace oscillg
