// Search for hard cases of the correctly rounded exp and sin of ext: arguments
// x whose exact f(x) lies unusually close to a midpoint between two
// neighbours of the 64-bit format, where the fast evaluation of
// runtime/elementary.cpp cannot settle the rounding and MPFR must.
//
// Method: the arguments are searched in blocks of consecutive values of the
// format (or consecutive doubles), x_i = x_0 + i h, i = 0 ... L-1, with h one
// unit in the last place of x_0. On a block, f(x_i) in units in the last
// place of the result is a_0 + a_1 i + a_2 i^2 + a_3 i^3 up to a term of
// degree 4 that is tiny for the block lengths used, with a_n = f^(n)(x_0)
// h^n/n! / ulp computed by MPFR at 320 bits. Only the fractional part
// matters, so the polynomial is stepped by forward differences modulo 1 in
// 128-bit fixed point: three additions per argument. An argument whose
// fractional part comes within the threshold (plus the neglected terms and
// the accumulated rounding) of 1/2 is then evaluated by MPFR at 320 bits,
// and reported when its exact distance to the midpoint is below the
// threshold, with the path the fast evaluation takes for it.
//
// Built and run by tools/search-hard-cases (see there for the options).
#include <gmp.h>

#include <cstdint>
#define MPFR_USE_INTMAX_T 1
#include <mpfr.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/elementary_internal.hpp"
#include "runtime/ext_format.hpp"
#include "runtime/extended.hpp"

namespace {

using u128 = unsigned __int128;
using oscillg::ExtBits;
using oscillg::ext_format::BIAS;
using oscillg::ext_format::EXPMAX;
constexpr mpfr_prec_t P = 320;

struct Options {
  bool sine = false;     // exp otherwise
  bool doubles = false;  // arguments that are doubles; all values of the format otherwise
  double lo = -60.0, hi = 0.0;
  long blocks = 10000;
  int block_bits = 16;         // L = 2^block_bits
  double threshold = 0x1p-30;  // in units in the last place
  std::uint64_t seed = 1;
  int threads = 1;
};

struct Found {
  ExtBits x;
  double distance;  // to the midpoint, in ulps
  bool slow;        // the fast evaluation leaves it to MPFR
};

// A value of the format into MPFR, exactly.
void set_exact(mpfr_ptr to, const ExtBits b) {
  mpfr_set_uj_2exp(to, b.significand, (b.sign_exponent & EXPMAX) - BIAS - 63, MPFR_RNDN);
  if ((b.sign_exponent & 0x8000) != 0) mpfr_neg(to, to, MPFR_RNDN);
}

// frac(v) 2^128, v reduced modulo 1 into [0, 1).
u128 fraction(mpfr_srcptr v, mpfr_ptr scratch) {
  mpfr_floor(scratch, v);
  mpfr_sub(scratch, v, scratch, MPFR_RNDN);  // in [0, 1), exact
  mpfr_mul_2ui(scratch, scratch, 128, MPFR_RNDN);
  mpfr_rint(scratch, scratch, MPFR_RNDN);
  mpz_t z;
  mpz_init(z);
  mpfr_get_z(z, scratch, MPFR_RNDN);
  mpz_t part;
  mpz_init(part);
  mpz_fdiv_q_2exp(part, z, 64);
  const u128 hi = mpz_get_ui(part);  // unsigned long is 64 bits on the platforms used
  mpz_fdiv_r_2exp(part, z, 64);
  const u128 lo = mpz_get_ui(part);
  mpz_clears(z, part, nullptr);
  return ((hi << 64) | lo);  // 2^128 itself wraps to 0, which is 1 modulo 1
}

// |f(x)| / ulp(f(x)) and its exponent, at P bits; false where f(x) is zero.
bool in_ulps(const Options& o, mpfr_srcptr x, mpfr_ptr out, mpfr_exp_t& exponent) {
  if (o.sine) {
    mpfr_sin(out, x, MPFR_RNDN);
  } else {
    mpfr_exp(out, x, MPFR_RNDN);
  }
  if (mpfr_zero_p(out)) return false;
  mpfr_abs(out, out, MPFR_RNDN);
  exponent = mpfr_get_exp(out);  // |f| in [2^(e-1), 2^e)
  mpfr_mul_2si(out, out, 64 - exponent, MPFR_RNDN);
  return true;
}

class Searcher {
 public:
  explicit Searcher(const Options& o) : o_(o) {
    mpfr_inits2(P, x0_, x_, h_, f_[0], f_[1], f_[2], f_[3], a_, t_, static_cast<mpfr_ptr>(nullptr));
  }
  ~Searcher() {
    mpfr_clears(x0_, x_, h_, f_[0], f_[1], f_[2], f_[3], a_, t_, static_cast<mpfr_ptr>(nullptr));
  }
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  // Searches block b; appends what it finds. Returns false for a block
  // skipped (it leaves the range or a binade, or its result changes binade).
  bool block(const long b, std::vector<Found>& found) {
    std::mt19937_64 rng(o_.seed * 0x9e3779b97f4a7c15ull + static_cast<std::uint64_t>(b));
    const double d = std::uniform_real_distribution<double>(o_.lo, o_.hi)(rng);
    ExtBits start = oscillg::bits_of(oscillg::ext(d));
    const std::int32_t e = oscillg::ext_format::biased_exponent(start.sign_exponent);
    if (e == 0 || e == EXPMAX) return false;
    const std::uint64_t L = 1ull << o_.block_bits;
    const int step_shift = o_.doubles ? 11 : 0;  // a double's unit is 2^11 of the format's
    if (!o_.doubles) start.significand |= rng() & 0x7ff;
    if (start.significand + ((L - 1) << step_shift) < start.significand) return false;
    ExtBits end = start;
    end.significand += (L - 1) << step_shift;
    const double dend = oscillg::dbl(oscillg::from_bits(end));
    if (dend < o_.lo || dend > o_.hi) return false;

    set_exact(x0_, start);
    const bool negative = (start.sign_exponent & 0x8000) != 0;
    // h: one step in the direction of growing magnitude.
    mpfr_set_si_2exp(h_, negative ? -1 : 1, e - BIAS - 63 + step_shift, MPFR_RNDN);
    mpfr_exp_t e0 = 0, e1 = 0;
    if (!in_ulps(o_, x0_, a_, e0)) return false;
    set_exact(x_, end);
    if (!in_ulps(o_, x_, a_, e1) || e0 != e1) return false;
    // Derivatives at x0, and the sign of f there (the block keeps it: f
    // changes binade on the way to a zero).
    if (o_.sine) {
      mpfr_sin_cos(f_[0], f_[1], x0_, MPFR_RNDN);
      mpfr_neg(f_[2], f_[0], MPFR_RNDN);
      mpfr_neg(f_[3], f_[1], MPFR_RNDN);
    } else {
      mpfr_exp(f_[0], x0_, MPFR_RNDN);
      for (int n = 1; n < 4; ++n) mpfr_set(f_[n], f_[0], MPFR_RNDN);
    }
    const bool f_negative = mpfr_signbit(f_[0]) != 0;
    // a_n = +-f^(n) h^n/n! / ulp.
    u128 a[4];
    mpfr_set_ui(t_, 1, MPFR_RNDN);  // h^n/n!
    for (int n = 0; n < 4; ++n) {
      if (n > 0) {
        mpfr_mul(t_, t_, h_, MPFR_RNDN);
        mpfr_div_ui(t_, t_, static_cast<unsigned long>(n), MPFR_RNDN);
      }
      mpfr_mul(a_, f_[n], t_, MPFR_RNDN);
      mpfr_mul_2si(a_, a_, 64 - e0, MPFR_RNDN);
      if (f_negative) mpfr_neg(a_, a_, MPFR_RNDN);
      a[n] = fraction(a_, x_);
    }
    // The neglected terms: |f^(4)| and |f^(5)| are at most 1 for sin, f for
    // exp, over the block (exp grows by less than a factor 2 along it).
    mpfr_mul(t_, t_, h_, MPFR_RNDN);
    mpfr_div_ui(t_, t_, 4, MPFR_RNDN);  // h^4/4!
    mpfr_abs(t_, t_, MPFR_RNDN);
    mpfr_mul_2si(t_, t_, 64 - e0 + 4 * o_.block_bits + 1, MPFR_RNDN);
    if (o_.sine) {
      mpfr_mul_ui(t_, t_, 2, MPFR_RNDN);  // the degree-5 term is far smaller still
    } else {
      mpfr_abs(a_, f_[0], MPFR_RNDN);
      mpfr_mul(t_, t_, a_, MPFR_RNDN);
    }
    const double neglected = mpfr_get_d(t_, MPFR_RNDU) + std::ldexp(1.0, 3 * o_.block_bits - 126);
    if (neglected > o_.threshold) return false;
    const double window = o_.threshold + neglected;
    const auto w = static_cast<u128>(std::ldexp(window, 64)) << 64;
    const u128 half = static_cast<u128>(1) << 127;

    u128 d0 = a[0];
    u128 d1 = a[1] + a[2] + a[3];
    u128 d2 = 2 * a[2] + 6 * a[3];
    const u128 d3 = 6 * a[3];
    for (std::uint64_t i = 0; i < L; ++i) {
      if (d0 - (half - w) < 2 * w) verify(start, i << step_shift, found);
      d0 += d1;
      d1 += d2;
      d2 += d3;
    }
    return true;
  }

 private:
  void verify(ExtBits x, const std::uint64_t offset, std::vector<Found>& found) {
    x.significand += offset;
    set_exact(x_, x);
    mpfr_exp_t e = 0;
    if (!in_ulps(o_, x_, a_, e)) return;
    mpfr_frac(a_, a_, MPFR_RNDN);
    mpfr_sub_d(a_, a_, 0.5, MPFR_RNDN);
    const double distance = std::fabs(mpfr_get_d(a_, MPFR_RNDN));
    if (distance >= o_.threshold) return;
    oscillg::elementary::Approximation approximation{};
    ExtBits rounded{};
    const bool taken = o_.sine ? oscillg::elementary::sin_approximation(x, approximation)
                               : oscillg::elementary::exp_approximation(x, approximation);
    const bool slow = !taken || !oscillg::elementary::round_approximation(approximation, rounded);
    found.push_back({x, distance, slow});
  }

  const Options& o_;
  mpfr_t x0_, x_, h_, f_[4], a_, t_;
};

[[noreturn]] void usage() {
  std::fprintf(
      stderr,
      "usage: search-hard-cases exp|sin [--doubles] [--range LO HI] [--blocks N]\n"
      "                         [--block-bits B] [--threshold T] [--seed S] [--threads J]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (argc < 2) usage();
  if (std::strcmp(argv[1], "sin") == 0) {
    o.sine = true;
    o.lo = 0.0;
    o.hi = 60.0;
  } else if (std::strcmp(argv[1], "exp") != 0) {
    usage();
  }
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&] {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (a == "--doubles") {
      o.doubles = true;
    } else if (a == "--range") {
      o.lo = std::strtod(next(), nullptr);
      o.hi = std::strtod(next(), nullptr);
    } else if (a == "--blocks") {
      o.blocks = std::strtol(next(), nullptr, 10);
    } else if (a == "--block-bits") {
      o.block_bits = static_cast<int>(std::strtol(next(), nullptr, 10));
    } else if (a == "--threshold") {
      o.threshold = std::strtod(next(), nullptr);
    } else if (a == "--seed") {
      o.seed = std::strtoull(next(), nullptr, 10);
    } else if (a == "--threads") {
      o.threads = static_cast<int>(std::strtol(next(), nullptr, 10));
    } else {
      usage();
    }
  }
  if (o.block_bits < 1 || o.block_bits > 24 || o.threads < 1 || !(o.lo < o.hi)) usage();

  std::vector<Found> found;
  long searched = 0;
  std::mutex lock;
  std::vector<std::thread> workers;
  for (int t = 0; t < o.threads; ++t) {
    workers.emplace_back([&, t] {
      Searcher s(o);
      std::vector<Found> mine;
      long done = 0;
      for (long b = t; b < o.blocks; b += o.threads) done += s.block(b, mine) ? 1 : 0;
      const std::lock_guard<std::mutex> guard(lock);
      found.insert(found.end(), mine.begin(), mine.end());
      searched += done;
    });
  }
  for (std::thread& w : workers) w.join();
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.distance < b.distance ||
           (a.distance == b.distance && a.x.significand < b.x.significand);
  });
  std::printf(
      "# %s, %s arguments in [%g, %g]: %ld blocks of 2^%d searched (%ld skipped), "
      "%zu within %a ulp of a midpoint\n",
      o.sine ? "sin" : "exp", o.doubles ? "double" : "all", o.lo, o.hi, searched, o.block_bits,
      o.blocks - searched, found.size(), o.threshold);
  std::printf(
      "# argument (sign and exponent, significand), value, distance in ulps (log2), path\n");
  mpfr_t value;
  mpfr_init2(value, 64);
  for (const Found& f : found) {
    set_exact(value, f.x);
    mpfr_printf("{0x%04x, 0x%016" PRIx64 "},  // %.20Rg, 2^%.2f, %s\n", f.x.sign_exponent,
                f.x.significand, value, std::log2(f.distance), f.slow ? "slow" : "fast");
  }
  mpfr_clear(value);
  return 0;
}
