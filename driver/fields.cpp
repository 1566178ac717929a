// The number fields of the report file: integer fields and exponential fields.
//
// Exponential field of width w with d digits, for v != 0:
//   1. |v| = 0.m1 m2 m3 ... x 10^E with m1 != 0, rounded to the 16 significant
//      digits m1 ... m16: to nearest, and a value exactly halfway between two
//      16-digit decimals goes to the one of smaller magnitude (down). A carry
//      out of m1 gives 1000000000000000 and E + 1.
//   2. For d < 16 the 16-digit STRING (not the value) is rounded to d digits:
//      digit d + 1 of 5 or more raises the first d by one unit, with the same
//      carry rule; so 0.1235 (whose double lies just below it) shows ".124".
//   3. "-" for v < 0, ".", the d digits, and the exponent part "D+EE"/"D-EE"
//      for |E| <= 99, "+EEE"/"-EEE" without the letter beyond; no digit before
//      the point. Zero of either sign is ".000...D+00".
//   4. Right-justified in w columns; w asterisks if it does not fit.
//
// The exact decimal expansion of a double is finite (at most 767 significant
// digits); std::to_chars with precision 766 produces it in full, so the tie
// test of step 1 is exact. The digits themselves are never generated here.
//
// An infinity or a NaN has no decimal form and fills the field with
// asterisks; a run of the program never passes one.
//
// No allocation: the fields are built in fixed buffers.
#include "driver/fields.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "runtime/fatal.hpp"

namespace oscillg {

namespace {

// to_chars precision (digits after the first) that makes the expansion exact.
constexpr int EXACT_PRECISION = 766;
// Room for "d." + 766 digits + "e-324" with margin.
constexpr int EXACT_BUFFER = 800;
// Widest exponent that keeps the letter D.
constexpr std::int32_t TWO_DIGIT_EXPONENT = 99;

FieldText asterisks(std::int32_t width) {
  FieldText field{};
  for (std::int32_t i = 0; i < width; ++i) field.text[i] = '*';
  field.text[width] = '\0';
  field.length = width;
  return field;
}

// Copies `count` characters from `body`, right-justified, into a field of
// `width` columns, or fills it with asterisks when they do not fit.
FieldText justify(const char* body, std::int32_t count, std::int32_t width) {
  if (count > width) return asterisks(width);
  FieldText field{};
  const std::int32_t blanks = width - count;
  for (std::int32_t i = 0; i < blanks; ++i) field.text[i] = ' ';
  for (std::int32_t i = 0; i < count; ++i) field.text[blanks + i] = body[i];
  field.text[width] = '\0';
  field.length = width;
  return field;
}

void check_width(std::int32_t width, int line) {
  if (width < 1 || width > FIELD_CAPACITY) FATAL(__FILE__, line, "report field width out of range");
}

// Adds one unit in the last of the first `count` digits of `digits`; returns
// true on a carry out of the first digit (then all `count` digits are '0').
bool raise_last_digit(char* digits, std::int32_t count) {
  for (std::int32_t i = count - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

// The 16 significant digits of |v| (v finite, nonzero) rounded as in step 1,
// and the exponent E of the form 0.m1 m2 ... x 10^E.
void decimal16(double magnitude, char (&digits)[FIELD_DIGITS], std::int32_t& E) {
  char exact[EXACT_BUFFER];
  const std::to_chars_result result = std::to_chars(
      exact, exact + EXACT_BUFFER, magnitude, std::chars_format::scientific, EXACT_PRECISION);
  if (result.ec != std::errc()) FATAL(__FILE__, __LINE__, "decimal expansion failed");
  // exact = "m1.m2m3...e[+-]XXX": m1, then the digits after the point.
  const char* const end = result.ptr;
  const char* p = exact;
  std::int32_t taken = 0;
  digits[taken++] = *p;
  p += 2;  // skip "m1."
  while (taken < FIELD_DIGITS) digits[taken++] = *p++;
  // p is at digit 17. Round up above the half, down below or exactly at it.
  bool up = false;
  if (*p > '5') {
    up = true;
  } else if (*p == '5') {
    for (const char* q = p + 1; *q != 'e'; ++q) {
      if (*q != '0') {
        up = true;
        break;
      }
    }
  }
  while (*p != 'e') ++p;
  ++p;
  const bool negative_exponent = *p == '-';
  ++p;
  std::int32_t exponent10 = 0;
  for (; p < end; ++p) exponent10 = exponent10 * 10 + (*p - '0');
  if (negative_exponent) exponent10 = -exponent10;
  E = exponent10 + 1;  // d.ddd x 10^X = 0.dddd x 10^(X+1)
  if (up && raise_last_digit(digits, FIELD_DIGITS)) {
    digits[0] = '1';
    ++E;
  }
}

}  // namespace

FieldText integer_field(std::int32_t value, std::int32_t width) {
  check_width(width, __LINE__);
  char body[16];
  const std::to_chars_result result = std::to_chars(body, body + sizeof body, value);
  return justify(body, static_cast<std::int32_t>(result.ptr - body), width);
}

FieldText exponential_field(double value, std::int32_t width, std::int32_t digits) {
  check_width(width, __LINE__);
  if (digits < 1 || digits > FIELD_DIGITS) FATAL(__FILE__, __LINE__, "report field digits out of range");
  if (!std::isfinite(value)) return asterisks(width);

  char m[FIELD_DIGITS];
  std::int32_t E = 0;
  if (value == 0.0) {
    for (char& c : m) c = '0';
  } else {
    decimal16(std::fabs(value), m, E);
    if (digits < FIELD_DIGITS && m[digits] >= '5' && raise_last_digit(m, digits)) {
      m[0] = '1';
      ++E;
    }
  }

  // [-] . d1 ... dd exponent: at most 1 + 1 + 16 + 4 characters.
  char body[FIELD_DIGITS + 6];
  std::int32_t n = 0;
  if (value < 0.0) body[n++] = '-';
  body[n++] = '.';
  for (std::int32_t i = 0; i < digits; ++i) body[n++] = m[i];
  const std::int32_t magnitude = E < 0 ? -E : E;
  if (magnitude <= TWO_DIGIT_EXPONENT) {
    body[n++] = 'D';
    body[n++] = E < 0 ? '-' : '+';
  } else {
    body[n++] = E < 0 ? '-' : '+';
    body[n++] = static_cast<char>('0' + magnitude / 100);
  }
  body[n++] = static_cast<char>('0' + magnitude / 10 % 10);
  body[n++] = static_cast<char>('0' + magnitude % 10);
  return justify(body, n, width);
}

}  // namespace oscillg
