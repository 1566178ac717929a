// Helpers shared by the fuzz targets: failing a property, turning a failed
// run-time check of the library into a crash libFuzzer records, and reading
// the fuzzer's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "runtime/fatal.hpp"

namespace oscillg_fuzz {

// A target may set this to print the case at hand when a property fails.
inline void (*describe_case)() = nullptr;

// A property failed: say which and crash, so that libFuzzer keeps the input.
[[noreturn]] inline void property_failed(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  if (describe_case) describe_case();
  std::fflush(stderr);
  std::abort();
}

#define REQUIRE(condition)                                                             \
  do {                                                                                 \
    if (!(condition)) ::oscillg_fuzz::property_failed(__FILE__, __LINE__, #condition); \
  } while (false)

// A failed run-time check throws RuntimeCheckFailed; a target does not catch
// it, so it ends in std::terminate, which prints it with the case and aborts.
[[noreturn]] inline void abort_on_uncaught() {
  try {
    if (std::exception_ptr thrown = std::current_exception()) std::rethrow_exception(thrown);
    std::fputs("terminate without an exception\n", stderr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "uncaught exception: %s\n", error.what());
  } catch (...) {
    std::fputs("uncaught exception of an unknown type\n", stderr);
  }
  if (describe_case) describe_case();
  std::fflush(stderr);
  std::abort();
}

// The set-up every target makes once: failed checks become crashes, and the
// target's own description of a failing case (if any) is printed with it.
inline void prepare_target(void (*describe)() = nullptr) {
  std::set_terminate(&abort_on_uncaught);
  describe_case = describe;
}

// Consumes the fuzzer's input from the front; past its end every read yields
// zero bytes, so a short input is still a complete (if dull) case.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return used_ >= size_; }
  std::size_t left() const { return empty() ? 0 : size_ - used_; }

  std::uint8_t byte() {
    std::uint8_t b = 0;
    if (used_ < size_) b = data_[used_];
    ++used_;
    return b;
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{byte()} << (8 * i);
    return v;
  }
  std::uint64_t u64() {
    const std::uint64_t low = u32();
    return low | (std::uint64_t{u32()} << 32);
  }
  double raw_double() {
    const std::uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // Uniform enough in [0, 1).
  double unit() { return static_cast<double>(u32()) / 4294967296.0; }
  // An integer in lo ... hi (inclusive).
  std::int32_t in_range(std::int32_t lo, std::int32_t hi) {
    const std::int64_t span = std::int64_t{hi} - lo + 1;
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(u32() % span));
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace oscillg_fuzz
