// exp, sin and pow of ext, correctly rounded: by GNU MPFR, except pow for
// the exponents 1.5, 0.5, 2 and 1, which have fast paths of their own
// (below; x^1.5 as runtime/power.hpp describes).
//
// MPFR computes at precision 64 with its exponent range narrowed to the x87
// one for the duration of the call: emin = -16444 and emax = 16384 (MPFR's
// exponents are those of a significand in [1/2, 1), so these are 2^-16445,
// the smallest x87 subnormal, and the overflow threshold 2^16384), and
// mpfr_subnormalize then rounds a result below 2^-16382 to the fewer bits an
// x87 subnormal has, from the ternary value of the first rounding, so that it
// is rounded once. Operand and result pass through the format's bits, which
// are exact both ways.
//
// Global state: the exponent range and the exception flags are saved on
// entry and restored on exit; the default precision and rounding mode are
// never touched (every variable is given its precision, every call its
// rounding mode). MPFR's caches of the calling thread are freed when that
// thread ends.
#include <algorithm>
#include <cstring>

#include "runtime/extended.hpp"
#include "runtime/power.hpp"

#define MPFR_USE_INTMAX_T 1
#include <cstdint>
#include <mpfr.h>

namespace oscillg {

ExtBits bits_of(const ext value) {
#if OSCILLG_ARITHMETIC_SOFTWARE
  return {value.se, value.m};
#else
  ExtBits b{};
  std::memcpy(&b.significand, &value, sizeof b.significand);
  std::memcpy(&b.sign_exponent, reinterpret_cast<const char*>(&value) + 8, sizeof b.sign_exponent);
  return b;
#endif
}

ext from_bits(const ExtBits bits) {
#if OSCILLG_ARITHMETIC_SOFTWARE
  return SoftExt::from_bits(bits.significand, bits.sign_exponent);
#else
  ext value = 0.0;
  std::memcpy(&value, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.sign_exponent, sizeof bits.sign_exponent);
  return value;
#endif
}

namespace {

constexpr mpfr_prec_t PRECISION = 64;
constexpr mpfr_exp_t EMIN = -16444;
constexpr mpfr_exp_t EMAX = 16384;
constexpr std::int32_t BIAS = 16383;

// MPFR keeps caches per thread (constants such as pi and log 2 that sin and
// pow compute once); a thread that has used the functions frees its own when
// it ends, so that threads that come and go leak nothing.
struct ThreadCaches {
  ~ThreadCaches() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
};

// The x87 exponent range for the lifetime of the object; MPFR's range and
// flags as they were afterwards. Also makes sure this thread's caches are
// freed at its end.
class X87Range {
 public:
  X87Range() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()), flags_(mpfr_flags_save()) {
    thread_local const ThreadCaches caches;
    (void)caches;
    mpfr_set_emin(EMIN);
    mpfr_set_emax(EMAX);
  }
  ~X87Range() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
    mpfr_flags_restore(flags_, MPFR_FLAGS_ALL);
  }
  X87Range(const X87Range&) = delete;
  X87Range& operator=(const X87Range&) = delete;

 private:
  mpfr_exp_t emin_;
  mpfr_exp_t emax_;
  mpfr_flags_t flags_;
};

// MPFR variables of 64 bits are declared with MPFR_DECL_INIT, which gives
// their significand storage in the caller's frame: the functions allocate
// nothing (mpfr_init2 would take it from the heap on every call) and need no
// mpfr_clear.

// Exact: every value of the format is a 64-bit integer times a power of two
// within the x87 range.
void set(mpfr_ptr to, const ext value) {
  const ExtBits b = bits_of(value);
  const bool negative = (b.sign_exponent >> 15) != 0;
  const std::int32_t e = b.sign_exponent & 0x7fff;
  if (e == 0x7fff) {
    if ((b.significand << 1) != 0) {
      mpfr_set_nan(to);
    } else {
      mpfr_set_inf(to, negative ? -1 : 1);
    }
    return;
  }
  if (b.significand == 0) {
    mpfr_set_zero(to, negative ? -1 : 1);
    return;
  }
  mpfr_set_uj_2exp(to, b.significand, (e == 0 ? 1 : e) - BIAS - 63, MPFR_RNDN);
  if (negative) mpfr_neg(to, to, MPFR_RNDN);
}

// Exact for a value already rounded to the format (64 bits, subnormalised).
ext get(mpfr_srcptr from) {
  const std::uint16_t sign = mpfr_signbit(from) ? 0x8000 : 0;
  if (mpfr_nan_p(from)) return from_bits({0xffff, 0xc000000000000000ull});
  if (mpfr_inf_p(from)) return from_bits({static_cast<std::uint16_t>(sign | 0x7fff), 1ull << 63});
  if (mpfr_zero_p(from)) return from_bits({sign, 0});
  const mpfr_exp_t x = mpfr_get_exp(from);  // |from| in [2^(x-1), 2^x)
  MPFR_DECL_INIT(scaled, PRECISION);
  mpfr_abs(scaled, from, MPFR_RNDN);
  mpfr_set_exp(scaled, 64);  // now in [2^63, 2^64): an integer
  std::uint64_t m = mpfr_get_uj(scaled, MPFR_RNDN);
  std::int32_t e = static_cast<std::int32_t>(x) - 1 + BIAS;
  if (e < 1) {  // subnormal: exact after mpfr_subnormalize
    m >>= 1 - e;
    e = 0;
  }
  return from_bits({static_cast<std::uint16_t>(sign | e), m});
}

// Rounds the result of f once to the format.
template <class F>
ext evaluate(F f) {
  const X87Range range;
  MPFR_DECL_INIT(result, PRECISION);
  int ternary = f(result);
  ternary = mpfr_check_range(result, ternary, MPFR_RNDN);
  mpfr_subnormalize(result, ternary, MPFR_RNDN);
  return get(result);
}

}  // namespace

ext exp(const ext x) {
  return evaluate([&](mpfr_ptr r) {
    MPFR_DECL_INIT(a, PRECISION);
    set(a, x);
    return mpfr_exp(r, a, MPFR_RNDN);
  });
}

ext sin(const ext x) {
  return evaluate([&](mpfr_ptr r) {
    MPFR_DECL_INIT(a, PRECISION);
    set(a, x);
    return mpfr_sin(r, a, MPFR_RNDN);
  });
}

namespace {

ext pow_mpfr(const ext x, const ext y) {
  return evaluate([&](mpfr_ptr r) {
    MPFR_DECL_INIT(a, PRECISION);
    MPFR_DECL_INIT(b, PRECISION);
    set(a, x);
    set(b, y);
    return mpfr_pow(r, a, b, MPFR_RNDN);
  });
}

using u128 = unsigned __int128;

// floor((hi 2^64 + lo) / d) for hi < d: one divq on x86-64.
std::uint64_t divide(const std::uint64_t hi, const std::uint64_t lo, const std::uint64_t d) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  std::uint64_t quotient;
  std::uint64_t remainder;
  __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(lo), "d"(hi), "rm"(d) : "cc");
  return quotient;
#else
  return static_cast<std::uint64_t>(((static_cast<u128>(hi) << 64) | lo) / d);
#endif
}

// The exponents with a fast path, as the format's bits.
constexpr ExtBits ONE_AND_A_HALF{0x3fff, 0xc000000000000000ull};
constexpr ExtBits ONE_HALF{0x3ffe, 1ull << 63};
constexpr ExtBits TWO{0x4000, 1ull << 63};
constexpr ExtBits ONE{0x3fff, 1ull << 63};

}  // namespace

bool detail::three_halves(const ext q, ThreeHalves& t) {
  const ExtBits b = bits_of(q);
  const std::int32_t e = b.sign_exponent;  // a negative q has the sign bit: e > 0x7ffe
  const std::uint64_t m = b.significand;
  if (e < 1 || e > 0x7ffe || (m >> 63) == 0) return false;
  // q = (m / 2^63) 2^u; sqrt(q) = sqrt(R) 2^(half - 63), sqrt(R) in [2^63, 2^64).
  const std::int32_t u = e - BIAS;
  const bool odd = (u & 1) != 0;
  const u128 R = static_cast<u128>(m) << (odd ? 64 : 63);
  const std::int32_t half = u >> 1;  // floor(u / 2)
  // The correctly rounded root's significand is the integer nearest sqrt(R),
  // which is below 2^64 - 1/2; one step down makes it the floor r.
  std::uint64_t r = bits_of(sqrt(q)).significand;
  if (static_cast<u128>(r) * r > R) --r;
  // r is the floor exactly when R - r^2 <= 2r; at 2r the correction below
  // would need 65 bits, so that one remainder is refused too.
  const u128 rem = R - static_cast<u128>(r) * r;
  if (rem >= 2 * static_cast<u128>(r)) return false;
  // sqrt(R) = r + delta, delta = rem / (r + sqrt(R)) in [0, 1). Newton's
  // correction rem / (2r) is above delta by delta rem / (2r (2r + delta)) <
  // 1 / (2r) <= 2^-64, and its truncation d / 2^64 lies below it by less than
  // 2^-64: sqrt(R) 2^64 = r 2^64 + d + eps with |eps| < 1.
  const std::uint64_t d = divide(static_cast<std::uint64_t>(rem >> 1),
                                 static_cast<std::uint64_t>(rem) << 63, r);
  // P = m (r 2^64 + d), exact in three words; q^1.5 = m (r 2^64 + d + eps)
  // 2^(u + half - 190), so |P - q^1.5 2^-exponent| = m |eps| < 2^64.
  const u128 high = static_cast<u128>(m) * r;
  const u128 low = static_cast<u128>(m) * d;
  const u128 middle = static_cast<u128>(static_cast<std::uint64_t>(high)) + (low >> 64);
  t.word[0] = static_cast<std::uint64_t>(high >> 64) + static_cast<std::uint64_t>(middle >> 64);
  t.word[1] = static_cast<std::uint64_t>(middle);
  t.word[2] = static_cast<std::uint64_t>(low);
  t.exponent = u + half - 190;
  t.exact = rem == 0;
  return true;
}

ext detail::pow_three_halves(const ext q, const std::int32_t margin_log2, PowPath* const path) {
  ThreeHalves t{};
  if (three_halves(q, t)) {
    std::uint64_t top = t.word[0];
    std::uint64_t upper = t.word[1];
    std::uint64_t lower = t.word[2];
    // Normalised to [2^191, 2^192): the result is (top / 2^63) 2^E.
    std::int32_t E = t.exponent + 191;
    if ((top >> 63) == 0) {
      top = (top << 1) | (upper >> 63);
      upper = (upper << 1) | (lower >> 63);
      lower <<= 1;
      --E;
    }
    const u128 rest = (static_cast<u128>(upper) << 64) | lower;
    constexpr u128 HALF = static_cast<u128>(1) << 127;
    bool decided = true;
    bool up = false;
    if (t.exact) {
      up = rest > HALF || (rest == HALF && (top & 1) != 0);
    } else {
      const u128 margin = static_cast<u128>(1) << std::clamp(margin_log2, 65, 126);
      if (rest >= HALF + margin) {
        up = true;
      } else if (rest > HALF - margin) {
        decided = false;
      }
    }
    if (decided) {
      std::uint64_t significand = top + (up ? 1 : 0);
      if (significand == 0) {  // rounded up to 2^64
        significand = 1ull << 63;
        ++E;
      }
      const std::int32_t biased = E + BIAS;
      if (biased >= 1 && biased <= 0x7ffe) {  // normal; the rest is MPFR's
        if (path != nullptr) *path = PowPath::Fast;
        return from_bits({static_cast<std::uint16_t>(biased), significand});
      }
    }
  }
  if (path != nullptr) *path = PowPath::Mpfr;
  return pow_mpfr(q, from_bits(ONE_AND_A_HALF));
}

// The fast paths give the correctly rounded power as MPFR would: x^1.5 by
// pow_three_halves; x^0.5 of a positive x is its square root; x^2 of any x
// but a NaN is the product x x, rounded once by the arithmetic as MPFR
// rounds (infinities and gradual underflow included); x^1 is x.
ext pow(const ext x, const ext y) {
  const ExtBits exponent = bits_of(y);
  if (exponent == ONE_AND_A_HALF) {
    return detail::pow_three_halves(x, detail::THREE_HALVES_MARGIN_LOG2);
  }
  if (exponent == ONE_HALF && x > ext(0.0)) return sqrt(x);
  if (exponent == TWO && x == x) return x * x;
  if (exponent == ONE && x == x) return x;
  return pow_mpfr(x, y);
}

}  // namespace oscillg
