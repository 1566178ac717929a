// exp, sin and pow of ext, correctly rounded by GNU MPFR.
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
#include <cstring>

#include "runtime/extended.hpp"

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

ext pow(const ext x, const ext y) {
  return evaluate([&](mpfr_ptr r) {
    MPFR_DECL_INIT(a, PRECISION);
    MPFR_DECL_INIT(b, PRECISION);
    set(a, x);
    set(b, y);
    return mpfr_pow(r, a, b, MPFR_RNDN);
  });
}

}  // namespace oscillg
