// Search for the arguments of Integrand.ValuesOfTheIndependentModel
// (tests/integrand_test.cpp): X = n / 16384 for n = 1 ... 32 * 16384 where the
// value of F(X) (driver/oscillg.cpp) differs from each way of computing it
// otherwise that the test names:
//
//   a  exp(-X) * (sin(X) * J0): the product regrouped;
//   b  exp(-X) sin(X) rounded to double before the multiplication by J0;
//   c  sqrt(X) rounded to double before the multiplication by 20;
//   d  in double throughout: sqrt, exp and sin each rounded to double, the
//      multiplications by 20 and the products in double;
//
// and where JBESS's J0(BESARG) is the double nearest J0, the latter by the
// power series sum over k of (-1)^k (x/2)^(2k) / (k!)^2 at 512 bits (MPFR as
// arithmetic only; the largest term for the arguments here, up to 114, is
// below 2^170).
//
// Every X needs a; the program counts the arguments for each combination of
// b, c and d, prints the first few of each, and checks that the four
// arguments of the test are among them with the combinations its comment
// states (all four a, the first three b and d, the first two c). Exit status
// 0 when all four are found as stated. The four are a choice among the eight
// found: the first two with a, b, c and d, the first with a, b and d only, and
// the last with a only.
//
// Built and run by tools/search-integrand-roundings (see there).
#include <mpfr.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "driver/oscillg.hpp"
#include "runtime/extended.hpp"
#include "special/jbess.hpp"

namespace oscillg {
namespace {

constexpr double BESSCALE = 20.0;
constexpr double BESACC = 1.0E-28;
constexpr std::int64_t DENOMINATOR = 16384;
constexpr std::int64_t LAST_N = 32 * DENOMINATOR;

double J0(double x) {
  const std::int32_t order = 0;
  double value;
  std::int32_t code;
  JBESS(x, order, value, BESACC, code);
  return value;
}

// J0(x) by its power series at 512 bits, rounded to the nearest double.
double j0_nearest(double x) {
  mpfr_t q, term, total;
  mpfr_inits2(512, q, term, total, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(q, x, MPFR_RNDN);
  mpfr_div_ui(q, q, 2, MPFR_RNDN);
  mpfr_sqr(q, q, MPFR_RNDN);  // (x/2)^2
  mpfr_set_ui(term, 1, MPFR_RNDN);
  mpfr_set_ui(total, 1, MPFR_RNDN);
  for (unsigned long k = 1;; ++k) {
    mpfr_mul(term, term, q, MPFR_RNDN);
    mpfr_div_ui(term, term, k * k, MPFR_RNDN);
    mpfr_neg(term, term, MPFR_RNDN);
    mpfr_add(total, total, term, MPFR_RNDN);
    // Past the largest term, stop once the terms are below 2^-400.
    if (static_cast<double>(k * k) > mpfr_get_d(q, MPFR_RNDN) && !mpfr_zero_p(term) &&
        mpfr_get_exp(term) < -400)
      break;
  }
  const double nearest = mpfr_get_d(total, MPFR_RNDN);
  mpfr_clears(q, term, total, static_cast<mpfr_ptr>(nullptr));
  return nearest;
}

struct Variants {
  bool a, b, c, d;
};

Variants variants(double X) {
  const double value = F(X);
  const double BESARG = dbl(sqrt(ext(X)) * BESSCALE);
  const double BJ0 = J0(BESARG);
  const ext damping = exp(-ext(X));
  const ext wave = sin(ext(X));
  const double a = dbl(damping * (wave * BJ0));
  const double b = dbl(ext(dbl(damping * wave)) * BJ0);
  const double c = dbl((damping * wave) * J0(dbl(ext(dbl(sqrt(ext(X)))) * BESSCALE)));
  const double root = dbl(sqrt(ext(X)));
  const double d = (dbl(damping) * dbl(wave)) * J0(root * BESSCALE);
  return {a != value, b != value, c != value, d != value};
}

// The test's arguments and the combinations (c, d) its comment states.
struct Expected {
  double X;
  bool b, c, d;
};
constexpr Expected TEST_ARGUMENTS[] = {
    {1.7261962890625, true, true, true},
    {7.14532470703125, true, true, true},
    {17.0467529296875, true, false, true},
    {27.27880859375, false, false, false},
};

constexpr int SHOWN = 8;  // arguments printed per combination

int search() {
  std::array<std::int64_t, 8> count{};
  std::array<bool, 4> found{};
  for (std::int64_t n = 1; n <= LAST_N; ++n) {
    const double X = static_cast<double>(n) / DENOMINATOR;
    const Variants v = variants(X);
    if (!v.a) continue;
    const double BESARG = dbl(sqrt(ext(X)) * BESSCALE);
    if (J0(BESARG) != j0_nearest(BESARG)) continue;
    const int combination = (v.b ? 4 : 0) + (v.c ? 2 : 0) + (v.d ? 1 : 0);
    if (count[combination]++ < SHOWN)
      std::printf("a%s%s%s  X = %lld / 16384 = %.17g\n", v.b ? " b" : "", v.c ? " c" : "", v.d ? " d" : "",
                  static_cast<long long>(n), X);
    for (std::size_t i = 0; i < std::size(TEST_ARGUMENTS); ++i)
      if (X == TEST_ARGUMENTS[i].X && v.b == TEST_ARGUMENTS[i].b && v.c == TEST_ARGUMENTS[i].c && v.d == TEST_ARGUMENTS[i].d)
        found[i] = true;
  }
  std::printf("X = n / 16384, n = 1 ... %lld, with a and JBESS nearest:\n",
              static_cast<long long>(LAST_N));
  for (int k = 0; k < 8; ++k)
    std::printf("  a%s%s%s %lld\n", k & 4 ? " b" : "  ", k & 2 ? " c" : "  ", k & 1 ? " d" : "  ",
                static_cast<long long>(count[k]));
  bool ok = true;
  for (std::size_t i = 0; i < std::size(TEST_ARGUMENTS); ++i) {
    std::printf("  test argument %-18.17g found as stated: %s\n", TEST_ARGUMENTS[i].X,
                found[i] ? "yes" : "NO");
    ok = ok && found[i];
  }
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace oscillg

int main() { return oscillg::search(); }
