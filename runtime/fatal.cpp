/*
 * Turns a failed check into a thrown exception whose one message holds both place and check text,
 * split by a stored offset.
 */
#include "runtime/fatal.hpp"

#include <string>

namespace oscillg {

namespace {
std::string place_of(const char* file, std::int32_t line) {
  return std::string(file) + ":" + std::to_string(line) + ": ";
}
}  // namespace

// The prefix length is where the check text starts: "a.cpp:12: " gives 10.
RuntimeCheckFailed::RuntimeCheckFailed(const char* file, std::int32_t line, const char* check)
    : std::logic_error(place_of(file, line) + check), file_(file), line_(line),
      check_at_(place_of(file, line).size()) {}

void FATAL(const char* file, int line, const char* what) {
  throw RuntimeCheckFailed(file, static_cast<std::int32_t>(line), what);
}

}  // namespace oscillg
