// The console: a record's first character is carriage control, a blank opens
// a new line (ending the open one with CR LF), and no line end follows the
// text until the next record or console_close_line.
#include <gtest/gtest.h>

#include <string>

#include "runtime/console.hpp"

namespace oscillg {
namespace {

// Starts every test with the console line closed: whatever an earlier test
// left open is ended here, out of sight of the test's own capture.
class Console : public testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStdout();
    console_close_line();
    testing::internal::GetCapturedStdout();
  }
};

TEST_F(Console, RecordDropsCarriageControlAndLeavesLineOpen) {
  testing::internal::CaptureStdout();
  console_record("  TEXT");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " TEXT");
}

TEST_F(Console, NextRecordEndsOpenLineWithCrLf) {
  testing::internal::CaptureStdout();
  console_record(" FIRST");
  console_record(" SECOND");
  console_record(" ");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "FIRST\r\nSECOND\r\n");
}

TEST_F(Console, CloseLineWritesOneCrLfOnlyWhenLineIsOpen) {
  testing::internal::CaptureStdout();
  console_close_line();  // nothing open yet
  console_record(" A");
  console_close_line();
  console_close_line();  // already closed
  console_record(" B");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "A\r\nB");
}

}  // namespace
}  // namespace oscillg
