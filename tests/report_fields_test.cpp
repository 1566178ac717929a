// The number fields of the report: integer fields, and exponential fields of
// 16 digits (width 24) and 3 digits (width 11).
//
// Expected strings come from the exact decimal expansion of each double,
// worked out by hand or with exact integer arithmetic in the comments; the
// property test compares against glibc's printf, an independent binary-to-
// decimal conversion, rounds the 16-digit string by integer arithmetic and
// takes the digits back to a value in extended precision.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "driver/fields.hpp"
#include "runtime/extended.hpp"
#include "tests/check_failure.hpp"

namespace oscillg {
namespace {

double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// `text` right-justified in `width` columns.
std::string padded(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string field16(double v) { return std::string(exponential_field(v, 24, 16).view()); }
std::string field3(double v) { return std::string(exponential_field(v, 11, 3).view()); }

struct ExponentialCase {
  const char* name;
  double value;
  const char* sixteen;  // without the leading blanks
  const char* three;
};

const ExponentialCase kExponentialCases[] = {
    {"one", 1.0, ".1000000000000000D+01", ".100D+01"},
    {"minus one", -1.0, "-.1000000000000000D+01", "-.100D+01"},
    {"negative power of two", -3.0517578125E-05, "-.3051757812500000D-04", "-.305D-04"},
    // 0.99996 is stored as 0.99995999999999995999...: the 3-digit field carries
    // through all its digits and raises E.
    {"carry through the three digits", 0.99996, ".9999600000000000D+00", ".100D+01"},
    // 0.1235 is stored as 0.12349999999999999866...: its 16-digit string is
    // 1235000000000000, and the 3-digit field rounds that string, not the value.
    {"three digits round the string", 0.1235, ".1235000000000000D+00", ".124D+00"},
    {"small", 2.5E-13, ".2500000000000000D-12", ".250D-12"},
    {"three-digit negative exponent", 1.0E-300, ".1000000000000000-299", ".100-299"},
    // 1.0E99 is stored as 0.99999999999999996734 x 10^99: the 16th digit
    // carries, E becomes 100 and the letter gives way to the third digit.
    {"carry into a three-digit exponent", 1.0E99, ".1000000000000000+100", ".100+100"},
    // OVERLIM, four units in the last place below the largest double.
    {"OVERLIM", from_bits(0x7FEFFFFFFFFFFFFB), ".1797693134862315+309", ".180+309"},
    {"positive zero", 0.0, ".0000000000000000D+00", ".000D+00"},
    {"negative zero has no sign", -0.0, ".0000000000000000D+00", ".000D+00"},
    // ABSTOL: 1.0E-12 is stored as 0.99999999999999997988... x 10^-12, whose 17th
    // digit rounds the sixteen nines up: E rises from -12 to -11.
    {"carry at the sixteenth digit raises E", 1.0E-12, ".1000000000000000D-11", ".100D-11"},
    {"carry at the sixteenth digit, negative", -1.0E-12, "-.1000000000000000D-11", "-.100D-11"},
    // Exact ties at the 16th digit go to the smaller magnitude. 1000000000000001.5
    // is exact (2 x it = 2000000000000003 < 2^53): 17 digits, the last a 5.
    // Nearest-even and half-away would both give ...002.
    {"tie goes down, integer part", 1000000000000001.5, ".1000000000000001D+16", ".100D+16"},
    {"tie goes down, integer part, negative", -1000000000000001.5, "-.1000000000000001D+16",
     "-.100D+16"},
    // 1234567891 / 2^10 = 1234567891 x 5^10 / 10^10 = 1205632.7060546875 exactly
    // (1234567891 x 9765625 = 12056327060546875): nearest-even would give ...688.
    {"tie goes down, fraction", 1234567891.0 / 1024.0, ".1205632706054687D+07", ".121D+07"},
    {"tie goes down, fraction, negative", -1234567891.0 / 1024.0, "-.1205632706054687D+07",
     "-.121D+07"},
    // Largest subnormal: 2.2250738585072008890245868760858598876... x 10^-308.
    {"largest subnormal", from_bits(0x000FFFFFFFFFFFFF), ".2225073858507201-307", ".223-307"},
    // Smallest subnormal: 4.9406564584124654417656879286822137236... x 10^-324.
    {"smallest subnormal", from_bits(0x0000000000000001), ".4940656458412465-323", ".494-323"},
    {"smallest subnormal, negative", -from_bits(0x0000000000000001), "-.4940656458412465-323",
     "-.494-323"},
    // E = 99 and E = -99 keep the letter; E = -100 loses it.
    {"largest two-digit exponent", 0.5E99, ".5000000000000000D+99", ".500D+99"},
    {"smallest two-digit exponent", 0.5E-99, ".5000000000000000D-99", ".500D-99"},
    {"first three-digit negative exponent", 0.5E-100, ".5000000000000000-100", ".500-100"},
};

TEST(ExponentialField, TableOfCases) {
  for (const ExponentialCase& c : kExponentialCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(field16(c.value), padded(c.sixteen, 24));
    EXPECT_EQ(field3(c.value), padded(c.three, 11));
  }
}

// True if the double v (0 < v < 1) lies below N / 10^4, by exact integer
// arithmetic on v = M 2^-S with the integer significand M.
bool below_ten_thousandths(double v, std::uint64_t N) {
  int e = 0;
  const double fraction = std::frexp(v, &e);  // v = fraction 2^e, 0.5 <= fraction < 1
  const auto M = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int S = 53 - e;  // 53 ... 66 for v in [1.0E-4, 1)
  const unsigned __int128 lhs = static_cast<unsigned __int128>(M) * 10000u;
  const unsigned __int128 rhs = static_cast<unsigned __int128>(N) << S;
  return lhs < rhs;
}

TEST(ExponentialField, ThreeDigitsRoundTheSixteenDigitStringNotTheValue) {
  // Every 0.abc5 below 0.5: its double lies within half an ulp of it, at most
  // 2^-55 (about 2.8E-17), less than half a unit in the 16th digit (5E-17), so
  // its 16-digit string is abc5000000000000, and the 3-digit field rounds up
  // to abc + 1, also where the double lies below 0.abc5 (rounding the value
  // itself would give abc there).
  int below = 0;
  for (std::uint64_t N = 1005; N <= 4995; N += 10) {
    const double v = static_cast<double>(N) / 10000.0;
    SCOPED_TRACE(v);
    if (below_ten_thousandths(v, N)) ++below;
    EXPECT_EQ(field16(v), padded("." + std::to_string(N) + "000000000000D+00", 24));
    EXPECT_EQ(field3(v), padded("." + std::to_string(N / 10 + 1) + "D+00", 11));
  }
  // The premise: many of these doubles lie below their decimal (0.1235 among them).
  EXPECT_TRUE(below_ten_thousandths(0.1235, 1235));
  EXPECT_GT(below, 50);
}

TEST(ExponentialField, NonFiniteValuesAreAsterisks) {
  const double values[] = {std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(field16(v), std::string(24, '*'));
    EXPECT_EQ(field3(v), std::string(11, '*'));
  }
}

TEST(ExponentialField, OverlongResultIsAsterisks) {
  EXPECT_EQ(exponential_field(1.0, 8, 3).view(), ".100D+01");   // exactly fills 8 columns
  EXPECT_EQ(exponential_field(-1.0, 8, 3).view(), "********");  // "-.100D+01" needs 9
  EXPECT_EQ(exponential_field(1.0, 7, 3).view(), "*******");
}

// A width or digit count outside what the fields hold is a fault of the
// caller: a failed check, naming the field code's file.
TEST(FieldChecks, WidthOrDigitsOutOfRangeFails) {
  using testing_support::check_failure_of;
  using testing_support::Matches;
  EXPECT_EQ(integer_field(1, FIELD_CAPACITY).length, FIELD_CAPACITY);
  EXPECT_EQ(exponential_field(1.0, FIELD_CAPACITY, FIELD_DIGITS).length, FIELD_CAPACITY);
  const std::string fails = "driver/fields\\.cpp:[0-9]+: report field .* out of range";
  EXPECT_TRUE(Matches(check_failure_of([] { integer_field(1, FIELD_CAPACITY + 1); }), fails));
  EXPECT_TRUE(Matches(check_failure_of([] { integer_field(1, 0); }), fails));
  EXPECT_TRUE(Matches(check_failure_of([] { exponential_field(1.0, FIELD_CAPACITY + 1, 3); }),
                      fails));
  EXPECT_TRUE(Matches(check_failure_of([] { exponential_field(1.0, 24, FIELD_DIGITS + 1); }),
                      fails));
  EXPECT_TRUE(Matches(check_failure_of([] { exponential_field(1.0, 24, 0); }), fails));
}

TEST(IntegerField, TableOfCases) {
  const struct {
    std::int32_t value;
    const char* field;
  } cases[] = {
      {0, "     0"},       {3, "     3"},       {315, "   315"},      {2709, "  2709"},
      {-1, "    -1"},      {999999, "999999"},  {1000000, "******"}, {-99999, "-99999"},
      {-100000, "******"}, {INT32_MAX, "******"}, {INT32_MIN, "******"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(integer_field(c.value, 6).view(), c.field);
  }
}

// A parsed exponential field: sign, digit string and E of 0.ddd x 10^E.
struct ParsedField {
  bool negative = false;
  std::string digits;
  int E = 0;
  bool ok = false;
};

ParsedField parse_field(const std::string& field) {
  ParsedField p;
  std::size_t i = field.find_first_not_of(' ');
  if (i == std::string::npos) return p;
  if (field[i] == '-') {
    p.negative = true;
    ++i;
  }
  if (field[i] != '.') return p;
  ++i;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') p.digits += field[i++];
  const std::string exponent = field.substr(i);
  if (exponent.size() != 4) return p;
  if (exponent[0] == 'D') {
    if (exponent[1] != '+' && exponent[1] != '-') return p;
    p.E = std::stoi(exponent.substr(2));
    if (exponent[1] == '-') p.E = -p.E;
  } else {
    p.E = std::stoi(exponent);  // "+309", "-299"
    if (std::abs(p.E) <= 99) return p;  // a three-digit exponent is only used beyond 99
  }
  p.ok = true;
  return p;
}

// Sixteen significant digits and E by glibc: "%.15e" rounds the exact value to
// nearest, exact ties to even.
void glibc_digits(double magnitude, std::string& digits, int& E) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15e", magnitude);
  digits = std::string(1, text[0]) + std::string(text + 2, 15);
  E = std::atoi(text + 18) + 1;
}

// True if the exact expansion of `magnitude` is a 17-digit decimal ending in 5.
bool exact_tie(double magnitude) {
  static char text[900];
  std::snprintf(text, sizeof text, "%.800e", magnitude);
  if (text[2 + 15] != '5') return false;
  for (const char* p = text + 2 + 16; *p != 'e'; ++p)
    if (*p != '0') return false;
  return true;
}

// The property check of one value: widths, agreement with glibc (but for
// exact ties, which go down here), the 3-digit field as the 16-digit string
// rounded by integer arithmetic, and parse-back within half a unit.
void check_property(double v) {
  const std::string f16 = field16(v);
  const std::string f3 = field3(v);
  ASSERT_EQ(f16.size(), 24u);
  ASSERT_EQ(f3.size(), 11u);
  const std::size_t blanks = v < 0 ? 2 : 3;
  ASSERT_EQ(f16.find_first_not_of(' '), blanks) << f16;
  ASSERT_EQ(f3.find_first_not_of(' '), blanks) << f3;

  const ParsedField p16 = parse_field(f16);
  const ParsedField p3 = parse_field(f3);
  ASSERT_TRUE(p16.ok && p3.ok) << f16 << " / " << f3;
  ASSERT_EQ(p16.negative, v < 0);
  ASSERT_EQ(p3.negative, v < 0);
  ASSERT_EQ(p16.digits.size(), 16u);
  ASSERT_NE(p16.digits[0], '0');

  std::string reference;
  int referenceE = 0;
  glibc_digits(std::fabs(v), reference, referenceE);
  if (p16.digits != reference || p16.E != referenceE) {
    // Only an exact tie may differ, and then glibc went up to an even digit.
    ASSERT_TRUE(exact_tie(std::fabs(v))) << f16 << " vs glibc " << reference << "E" << referenceE;
  }

  // The 3-digit field: the 16-digit integer N rounded half up at 10^13.
  const std::uint64_t N = std::stoull(p16.digits);
  std::uint64_t q = (N + 5000000000000ull) / 10000000000000ull;
  int E3 = p16.E;
  if (q == 1000) {
    q = 100;
    ++E3;
  }
  EXPECT_EQ(p3.digits, std::to_string(q)) << f16 << " / " << f3;
  EXPECT_EQ(p3.E, E3) << f16 << " / " << f3;

  // Back to a value (extended precision has the range for every E): the
  // 16-digit integer d1...d16 is exact in 64 bits, and d1...d16 10^(E - 16)
  // lies within half a unit of the 16th digit of v, up to the rounding of the
  // power of ten and of the product to 64 bits (a few 2^-64 of |v|).
  const std::int32_t high = std::stoi(p16.digits.substr(0, 8));
  const std::int32_t low = std::stoi(p16.digits.substr(8));
  const ext digits = ext(high) * 100000000.0 + low;
  const ext scale = pow(ext(10.0), ext(p16.E - 16));
  const ext back = digits * scale;
  const ext magnitude = abs(ext(v));
  const ext half_unit = ext(0.5) * scale;
  EXPECT_TRUE(abs(back - magnitude) <= half_unit + ext(0x1p-61) * magnitude) << f16;
}

TEST(ExponentialField, PropertiesOverRandomBitPatterns) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 200000; ++i) {
    const double v = from_bits(random());
    if (!std::isfinite(v) || v == 0.0) continue;
    check_property(v);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(ExponentialField, PropertiesNearTheReportsMagnitudes) {
  // Values of the sizes a run prints (1e-25 ... 1): uniform in the exponent.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> exponent(-25.0, 0.0);
  std::uniform_int_distribution<int> sign(0, 1);
  for (int i = 0; i < 100000; ++i) {
    const double v = (sign(random) ? -1.0 : 1.0) * std::pow(10.0, exponent(random));
    check_property(v);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(ExponentialField, PropertiesOnTheTableOfCases) {
  for (const ExponentialCase& c : kExponentialCases) {
    if (c.value == 0.0) continue;
    SCOPED_TRACE(c.name);
    check_property(c.value);
  }
}

}  // namespace
}  // namespace oscillg
