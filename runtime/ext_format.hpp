// The x87 80-bit extended format, as it is held in memory: a 64-bit
// significand with an explicit integer bit (2^63) and a 16-bit word of sign
// (bit 15) and biased exponent (bits 0-14, bias 16383).
//
// Biased exponent 0 holds zero and the subnormals (value = significand *
// 2^-16445); EXPMAX holds the infinities (significand 2^63) and the NaNs
// (quiet when bit 62 is set). Every other exponent holds a normal number,
// integer bit set: value = significand * 2^(exponent - BIAS - 63). A nonzero
// exponent field with the integer bit clear (an unnormal; with exponent
// EXPMAX a pseudo-infinity or pseudo-NaN) is an invalid operand to the x87
// (80387 and later), whose answer to it is the default NaN.
//
// The layout is written here once, for SoftExt, the elementary functions and
// the tests; the helpers take the two words (sign_exponent, significand).
#pragma once

#include <cstdint>

namespace oscillg::ext_format {

constexpr std::int32_t BIAS = 16383;
constexpr std::int32_t EXPMAX = 0x7fff;  // biased exponent of inf and NaN; the exponent mask
constexpr std::uint16_t SIGN = 0x8000;   // the sign bit of sign_exponent
constexpr std::uint64_t INTEGER_BIT = 1ull << 63;
constexpr std::uint64_t QUIET_BIT = 1ull << 62;

// The x87's default NaN (the answer to an invalid operation).
constexpr std::uint16_t DEFAULT_NAN_SIGN_EXPONENT = 0xffff;
constexpr std::uint64_t DEFAULT_NAN_SIGNIFICAND = INTEGER_BIT | QUIET_BIT;

constexpr bool negative(const std::uint16_t sign_exponent) { return (sign_exponent >> 15) != 0; }
constexpr std::int32_t biased_exponent(const std::uint16_t sign_exponent) {
  return sign_exponent & EXPMAX;
}
constexpr bool integer_bit(const std::uint64_t significand) { return (significand >> 63) != 0; }
// A nonzero exponent field with the integer bit clear: unnormals,
// pseudo-infinities and pseudo-NaNs.
constexpr bool invalid_operand(const std::uint16_t sign_exponent, const std::uint64_t significand) {
  return biased_exponent(sign_exponent) != 0 && !integer_bit(significand);
}
// Exponent EXPMAX with any significand bit below the integer bit set.
constexpr bool is_nan(const std::uint16_t sign_exponent, const std::uint64_t significand) {
  return biased_exponent(sign_exponent) == EXPMAX && (significand << 1) != 0;
}

}  // namespace oscillg::ext_format
