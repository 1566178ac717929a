// The x87's own extended arithmetic on the format's bits, for checking
// SoftExt against the hardware. Available where the compiler's long double is
// the x87 format (x86 with GCC or Clang; OSCILLG_HAVE_X87 is then 1); the
// numerical code never uses it. Each function loads its operands from their
// bits, performs the one operation with the x87 (precision control at 64
// bits, round to nearest, as on Linux) and returns the bits of the result.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/extended.hpp"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define OSCILLG_HAVE_X87 1

namespace oscillg::x87 {

// The value is opaque to the compiler after the load, so that every operation
// below runs on the x87 at run time: folded at compile time from constant
// operands, an operation need not give the x87's bits (Clang folds 0/0 to a
// NaN of another sign, and a signalling NaN operand to itself).
inline long double load(const ExtBits b) {
  long double v = 0.0;
  std::memcpy(&v, &b.significand, sizeof b.significand);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &b.sign_exponent, sizeof b.sign_exponent);
  __asm__ volatile("" : "+m"(v));
  return v;
}
inline ExtBits store(const long double v) {
  ExtBits b{};
  std::memcpy(&b.significand, &v, sizeof b.significand);
  std::memcpy(&b.sign_exponent, reinterpret_cast<const char*>(&v) + 8, sizeof b.sign_exponent);
  return b;
}

inline ExtBits add(const ExtBits a, const ExtBits b) { return store(load(a) + load(b)); }
inline ExtBits sub(const ExtBits a, const ExtBits b) { return store(load(a) - load(b)); }
inline ExtBits mul(const ExtBits a, const ExtBits b) { return store(load(a) * load(b)); }
// (Division by zero is one of the cases compared: not an error here.)
__attribute__((no_sanitize("float-divide-by-zero"))) inline ExtBits div(const ExtBits a,
                                                                        const ExtBits b) {
  return store(load(a) / load(b));
}
inline ExtBits sqrt(const ExtBits a) { return store(__builtin_sqrtl(load(a))); }
inline ExtBits from_double(const double d) { return store(d); }
inline ExtBits from_int32(const std::int32_t i) { return store(i); }
inline double to_double(const ExtBits a) { return static_cast<double>(load(a)); }
inline float to_float(const ExtBits a) { return static_cast<float>(load(a)); }
// Truncation as the x87 build compiles static_cast<std::int32_t>: fistp with
// the rounding control set to chop. A NaN, an invalid operand or a value
// whose truncation is outside the int32 range gives the integer indefinite,
// INT32_MIN (the invalid-operation exception is masked). Written out, since
// the cast itself is undefined behaviour for those values in C++.
inline std::int32_t to_int32(const ExtBits a) {
  const long double v = load(a);
  std::uint16_t control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  const std::uint16_t chop = static_cast<std::uint16_t>(control | 0x0c00);
  std::int32_t r = 0;
  __asm__ volatile("fldcw %1\n\tfistpl %0\n\tfldcw %2"
                   : "=m"(r)
                   : "m"(chop), "m"(control), "t"(v)
                   : "st");
  return r;
}

// The six comparisons a == b, a != b, a < b, a > b, a <= b, a >= b as bits 0-5.
inline unsigned compare(const ExtBits a, const ExtBits b) {
  const long double x = load(a);
  const long double y = load(b);
  return (x == y ? 1u : 0u) | (x != y ? 2u : 0u) | (x < y ? 4u : 0u) | (x > y ? 8u : 0u) |
         (x <= y ? 16u : 0u) | (x >= y ? 32u : 0u);
}

}  // namespace oscillg::x87

#else
#define OSCILLG_HAVE_X87 0
#endif
