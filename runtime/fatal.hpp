// The failed run-time check of oscillg.
//
// The run-time checks of the library (a 32-bit counter addition that
// overflows, a subscript outside the declared bounds of an array) and of the
// program's report writer (a report file that cannot be created or written)
// throw RuntimeCheckFailed, naming the source file and the line of the
// failing statement. The library never ends the caller's process: the
// exception propagates to the caller, and only the program turns it into the
// fatal run-time error (the message on standard error, the report closed
// with what had been written, exit status 1; see driver/main.cpp).
//
// A check that fails leaves the routine's results undefined, but never its
// storage corrupted: no check fails in a correct call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace oscillg {

// Exit status of a run that ended with the fatal run-time error.
inline constexpr int FATAL_STATUS = 1;

// A run-time check that failed; what() is "FILE:LINE: WHAT".
class RuntimeCheckFailed : public std::logic_error {
 public:
  RuntimeCheckFailed(const char* file, std::int32_t line, const char* check);

  const char* file() const noexcept { return file_; }  // relative to the project root
  std::int32_t line() const noexcept { return line_; }
  const char* check() const noexcept { return what() + check_at_; }  // what() without the place

 private:
  const char* file_;  // a string literal of the build (__FILE__)
  std::int32_t line_;
  std::size_t check_at_;  // where WHAT starts in what()
};

// Throws RuntimeCheckFailed for the check `what` that failed at FILE:LINE.
// `file` must outlive the exception (it is __FILE__ or a source location's
// file name); `what` is copied.
[[noreturn]] void FATAL(const char* file, int line, const char* what);

}  // namespace oscillg
