// The source location behind the run-time checks' messages.
//
// A check takes `source_location where = source_location::current()` as its
// last parameter, so `where` is the file and line of the statement that
// called it; file names are relative to the project root, as the build maps
// them. This is std::source_location where the standard library has it. The
// one toolchain the build supports without it (Clang 14 with libstdc++ 12,
// whose <source_location> needs a compiler built-in Clang 14 lacks) gets a
// class of the same shape built on the compilers' __builtin_FILE and
// __builtin_LINE, which resolve to the caller's location in the same way.
#pragma once

#include <cstdint>

#if __has_include(<source_location>)
#include <source_location>
#endif

namespace oscillg {

#if defined(__cpp_lib_source_location)
using source_location = std::source_location;
#else
class source_location {
 public:
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           std::uint_least32_t line = __builtin_LINE()) noexcept {
    source_location where;
    where.file_ = file;
    where.line_ = line;
    return where;
  }
  constexpr source_location() noexcept = default;
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }

 private:
  const char* file_ = "";
  std::uint_least32_t line_ = 0;
};
#endif

}  // namespace oscillg
