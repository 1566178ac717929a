// The number fields of the report file (see fields.cpp).
//
// Both formatters are pure functions: they keep no state, allocate nothing
// and may be called from any thread. A width or digit count outside the
// ranges below is a fault of the caller and ends the run with the fatal
// run-time error (message naming driver/fields.cpp, exit status 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace oscillg {

// Widest field the formatters produce (the report's widest is 24 columns).
inline constexpr std::int32_t FIELD_CAPACITY = 32;
// Significant digits of the decimal form every exponential field starts from.
inline constexpr std::int32_t FIELD_DIGITS = 16;

// The characters of one field, exactly `length` of them, NUL-terminated.
struct FieldText {
  char text[FIELD_CAPACITY + 1];
  std::int32_t length;
  std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
};

// Integer field of `width` columns (1 ... FIELD_CAPACITY): the decimal digits,
// "-" before a negative value, right-justified; `width` asterisks if the
// digits and sign do not fit.
FieldText integer_field(std::int32_t value, std::int32_t width);

// Exponential field of `width` columns (1 ... FIELD_CAPACITY) with `digits`
// digits (1 ... FIELD_DIGITS): [-].d1...dd followed by "D+EE"/"D-EE" when the
// decimal exponent E of 0.d1d2... x 10^E lies in -99 ... 99 and by "+EEE"/"-EEE"
// otherwise, right-justified; `width` asterisks if that does not fit.
// The digits: |value| rounded to 16 significant digits (to nearest, an exact
// tie towards zero), and for digits < 16 that 16-digit string rounded half up
// to `digits`. Zero of either sign is ".00...0D+00"; an infinity or a NaN gives
// `width` asterisks.
FieldText exponential_field(double value, std::int32_t width, std::int32_t digits);

}  // namespace oscillg
