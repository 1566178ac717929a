// Speed of JBESS against its one-pass-at-a-time reference JBESS_PLAIN, of
// the quotients by x with and without a prepared Divisor, and, in the x87
// build, the x87 division rates that bound it. In the software build the
// per_step counters are the cost of a step in software.
//
// Every recurrence step makes one x87 division, so the rate at which the
// divider accepts independent divisions is the floor for the time per step,
// and the latency of one dependent division is what a lone pass can at best
// take per step. Both are measured here, in the same run as the routines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/extended.hpp"
#include "special/jbess.hpp"
#include "special/jbess_plain.hpp"

namespace oscillg {
namespace {

constexpr double BESACC = 1.0E-28;  // the accuracy the integrand asks for

// Recurrence steps of a call that makes all its passes: the sum of m - 1 over
// m = MSTART, MSTART + 3, ... up to NLIM, with the start index and the order
// limit computed as JBESS computes them.
std::int64_t steps_of_all_passes(const double XARG, const std::int32_t n) {
  const ext x = XARG;
  const std::int32_t NLIM = XARG <= 15.0
                                ? static_cast<std::int32_t>(((x * 10.0) - ((x * x) / 3.0)) + 20.0)
                                : static_cast<std::int32_t>((x / 2.0) + 190.0);
  const std::int32_t a = XARG >= 5.0 ? static_cast<std::int32_t>((x * 1.4) + (60.0 / x))
                                     : static_cast<std::int32_t>(x + 6.0);
  const std::int32_t b = (static_cast<std::int32_t>(XARG) / 4) + n + 2;
  std::int64_t steps = 0;
  for (std::int32_t m = a > b ? a : b; m <= NLIM; m += 3) steps += m - 1;
  return steps;
}

using Routine = void (*)(const double&, const std::int32_t&, double&, const double&,
                         std::int32_t&);

// One call of the routine at XARG, order 0, per iteration; per_step is the
// time per recurrence step.
void bessel(benchmark::State& state, Routine routine, const double XARG) {
  const std::int32_t n = 0;
  double JVAL = 0.0;
  std::int32_t JERR = 0;
  routine(XARG, n, JVAL, BESACC, JERR);
  if (JERR != 3) {  // code 3: no agreement, so every pass was made
    state.SkipWithError("the call stops early: its step count is not that of all passes");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(XARG);
    routine(XARG, n, JVAL, BESACC, JERR);
    benchmark::DoNotOptimize(JVAL);
  }
  const auto steps = static_cast<double>(steps_of_all_passes(XARG, n));
  state.counters["steps"] = steps;
  state.counters["per_step"] = benchmark::Counter(
      steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const double ABOVE15 = std::nextafter(15.0, std::numeric_limits<double>::infinity());

BENCHMARK_CAPTURE(bessel, JBESS/10, JBESS, 10.0);
BENCHMARK_CAPTURE(bessel, JBESS/above15, JBESS, ABOVE15);
BENCHMARK_CAPTURE(bessel, JBESS/60, JBESS, 60.0);
BENCHMARK_CAPTURE(bessel, JBESS/121.7, JBESS, 121.7);
BENCHMARK_CAPTURE(bessel, JBESS_PLAIN/10, JBESS_PLAIN, 10.0);
BENCHMARK_CAPTURE(bessel, JBESS_PLAIN/above15, JBESS_PLAIN, ABOVE15);
BENCHMARK_CAPTURE(bessel, JBESS_PLAIN/60, JBESS_PLAIN, 60.0);
BENCHMARK_CAPTURE(bessel, JBESS_PLAIN/121.7, JBESS_PLAIN, 121.7);

// Independent quotients of the recurrence's kind, (2k) c_k / x for 256
// dividends, by ext's division and by a Divisor prepared once (as JBESS
// does): per_quotient is the time per quotient when nothing waits for it,
// the arithmetic's throughput for this operation.
constexpr int NQUOTIENTS = 256;

template <class By>
void quotients(benchmark::State& state) {
  ext a[NQUOTIENTS];
  double c = 1.0E-28;
  for (int i = 0; i < NQUOTIENTS; ++i) {
    c = dbl((ext(c) * 1.9) + 0.37);
    a[i] = ext(2 * (1 + (i % 290))) * c;
  }
  volatile double divisor = 121.7;
  const double x = divisor;
  double out[NQUOTIENTS];
  for (auto _ : state) {
    const By X(x);
    for (int i = 0; i < NQUOTIENTS; ++i) out[i] = dbl(a[i] / X);
    benchmark::DoNotOptimize(out);
  }
  state.counters["per_quotient"] = benchmark::Counter(
      NQUOTIENTS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// ext itself, as JBESS_PLAIN divides.
struct Plain {
  ext x;
  explicit Plain(const double d) : x(d) {}
  friend ext operator/(const ext a, const Plain& b) { return a / b.x; }
};
BENCHMARK_TEMPLATE(quotients, Plain)->Name("quotients/ext");
BENCHMARK_TEMPLATE(quotients, Divisor)->Name("quotients/Divisor");

#if !OSCILLG_ARITHMETIC_SOFTWARE
// (The x87 build only: these run ext in the x87's registers.)
constexpr int ROUNDS = 256;          // division rounds per iteration
constexpr double DIVISOR = 121.7;    // a double, like x in the recurrence

// Seven independent chains a_i <- a_i / b, all in x87 registers (b in st(0),
// a_1 ... a_7 in st(1) ... st(7)), written in assembly so that the compiler
// can neither keep the chains in memory nor reorder or fold them. The a_i
// have full 64-bit significands and shrink by b every round, which the
// extended exponent range takes for far more than 256 rounds: this is the
// rate at which the divider takes independent divisions, the bound on the
// time per recurrence step.
void x87_division_throughput(benchmark::State& state) {
  volatile double divisor = DIVISOR;
  const double b = divisor;
  ext a[7];
  for (auto _ : state) {
    for (int i = 0; i < 7; ++i) a[i] = ext(1.0) + (ext(i + 1) / 3.0);
    int rounds = ROUNDS;
    asm volatile(
        "fldt 96(%[a])\n\tfldt 80(%[a])\n\tfldt 64(%[a])\n\tfldt 48(%[a])\n\t"
        "fldt 32(%[a])\n\tfldt 16(%[a])\n\tfldt (%[a])\n\tfldl %[b]\n"
        "1:\n\t"
        ".intel_syntax noprefix\n\t"
        "fdiv st(1), st\n\tfdiv st(2), st\n\tfdiv st(3), st\n\tfdiv st(4), st\n\t"
        "fdiv st(5), st\n\tfdiv st(6), st\n\tfdiv st(7), st\n\t"
        ".att_syntax prefix\n\t"
        "dec %[r]\n\tjnz 1b\n\t"
        "fstp %%st(0)\n\tfstpt (%[a])\n\tfstpt 16(%[a])\n\tfstpt 32(%[a])\n\t"
        "fstpt 48(%[a])\n\tfstpt 64(%[a])\n\tfstpt 80(%[a])\n\tfstpt 96(%[a])\n"
        : [r] "+r"(rounds)
        : [a] "r"(a), [b] "m"(b)
        : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    benchmark::DoNotOptimize(a);
  }
  state.counters["per_division"] = benchmark::Counter(
      double(ROUNDS) * 7, benchmark::Counter::kIsIterationInvariantRate |
                              benchmark::Counter::kInvert);
}
BENCHMARK(x87_division_throughput);

// One chain a <- a / b of dependent divisions: the latency of a division.
void x87_division_latency(benchmark::State& state) {
  volatile double divisor = DIVISOR;
  const double b = divisor;
  ext a;
  for (auto _ : state) {
    a = ext(4.0) / 3.0;
    int rounds = ROUNDS;
    asm volatile(
        "fldt (%[a])\n\tfldl %[b]\n"
        "1:\n\t"
        ".intel_syntax noprefix\n\t"
        "fdiv st(1), st\n\t"
        ".att_syntax prefix\n\t"
        "dec %[r]\n\tjnz 1b\n\t"
        "fstp %%st(0)\n\tfstpt (%[a])\n"
        : [r] "+r"(rounds)
        : [a] "r"(&a), [b] "m"(b)
        : "memory", "cc", "st", "st(1)");
    benchmark::DoNotOptimize(a);
  }
  state.counters["per_division"] = benchmark::Counter(
      double(ROUNDS), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(x87_division_latency);
#endif

}  // namespace
}  // namespace oscillg
