// The fatal run-time error of oscillg.
//
// A failed run-time check (a 32-bit addition that overflows, a subscript
// outside the declared bounds of an array) and a report file that cannot be
// created or written end the run at once: a message on the standard error
// stream naming the source file and the line of the failing statement, the
// registered clean-up (the report writer closes its file with what had been
// written), then exit status 1.
#pragma once

namespace oscillg {

// Exit status of a run that ended with the fatal run-time error.
inline constexpr int FATAL_STATUS = 1;

// Ends the run: "FILE:LINE: fatal run-time error: WHAT" on standard error,
// the clean-up registered with on_fatal, standard output flushed, exit 1.
[[noreturn]] void FATAL(const char* file, int line, const char* what);

// Registers the one clean-up that FATAL runs before the process ends (nullptr
// removes it). The clean-up runs at most once; if it fails fatally itself,
// the process ends without running it again.
using FatalCleanup = void (*)();
void on_fatal(FatalCleanup cleanup);

}  // namespace oscillg
