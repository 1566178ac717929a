#include "runtime/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace oscillg {

namespace {
// The clean-up to run before the process ends; cleared before it runs so
// that a failure inside it cannot loop.
FatalCleanup pending_cleanup = nullptr;
}  // namespace

void on_fatal(FatalCleanup cleanup) { pending_cleanup = cleanup; }

void FATAL(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: fatal run-time error: %s\n", file, line, what);
  std::fflush(stderr);
  if (FatalCleanup cleanup = pending_cleanup) {
    pending_cleanup = nullptr;
    cleanup();
  }
  std::fflush(stdout);
  std::_Exit(FATAL_STATUS);
}

}  // namespace oscillg
