// SoftExt: the x87 80-bit extended format in software.
//
// A value is held as the x87 holds it in memory, in the layout of
// runtime/ext_format.hpp: a 64-bit significand with an explicit integer bit
// and a 16-bit word of sign and biased exponent.
//
// from_bits takes any 80-bit pattern, and the others are handled as the x87
// (80387 and later) handles them. A pattern with a nonzero exponent field
// and the integer bit clear (an unnormal; with exponent EXPMAX a
// pseudo-infinity or pseudo-NaN) is an invalid operand: + - * / and sqrt
// give the default NaN, comparisons are unordered, narrowing gives the
// default NaN of the narrower format and truncation gives INT32_MIN. A
// pseudo-denormal (exponent field 0, integer bit set) stands for its value,
// significand * 2^-16445, the value of the same significand with exponent
// field 1, which every result takes instead.
//
// + - * / and sqrt are correctly rounded to nearest, ties to even, at 64 bits
// with the x87 exponent range (gradual underflow to 2^-16445, overflow to
// infinity), as the x87 computes them with its precision control at 64 bits.
// Widening from double and from int32 is exact; narrowing to double and to
// binary32 is correctly rounded, so that a value computed here and then
// stored takes the two roundings an x87 store takes. Comparisons, signed
// zeros, infinities and NaN behave as IEEE 754 says; NaN payloads are not
// reproduced (an invalid operation gives the x87's default NaN, a NaN
// operand comes back as a quiet NaN).
//
// Method: each operation forms the exact result, or a truncation of it with
// a sticky bit, as two 64-bit words normalised so that the top bit of the
// upper one is set, and rounds it once (round_pack): the product from the
// 64x64->128-bit multiply, the quotient and remainder from one 128-by-64-bit
// division (the divq instruction on x86-64, unsigned __int128 elsewhere),
// the root from a binary64 estimate corrected in integers. Operands that are
// finite normal numbers take the inline fast path; zeros, subnormals,
// infinities, NaN, invalid operands and pseudo-denormals go through an
// out-of-line path that settles the special values and normalises subnormal
// operands before joining the same rounding.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "runtime/ext_format.hpp"

// The fast paths are forced inline: a call per operation would cost more
// than the operation. The rare paths are kept out of line.
#if defined(__GNUC__) || defined(__clang__)
#define OSCILLG_SOFT_INLINE __attribute__((always_inline)) inline
#define OSCILLG_SOFT_COLD __attribute__((noinline, cold))
#else
#define OSCILLG_SOFT_INLINE inline
#define OSCILLG_SOFT_COLD
#endif

namespace oscillg {

class SoftExt {
 public:
  using u128 = unsigned __int128;
  static constexpr std::int32_t BIAS = ext_format::BIAS;
  static constexpr std::int32_t EXPMAX = ext_format::EXPMAX;  // biased exponent of inf and NaN
  static constexpr std::uint32_t SIGN = ext_format::SIGN;
  static constexpr std::uint64_t TOP = ext_format::INTEGER_BIT;
  static constexpr std::uint64_t QUIET = ext_format::QUIET_BIT;

  constexpr SoftExt() = default;
  constexpr SoftExt(const double d) : SoftExt(from_double(d)) {}
  constexpr SoftExt(const std::int32_t i) : SoftExt(from_int32(i)) {}

  static constexpr SoftExt from_bits(const std::uint64_t significand,
                                     const std::uint16_t sign_exponent) {
    SoftExt r;
    r.m = significand;
    r.se = sign_exponent;
    return r;
  }

  // Truncation toward zero; a NaN, an invalid operand or a value whose
  // truncation lies outside the int32 range gives INT32_MIN, the x87's
  // integer indefinite.
  constexpr explicit operator std::int32_t() const {
    const std::int32_t e = biased();
    if (unsupported()) return INT32_MIN;
    if (e < BIAS) return 0;  // |x| < 1, zeros and subnormals included
    if (e > BIAS + 30) return INT32_MIN;  // |x| >= 2^31, inf, NaN
    const auto v = static_cast<std::int32_t>(m >> (BIAS + 63 - e));
    return negative() ? -v : v;
  }

  // Correctly rounded narrowing to binary64 and to binary32.
  OSCILLG_SOFT_INLINE constexpr double to_double() const {
    const std::int32_t e = biased();
    const std::int32_t de = e - BIAS + 1023;  // double biased exponent of the value
    if (static_cast<std::uint32_t>(de - 1) < 2046 && m >= TOP) [[likely]] {
      std::uint64_t keep = m >> 11;
      // Nearest, ties to even, with a carry: the 11 bits below keep, plus
      // 0x3ff and keep's lowest bit, reach 0x800 exactly when they are above
      // half (0x400), or at half with keep odd.
      keep += ((m & 0x7ff) + 0x3ff + (keep & 1)) >> 11;
      // keep holds the integer bit (2^52), which adds one to the exponent
      // field; a carry out of the significand adds one more.
      const std::uint64_t bits =
          sign_bit64() | ((static_cast<std::uint64_t>(de - 1) << 52) + keep);
      return std::bit_cast<double>(bits);
    }
    if (m == 0 && e == 0) return std::bit_cast<double>(sign_bit64());  // a zero
    return std::bit_cast<double>(narrow_slow(m, se, 53, 11));
  }
  constexpr float to_float() const {
    return std::bit_cast<float>(static_cast<std::uint32_t>(narrow_slow(m, se, 24, 8)));
  }

  // The format's two words.
  constexpr std::uint64_t significand() const { return m; }
  constexpr std::uint16_t sign_exponent() const { return se; }

  constexpr bool negative() const { return ext_format::negative(se); }
  constexpr std::int32_t biased() const { return ext_format::biased_exponent(se); }
  constexpr bool is_nan() const { return ext_format::is_nan(se, m); }
  // An invalid operand to the x87: a nonzero exponent field with the
  // integer bit clear (unnormal, pseudo-infinity, pseudo-NaN).
  OSCILLG_SOFT_INLINE constexpr bool unsupported() const {
    return ext_format::invalid_operand(se, m);
  }

  friend constexpr SoftExt operator-(const SoftExt a) {
    return from_bits(a.m, static_cast<std::uint16_t>(a.se ^ SIGN));
  }
  friend constexpr SoftExt operator+(const SoftExt a) { return a; }
  friend constexpr SoftExt abs(const SoftExt a) {
    return from_bits(a.m, static_cast<std::uint16_t>(a.se & EXPMAX));
  }

  friend OSCILLG_SOFT_INLINE constexpr SoftExt operator+(const SoftExt a, const SoftExt b) {
    return add(a, b, 0);
  }
  friend OSCILLG_SOFT_INLINE constexpr SoftExt operator-(const SoftExt a, const SoftExt b) {
    return add(a, b, SIGN);
  }
  friend OSCILLG_SOFT_INLINE constexpr SoftExt operator*(const SoftExt a, const SoftExt b) {
    return mul(a, b);
  }
  friend OSCILLG_SOFT_INLINE constexpr SoftExt operator/(const SoftExt a, const SoftExt b) {
    return div(a, b);
  }

  constexpr SoftExt& operator+=(const SoftExt b) { return *this = *this + b; }
  constexpr SoftExt& operator-=(const SoftExt b) { return *this = *this - b; }
  constexpr SoftExt& operator*=(const SoftExt b) { return *this = *this * b; }
  constexpr SoftExt& operator/=(const SoftExt b) { return *this = *this / b; }

  // Two normal numbers compare by their bits; every other pair goes to
  // order_slow.
  friend OSCILLG_SOFT_INLINE constexpr bool operator==(const SoftExt a, const SoftExt b) {
    if (both_normal(a, b)) [[likely]] return a.m == b.m && a.se == b.se;
    return order_slow(a, b) == 0;
  }
  friend constexpr bool operator!=(const SoftExt a, const SoftExt b) { return !(a == b); }
  friend OSCILLG_SOFT_INLINE constexpr bool operator<(const SoftExt a, const SoftExt b) {
    return less(a, b);
  }
  friend OSCILLG_SOFT_INLINE constexpr bool operator>(const SoftExt a, const SoftExt b) {
    return less(b, a);
  }
  friend OSCILLG_SOFT_INLINE constexpr bool operator<=(const SoftExt a, const SoftExt b) {
    if (both_normal(a, b)) [[likely]] return !less_normal(b, a);
    return order_slow(a, b) <= 0;
  }
  friend OSCILLG_SOFT_INLINE constexpr bool operator>=(const SoftExt a, const SoftExt b) {
    if (both_normal(a, b)) [[likely]] return !less_normal(a, b);
    const int order = order_slow(a, b);
    return order == 0 || order == 1;
  }

 // Building blocks, public for sqrt and the functions of runtime/.
  constexpr bool is_zero() const { return biased() == 0 && m == 0; }
  constexpr std::uint64_t sign_bit64() const { return static_cast<std::uint64_t>(se >> 15) << 63; }
  static constexpr bool normal(const std::int32_t e) {
    return static_cast<std::uint32_t>(e - 1) < static_cast<std::uint32_t>(EXPMAX - 1);
  }
  // Both normal, with one test: the larger of e - 1 (unsigned) in range.
  static constexpr bool both_normal(const std::int32_t ea, const std::int32_t eb) {
    const auto a = static_cast<std::uint32_t>(ea - 1);
    const auto b = static_cast<std::uint32_t>(eb - 1);
    return (a > b ? a : b) < static_cast<std::uint32_t>(EXPMAX - 1);
  }
  // Both finite normal numbers: normal exponent fields and the integer bits
  // set (an unnormal has a normal exponent field and the integer bit clear).
  static constexpr bool both_normal(const SoftExt a, const SoftExt b) {
    return both_normal(a.biased(), b.biased()) && ((a.m & b.m) >> 63) != 0;
  }
  // A pseudo-denormal as the same value with exponent field 1; any other
  // pattern as it is.
  OSCILLG_SOFT_INLINE constexpr SoftExt canonical() const {
    return from_bits(m, static_cast<std::uint16_t>(se | (biased() == 0 && m >= TOP ? 1 : 0)));
  }
  static constexpr SoftExt default_nan() {
    return from_bits(ext_format::DEFAULT_NAN_SIGNIFICAND, ext_format::DEFAULT_NAN_SIGN_EXPONENT);
  }
  static constexpr SoftExt infinity(const std::uint32_t sign) {
    return from_bits(TOP, static_cast<std::uint16_t>(sign | EXPMAX));
  }
  static constexpr SoftExt zero(const std::uint32_t sign) {
    return from_bits(0, static_cast<std::uint16_t>(sign));
  }
  static constexpr SoftExt quiet(const SoftExt a) { return from_bits(a.m | QUIET, a.se); }

  // 1 when keep, with the part below it rest, rounds up to nearest even: rest
  // above half, or exactly half with keep odd: the carry out of rest +
  // (2^63 - 1) + (keep & 1). No branch or comparison on the data.
  OSCILLG_SOFT_INLINE static constexpr std::uint64_t round_up(const std::uint64_t keep,
                                                            const std::uint64_t rest) {
    std::uint64_t sum = 0;
    return __builtin_add_overflow(rest, (TOP - 1) + (keep & 1), &sum) ? 1 : 0;
  }

  // Rounds S = keep * 2^64 + rest (keep's top bit set; rest is the part to
  // round away, any inexact tail folded into its lowest bit) to 64 bits, for
  // a value of S * 2^(e - BIAS - 127), e the biased exponent of the 64-bit
  // result before any carry. Handles overflow and gradual underflow. (Two
  // words rather than one 128-bit value: GCC keeps the words in registers
  // where it would pass a 128-bit value through memory.)
  OSCILLG_SOFT_INLINE static constexpr SoftExt round_pack(const std::uint32_t sign, std::int32_t e,
                                                          std::uint64_t keep, std::uint64_t rest) {
    if (e < 1) [[unlikely]] return round_pack_subnormal(sign, e, keep, rest);
    keep += round_up(keep, rest);
    if (keep == 0) [[unlikely]] {  // carry out of the significand
      keep = TOP;
      ++e;
    }
    if (e >= EXPMAX) [[unlikely]] return infinity(sign);
    return from_bits(keep, static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(e)));
  }

  // A result below the normal range: the significand loses 1 - e bits first.
  OSCILLG_SOFT_COLD static constexpr SoftExt round_pack_subnormal(const std::uint32_t sign,
                                                                  const std::int32_t e,
                                                                  const std::uint64_t hi,
                                                                  const std::uint64_t lo) {
    u128 S = (static_cast<u128>(hi) << 64) | lo;
    const std::int32_t shift = 1 - e;
    if (shift >= 128) {
      S = 1;  // a tail only, far below half a unit
    } else {
      const bool tail = (S << (128 - shift)) != 0;
      S = (S >> shift) | (tail ? 1 : 0);
    }
    std::uint64_t keep = static_cast<std::uint64_t>(S >> 64);
    const auto rest = static_cast<std::uint64_t>(S);
    keep += round_up(keep, rest);
    // A subnormal that rounds up to 2^63 is the smallest normal, exponent 1.
    const std::uint32_t biased = keep >= TOP ? 1 : 0;
    return from_bits(keep, static_cast<std::uint16_t>(sign | biased));
  }

  // An operand as (biased exponent, significand with the top bit set), the
  // exponent going below 1 for a subnormal.
  OSCILLG_SOFT_INLINE static constexpr void normalise(std::int32_t& e, std::uint64_t& m) {
    if (e == 0) {
      const int z = std::countl_zero(m);
      m <<= z;
      e = 1 - z;
    }
  }

  OSCILLG_SOFT_INLINE static constexpr SoftExt from_double(const double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const auto sign = static_cast<std::uint16_t>((bits >> 63) << 15);
    const auto de = static_cast<std::int32_t>((bits >> 52) & 0x7ff);
    const std::uint64_t frac = bits & ((1ull << 52) - 1);
    if (static_cast<std::uint32_t>(de - 1) < 0x7fe) [[likely]] {
      // The shift drops the sign and all but the lowest exponent bit, which
      // lands on the integer bit, set anyway.
      return from_bits((bits << 11) | TOP, static_cast<std::uint16_t>(sign | (de - 1023 + BIAS)));
    }
    if (de == 0) {
      if (frac == 0) return from_bits(0, sign);
      const int z = std::countl_zero(frac);  // at least 12
      return from_bits(frac << z, static_cast<std::uint16_t>(sign | (BIAS + 63 - 1074 - z)));
    }
    if (frac == 0) return from_bits(TOP, static_cast<std::uint16_t>(sign | EXPMAX));
    return from_bits(TOP | QUIET | (frac << 11), static_cast<std::uint16_t>(sign | EXPMAX));
  }

  OSCILLG_SOFT_INLINE static constexpr SoftExt from_int32(const std::int32_t i) {
    if (i == 0) return SoftExt();
    const std::uint16_t sign = i < 0 ? SIGN : 0;
    const std::uint64_t u = i < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(i))
                                  : static_cast<std::uint64_t>(i);
    const int z = std::countl_zero(u);
    return from_bits(u << z, static_cast<std::uint16_t>(sign | (BIAS + 63 - z)));
  }

  // Rounds to a binary format with `p` significand bits (integer bit
  // included) and `w` exponent bits; returns its bit pattern.
  OSCILLG_SOFT_COLD static constexpr std::uint64_t narrow_slow(const std::uint64_t m,
                                                              const std::uint16_t se, const int p,
                                                              const int w) {
    const std::uint64_t sign = static_cast<std::uint64_t>(se >> 15) << (p + w - 1);
    const std::int32_t bias = (1 << (w - 1)) - 1;
    const std::uint64_t inf = static_cast<std::uint64_t>((1 << w) - 1) << (p - 1);
    std::int32_t e = ext_format::biased_exponent(se);
    if (e != 0 && m < TOP) return (1ull << (p + w - 1)) | inf | (1ull << (p - 2));  // default NaN
    std::uint64_t mm = m;
    if (e == EXPMAX) {
      if (mm << 1 == 0) return sign | inf;
      return sign | inf | (1ull << (p - 2)) | ((mm << 1) >> (65 - p));  // quiet NaN
    }
    if (mm == 0) return sign;
    normalise(e, mm);
    std::int32_t te = e - BIAS + bias;  // the target's biased exponent
    int shift = 64 - p;                 // bits of mm to round away
    if (te < 1) {                       // the target's subnormals
      shift += 1 - te;
      te = 1;
    }
    std::uint64_t keep;
    if (shift >= 65) {
      keep = 0;
    } else if (shift == 64) {
      keep = mm > TOP ? 1 : 0;
    } else {
      keep = mm >> shift;
      const std::uint64_t rest = mm & ((1ull << shift) - 1);
      const std::uint64_t half = 1ull << (shift - 1);
      keep += (rest > half || (rest == half && (keep & 1))) ? 1 : 0;
    }
    // keep carries the integer bit at 2^(p-1) for a normal result, which
    // adds one to the exponent field te - 1 (a subnormal has it clear); a
    // carry out of the significand adds one more, up to infinity's pattern.
    if (te >= (1 << w) - 1) return sign | inf;
    const std::uint64_t magnitude = (static_cast<std::uint64_t>(te - 1) << (p - 1)) + keep;
    return sign | (magnitude >= inf ? inf : magnitude);
  }

  OSCILLG_SOFT_COLD static SoftExt add_slow(SoftExt a, SoftExt b, const std::uint32_t flip) {
    if (a.unsupported() || b.unsupported()) return default_nan();
    if (a.is_nan()) return quiet(a);
    if (b.is_nan()) return quiet(b);  // as it is: a NaN subtrahend keeps its sign
    b.se = static_cast<std::uint16_t>(b.se ^ flip);
    std::int32_t ea = a.biased();
    std::int32_t eb = b.biased();
    const std::uint32_t sa = a.se & SIGN;
    const std::uint32_t sb = b.se & SIGN;
    if (ea == EXPMAX) {
      if (eb == EXPMAX && sa != sb) return default_nan();  // inf - inf
      return a;
    }
    if (eb == EXPMAX) return b;
    if (a.is_zero()) {
      if (b.is_zero()) return zero(sa & sb);  // -0 only for -0 + -0
      return b.canonical();
    }
    if (b.is_zero()) return a.canonical();
    std::uint64_t ma = a.m;
    std::uint64_t mb = b.m;
    normalise(ea, ma);
    normalise(eb, mb);
    return add_core(sa, ea, ma, sb, eb, mb);
  }
  OSCILLG_SOFT_COLD static SoftExt mul_slow(const SoftExt a, const SoftExt b) {
    if (a.unsupported() || b.unsupported()) return default_nan();
    if (a.is_nan()) return quiet(a);
    if (b.is_nan()) return quiet(b);
    const std::uint32_t sign = (a.se ^ b.se) & SIGN;
    std::int32_t ea = a.biased();
    std::int32_t eb = b.biased();
    if (ea == EXPMAX || eb == EXPMAX) {
      if (a.is_zero() || b.is_zero()) return default_nan();  // inf * 0
      return infinity(sign);
    }
    if (a.is_zero() || b.is_zero()) return zero(sign);
    std::uint64_t ma = a.m;
    std::uint64_t mb = b.m;
    normalise(ea, ma);
    normalise(eb, mb);
    return mul_core(sign, ea + eb - BIAS, ma, mb);
  }
  OSCILLG_SOFT_COLD static SoftExt div_slow(const SoftExt a, const SoftExt b) {
    if (a.unsupported() || b.unsupported()) return default_nan();
    if (a.is_nan()) return quiet(a);
    if (b.is_nan()) return quiet(b);
    const std::uint32_t sign = (a.se ^ b.se) & SIGN;
    std::int32_t ea = a.biased();
    std::int32_t eb = b.biased();
    if (ea == EXPMAX) return eb == EXPMAX ? default_nan() : infinity(sign);
    if (eb == EXPMAX) return zero(sign);
    if (b.is_zero()) return a.is_zero() ? default_nan() : infinity(sign);
    if (a.is_zero()) return zero(sign);
    std::uint64_t ma = a.m;
    std::uint64_t mb = b.m;
    normalise(ea, ma);
    normalise(eb, mb);
    return div_core(sign, ea - eb + BIAS, ma, mb);
  }

  // The sum of two finite nonzero magnitudes with biased exponents ea, eb
  // (normalised: the significands have their top bit set; subnormal
  // operands have exponents below 1), and signs sa, sb.
  OSCILLG_SOFT_INLINE static constexpr SoftExt add_core(
      const std::uint32_t sa, const std::int32_t ea, const std::uint64_t ma, const std::uint32_t sb,
      const std::int32_t eb, const std::uint64_t mb) {
    // x is the larger magnitude, y the other.
    const bool swap = ea < eb || (ea == eb && ma < mb);
    const std::uint32_t sx = swap ? sb : sa;
    const std::int32_t ex = swap ? eb : ea;
    const std::int32_t d = swap ? eb - ea : ea - eb;
    const std::uint64_t mx = swap ? mb : ma;
    const std::uint64_t my = swap ? ma : mb;
    // X = mx * 2^64 and Y = my * 2^(64 - d), as words (hi, lo). Y's bits
    // below the lo word are folded into its lowest bit, a sticky bit: the
    // result's lowest bit is then never on a rounding boundary, and it rounds
    // as the exact result does.
    std::uint64_t yhi, ylo;
    if (d < 64) [[likely]] {
      yhi = my >> d;
      ylo = (my << (63 - d)) << 1;  // 0 for d = 0
    } else {
      yhi = 0;
      if (d == 64) {
        ylo = my;
      } else if (d < 128) {
        ylo = (my >> (d - 64)) | ((my << (128 - d)) != 0 ? 1 : 0);
      } else {
        ylo = 1;
      }
    }
    std::uint64_t keep, rest;
    std::int32_t e;
    if (sa == sb) {  // magnitudes added; a carry out of hi shifts right by one
      const std::uint64_t hi = mx + yhi;
      if (hi < mx) {  // only for d < 64, where ylo's lowest bit is 0
        keep = TOP | (hi >> 1);
        rest = (hi << 63) | (ylo >> 1);
        e = ex + 1;
      } else {
        keep = hi;
        rest = ylo;
        e = ex;
      }
    } else {  // magnitudes subtracted, the smaller from the larger
      const u128 D = (static_cast<u128>(mx) << 64) - ((static_cast<u128>(yhi) << 64) | ylo);
      const auto hi = static_cast<std::uint64_t>(D >> 64);
      const auto lo = static_cast<std::uint64_t>(D);
      if (hi >= TOP) [[likely]] {  // no leading zero; at most one unless d <= 1
        keep = hi;
        rest = lo;
        e = ex;
      } else if (hi != 0) {
        const int z = std::countl_zero(hi);
        keep = (hi << z) | (lo >> (64 - z));
        rest = lo << z;
        e = ex - z;
      } else {
        if (lo == 0) [[unlikely]] return zero(0);  // x - x is +0 when rounding to nearest
        const int z = std::countl_zero(lo);
        keep = lo << z;
        rest = 0;
        e = ex - 64 - z;
      }
    }
    return round_pack(sx, e, keep, rest);
  }

  OSCILLG_SOFT_INLINE static constexpr SoftExt add(const SoftExt a, SoftExt b,
                                                   const std::uint32_t flip) {
    const std::int32_t ea = a.biased();
    const std::int32_t eb = b.biased();
    if (both_normal(a, b)) [[likely]] {
      return add_core(a.se & SIGN, ea, a.m, (b.se & SIGN) ^ flip, eb, b.m);
    }
    return add_slow(a, b, flip);
  }

  OSCILLG_SOFT_INLINE static constexpr SoftExt mul_core(std::uint32_t sign, std::int32_t e,
                                                        std::uint64_t ma, std::uint64_t mb) {
    const u128 P = static_cast<u128>(ma) * mb;  // in [2^126, 2^128)
    auto hi = static_cast<std::uint64_t>(P >> 64);
    auto lo = static_cast<std::uint64_t>(P);
    const std::uint64_t top = hi >> 63;
    const std::uint64_t shift = 1 - top;  // normalise to the top bit
    hi = (hi << shift) | ((lo >> 63) & shift);
    lo <<= shift;
    return round_pack(sign, e + static_cast<std::int32_t>(top), hi, lo);
  }

  OSCILLG_SOFT_INLINE static constexpr SoftExt mul(const SoftExt a, const SoftExt b) {
    const std::int32_t ea = a.biased();
    const std::int32_t eb = b.biased();
    if (both_normal(a, b)) [[likely]] {
      return mul_core((a.se ^ b.se) & SIGN, ea + eb - BIAS, a.m, b.m);
    }
    return mul_slow(a, b);
  }

  // 128-by-64-bit division, the high word below the divisor.
  OSCILLG_SOFT_INLINE static constexpr std::uint64_t divide(const std::uint64_t hi,
                                                          const std::uint64_t lo,
                                                          const std::uint64_t d,
                                                          std::uint64_t& rem) {
#if defined(__x86_64__)
    if (!std::is_constant_evaluated()) {
      std::uint64_t q, r;
      __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
      rem = r;
      return q;
    }
#endif
    const u128 n = (static_cast<u128>(hi) << 64) | lo;
    rem = static_cast<std::uint64_t>(n % d);
    return static_cast<std::uint64_t>(n / d);
  }

  OSCILLG_SOFT_INLINE static constexpr SoftExt div_core(std::uint32_t sign, std::int32_t e,
                                                        std::uint64_t ma, std::uint64_t mb) {
    // ma * 2^63 / mb when ma >= mb, else ma * 2^64 / mb: in [2^63, 2^64)
    // The operands of the division are chosen with masks: a branch on
    // ma >= mb would be mispredicted half the time.
    const std::uint64_t ge = 0 - static_cast<std::uint64_t>(ma >= mb);
    std::uint64_t r;
    const std::uint64_t q = divide(ma >> (ge & 1), (ma << 63) & ge, mb, r);
    e -= static_cast<std::int32_t>(~ge & 1);
    // The word below the quotient only has to say on which side of half a
    // unit the remainder lies (a quotient is never exactly halfway).
    const std::uint64_t below = r == 0 ? 0 : (r > mb - r ? TOP | 1 : 1);
    return round_pack(sign, e, q, below);
  }

  OSCILLG_SOFT_INLINE static constexpr SoftExt div(const SoftExt a, const SoftExt b) {
    const std::int32_t ea = a.biased();
    const std::int32_t eb = b.biased();
    if (both_normal(a, b)) [[likely]] {
      return div_core((a.se ^ b.se) & SIGN, ea - eb + BIAS, a.m, b.m);
    }
    return div_slow(a, b);
  }

  OSCILLG_SOFT_INLINE static constexpr bool less(const SoftExt a, const SoftExt b) {
    if (both_normal(a, b)) [[likely]] return less_normal(a, b);
    return order_slow(a, b) < 0;
  }
  // a < b for two normal numbers.
  OSCILLG_SOFT_INLINE static constexpr bool less_normal(const SoftExt a, const SoftExt b) {
    const bool an = a.negative();
    if (an != b.negative()) return an;
    const u128 ka = (static_cast<u128>(a.biased()) << 64) | a.m;
    const u128 kb = (static_cast<u128>(b.biased()) << 64) | b.m;
    return an ? kb < ka : ka < kb;
  }
  // The order of a and b: -1 for a < b, 0 for a == b, 1 for a > b, 2 when
  // they are unordered (a NaN or an invalid operand).
  OSCILLG_SOFT_COLD static constexpr int order_slow(SoftExt a, SoftExt b) {
    if (a.unsupported() || b.unsupported() || a.is_nan() || b.is_nan()) return 2;
    a = a.canonical();  // the key below orders values, not patterns
    b = b.canonical();
    const bool az = a.is_zero();
    const bool bz = b.is_zero();
    if (az && bz) return 0;
    const bool an = a.negative() && !az;
    const bool bn = b.negative() && !bz;
    if (an != bn) return an ? -1 : 1;
    const u128 ka = (static_cast<u128>(a.biased()) << 64) | a.m;
    const u128 kb = (static_cast<u128>(b.biased()) << 64) | b.m;
    if (ka == kb) return 0;
    return (ka < kb) != an ? -1 : 1;
  }


 private:
  std::uint64_t m = 0;   // significand
  std::uint16_t se = 0;  // sign and biased exponent
};




// Square root: the integer square root r of the significand scaled to 128
// bits with an even exponent, rounded up when the remainder exceeds r (the
// exact root is then above r + 1/2; it is never exactly halfway).
constexpr SoftExt sqrt(const SoftExt a) {
  using u128 = SoftExt::u128;
  std::int32_t e = a.biased();
  if (a.unsupported()) return SoftExt::default_nan();
  if (a.is_nan()) return SoftExt::quiet(a);
  if (a.is_zero()) return a;  // sqrt(-0) is -0
  if (a.negative()) return SoftExt::default_nan();
  if (e == SoftExt::EXPMAX) return a;
  std::uint64_t m = a.significand();
  SoftExt::normalise(e, m);
  // value = (m / 2^63) * 2^u with u = e - BIAS
  const std::int32_t u = e - SoftExt::BIAS;
  const bool odd = (u & 1) != 0;
  const u128 R = static_cast<u128>(m) << (odd ? 64 : 63);  // sqrt(R) in [2^63, 2^64)
  const std::int32_t half = odd ? (u - 1) / 2 : u / 2;
  // A first root from binary64 (within 2^12 of the root), one Newton step
  // (then within 1), and a final correction. A constant evaluation, where
  // the binary64 root may not be available, takes Newton steps from 2^64 - 1
  // down to the integer root instead.
  std::uint64_t r = ~0ull;
  if (std::is_constant_evaluated()) {
    for (;;) {
      const auto next = static_cast<std::uint64_t>((static_cast<u128>(r) + R / r) >> 1);
      if (next >= r) break;
      r = next;
    }
  } else {
    const double est = __builtin_sqrt(static_cast<double>(R));
    r = est >= 18446744073709551615.0 ? ~0ull : static_cast<std::uint64_t>(est);
    if (r < SoftExt::TOP) r = SoftExt::TOP;
    r = static_cast<std::uint64_t>((static_cast<u128>(r) + R / r) >> 1);
  }
  while (static_cast<u128>(r) * r > R) --r;
  while (r != ~0ull && static_cast<u128>(r + 1) * (r + 1) <= R) ++r;
  const u128 rem = R - static_cast<u128>(r) * r;
  if (rem > r) ++r;  // cannot carry out: the root stays below 2^64 - 1/2
  return SoftExt::from_bits(r, static_cast<std::uint16_t>(half + SoftExt::BIAS));
}

}  // namespace oscillg
