// Fuzz target for the number fields of the report.
//
// Exponential fields: for any double v (raw bits from the input, or an
// integer scaled by a power of two, which has a short exact decimal expansion
// and so often lies exactly halfway between two 16-digit decimals):
//  - the 24-column field with 16 digits is exactly [blanks][-].F D±EE (or
//    ±EEE beyond two exponent digits), 24 characters, blanks and sign as v
//    requires;
//  - its value f = 0.F x 10^E is v rounded to 16 digits: with u the unit of
//    the 16th digit of |v|, f - u/2 < |v| <= f + u/2, decided exactly on the
//    full decimal expansion of v from std::to_chars (so an exact tie goes to
//    the smaller magnitude); and, independently, the field parsed back with
//    GNU MPFR at 256 bits lies within u/2 of v (up to 2^-250 relative);
//  - the 11-column field with 3 digits, and a field of any width and digit
//    count, equals the 16-digit string rounded as the report rounds it (digit
//    d + 1 of 5 or more raises the first d digits, with carry), or asterisks
//    when it does not fit.
// A zero of either sign gives ".000...D+00"; an infinity or a NaN, which a run
// never writes, fills the field with asterisks.
//
// Integer fields: for any 32-bit value, width 6 and a width from the input:
// exactly the width, asterisks exactly when the digits and sign do not fit,
// otherwise blanks, "-" for a negative value, the digits without leading
// zeros, and the field parses back to the value.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "driver/fields.hpp"
#include "fuzz/fuzz_support.hpp"

#include <mpfr.h>

using namespace oscillg;
using oscillg_fuzz::Bytes;

namespace {

// A real number at 256 bits (GNU MPFR), read from decimal text or a double.
class Big {
 public:
  explicit Big(const std::string& decimal) {
    mpfr_init2(v_, 256);
    mpfr_strtofr(v_, decimal.c_str(), nullptr, 10, MPFR_RNDN);
  }
  explicit Big(const double d) {
    mpfr_init2(v_, 256);
    mpfr_set_d(v_, d, MPFR_RNDN);
  }
  ~Big() { mpfr_clear(v_); }
  Big(const Big&) = delete;
  Big& operator=(const Big&) = delete;
  bool equals(const Big& other) const { return mpfr_equal_p(v_, other.v_) != 0; }
  // |a - b| <= bound + |b| 2^-250
  static bool within(const Big& a, const Big& b, const Big& bound) {
    mpfr_t d, slack;
    mpfr_inits2(256, d, slack, static_cast<mpfr_ptr>(nullptr));
    mpfr_sub(d, a.v_, b.v_, MPFR_RNDN);
    mpfr_abs(d, d, MPFR_RNDN);
    mpfr_mul_2si(slack, b.v_, -250, MPFR_RNDN);
    mpfr_abs(slack, slack, MPFR_RNDN);
    mpfr_add(slack, slack, bound.v_, MPFR_RNDN);
    const bool ok = mpfr_lessequal_p(d, slack) != 0;
    mpfr_clears(d, slack, static_cast<mpfr_ptr>(nullptr));
    return ok;
  }

 private:
  mpfr_t v_;
};

constexpr std::int32_t WIDE = 24;
constexpr std::int32_t NARROW = 11;
constexpr std::int32_t NARROW_DIGITS = 3;
constexpr std::int32_t INTEGER_WIDTH = 6;

// The exact decimal expansion of a finite nonzero magnitude: |v| = 0.D x 10^Ev
// with D's first digit nonzero and no trailing zeros.
struct Expansion {
  std::string D;
  int Ev = 0;
};

Expansion exact_expansion(double magnitude) {
  // A double has at most 767 significant decimal digits; 800 is plenty.
  char buffer[900];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 800);
  REQUIRE(ec == std::errc());
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = text.find('e');
  Expansion x;
  x.D.push_back(text[0]);
  x.D.append(text.substr(2, e - 2));
  while (x.D.size() > 1 && x.D.back() == '0') x.D.pop_back();
  x.Ev = std::atoi(std::string(text.substr(e + 1)).c_str()) + 1;
  return x;
}

// Compares two non-negative decimal integers given as digit strings.
int compare_decimal(std::string_view a, std::string_view b) {
  while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A positive decimal integer minus one.
std::string decrement(std::string digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '0') {
      --digits[i];
      return digits;
    }
    digits[i] = '9';
  }
  REQUIRE(false);  // the value was zero
  return digits;
}

std::string exponent_part(int E) {
  const int magnitude = E < 0 ? -E : E;
  std::string part;
  if (magnitude <= 99) part.push_back('D');
  part.push_back(E < 0 ? '-' : '+');
  if (magnitude > 99) part.push_back(static_cast<char>('0' + magnitude / 100));
  part.push_back(static_cast<char>('0' + magnitude / 10 % 10));
  part.push_back(static_cast<char>('0' + magnitude % 10));
  return part;
}

std::string right_justified(const std::string& body, std::int32_t width) {
  if (static_cast<std::int32_t>(body.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - body.size(), ' ') + body;
}

// The field of `digits` digits made from the 16-digit string F and exponent E
// by the report's rule for fewer digits.
std::string field_from_16(const std::string& F, int E, bool negative, std::int32_t width,
                          std::int32_t digits) {
  std::string kept = F.substr(0, static_cast<std::size_t>(digits));
  if (digits < 16 && F[static_cast<std::size_t>(digits)] >= '5') {
    // One unit more in the last kept place, by decimal addition.
    std::size_t i = kept.size();
    bool carry = true;
    while (carry && i-- > 0) {
      if (kept[i] == '9') {
        kept[i] = '0';
      } else {
        ++kept[i];
        carry = false;
      }
    }
    if (carry) {  // 99...9 + 1: 100...0 one decade up
      kept = "1" + kept.substr(1);
      ++E;
    }
  }
  return right_justified((negative ? "-." : ".") + kept + exponent_part(E), width);
}

void check_exponential(double v, std::int32_t width, std::int32_t digits) {
  const FieldText wide = exponential_field(v, WIDE, 16);
  const FieldText narrow = exponential_field(v, NARROW, NARROW_DIGITS);
  const FieldText any = exponential_field(v, width, digits);
  REQUIRE(wide.length == WIDE && wide.view().size() == WIDE && wide.text[WIDE] == '\0');
  REQUIRE(narrow.length == NARROW && narrow.text[NARROW] == '\0');
  REQUIRE(any.length == width && any.text[width] == '\0');

  if (!std::isfinite(v)) {
    REQUIRE(wide.view() == std::string(WIDE, '*'));
    REQUIRE(narrow.view() == std::string(NARROW, '*'));
    REQUIRE(any.view() == std::string(static_cast<std::size_t>(width), '*'));
    return;
  }
  const bool negative = v < 0.0;
  if (v == 0.0) {
    REQUIRE(wide.view() == "   .0000000000000000D+00");
    REQUIRE(narrow.view() == "   .000D+00");
    REQUIRE(any.view() == right_justified("." + std::string(static_cast<std::size_t>(digits), '0') + "D+00", width));
    return;
  }

  // Read F and E off the 24-column field, then rebuild the whole field from
  // them: this checks every character's place.
  const std::string text(wide.view());
  const std::string F = text.substr(4, 16);
  for (char c : F) REQUIRE(c >= '0' && c <= '9');
  REQUIRE(F[0] != '0');
  const std::string tail = text.substr(20);
  const bool letter = tail[0] == 'D';
  const std::string exponent_text = letter ? tail.substr(1) : tail;
  REQUIRE(exponent_text[0] == '+' || exponent_text[0] == '-');
  for (std::size_t i = 1; i < exponent_text.size(); ++i)
    REQUIRE(exponent_text[i] >= '0' && exponent_text[i] <= '9');
  const int E = std::atoi(exponent_text.c_str());
  REQUIRE(text == field_from_16(F, E, negative, WIDE, 16));

  // Exactly rounded: f - u/2 < |v| <= f + u/2 in units of the expansion's
  // last digit w = 10^(Ev - N), u = 10^(Ev - 16), f = F x 10^(E - 16).
  const Expansion x = exact_expansion(std::fabs(v));
  const int j = E - x.Ev;  // 1 only after a carry out of the first digit
  REQUIRE(j == 0 || (j == 1 && F == "1000000000000000"));
  const std::size_t N = x.D.size() < 17 ? 17 : x.D.size();
  const std::string value = x.D + std::string(N - x.D.size(), '0');
  const std::string half_tail = "5" + std::string(N - 17, '0');
  const std::string scaled_f = F + std::string(static_cast<std::size_t>(j), '0');
  const std::string upper = scaled_f + half_tail;             // f + u/2
  const std::string lower = decrement(scaled_f) + half_tail;  // f - u/2
  REQUIRE(compare_decimal(lower, value) < 0);                 // a tie below goes down, away from f
  REQUIRE(compare_decimal(value, upper) <= 0);                // a tie above goes down, to f

  // Parsed back independently, within u/2 up to 2^-250 relative.
  std::string parsed_text = "0." + F + "e" + std::to_string(E);
  const Big parsed(parsed_text);
  const Big half_unit("5e" + std::to_string(x.Ev - 17));
  const Big magnitude(std::fabs(v));
  REQUIRE(Big::within(parsed, magnitude, half_unit));
  // The field's own spelling parses to the same number.
  std::string spelled = text.substr(text.find('.'));
  if (letter) {
    spelled[spelled.find('D')] = 'e';
  } else {
    spelled.insert(spelled.size() - 4, "e");
  }
  REQUIRE(Big(spelled).equals(parsed));

  // Fewer digits come from the 16-digit string.
  REQUIRE(std::string(narrow.view()) == field_from_16(F, E, negative, NARROW, NARROW_DIGITS));
  REQUIRE(std::string(any.view()) == field_from_16(F, E, negative, width, digits));
}

void check_integer(std::int32_t value, std::int32_t width) {
  const FieldText field = integer_field(value, width);
  REQUIRE(field.length == width && field.text[width] == '\0');
  const std::string digits = std::to_string(value);
  const bool fits = static_cast<std::int32_t>(digits.size()) <= width;
  const std::string_view text = field.view();
  if (!fits) {
    REQUIRE(text == std::string(static_cast<std::size_t>(width), '*'));
    return;
  }
  const std::size_t first = text.find_first_not_of(' ');
  REQUIRE(first != std::string_view::npos);
  const std::string_view body = text.substr(first);
  const std::size_t lead = body[0] == '-' ? 1 : 0;
  REQUIRE(lead == (value < 0 ? 1u : 0u));
  REQUIRE(body.size() > lead);
  for (std::size_t i = lead; i < body.size(); ++i) REQUIRE(body[i] >= '0' && body[i] <= '9');
  REQUIRE(body[lead] != '0' || body.size() == lead + 1);  // no leading zeros
  char* end = nullptr;
  const std::string copy(text);
  REQUIRE(std::strtol(copy.c_str(), &end, 10) == value && *end == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  oscillg_fuzz::prepare_target();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  double v = in.raw_double();
  const std::int32_t integer = static_cast<std::int32_t>(in.u32());
  const std::int32_t digits = in.in_range(1, FIELD_DIGITS);
  const std::int32_t width = in.in_range(1, FIELD_CAPACITY);
  const std::int32_t integer_width = in.in_range(1, FIELD_CAPACITY);
  const std::uint8_t mode = in.byte();
  if (mode % 2 == 1) {
    // An integer times a power of two: a short exact expansion, often a tie.
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 53) - 1)) >> (in.byte() % 54);
    v = std::ldexp(static_cast<double>(m), -(in.byte() % 80));
    if (mode & 2) v = -v;
  }
  check_exponential(v, width, digits);
  check_integer(integer, INTEGER_WIDTH);
  check_integer(integer, integer_width);
  return 0;
}
