// Speed of JBESS against its one-pass-at-a-time reference JBESS_PLAIN, and
// the x87 division rates that bound it.
//
// Every recurrence step of JBESS makes one x87 division, so the rate at which
// the divider accepts independent divisions is the floor for the time per
// step; the latency of one dependent division is what a single pass costs per
// step. Both are measured here, in the same run, next to the two routines.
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

// Recurrence steps of a call that runs all its passes (code 3): the sum of
// m - 1 over the start indices m = MSTART, MSTART + 3, ... up to NLIM. The
// start index and the order limit are computed as JBESS computes them.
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

void bessel(benchmark::State& state, Routine routine, double XARG) {
  const std::int32_t n = 0;
  double JVAL = 0.0;
  std::int32_t JERR = 0;
  routine(XARG, n, JVAL, BESACC, JERR);
  if (JERR != 3) {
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
  state.counters["per_step"] =
      benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate |
                                    benchmark::Counter::kInvert);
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

// NCHAINS independent chains a <- b / a of x87 divisions (long double, full
// 64-bit significands; a alternates between two values, so nothing under- or
// overflows). With one chain this is the latency of a division, with enough
// chains the divider's throughput: the bound on the time per recurrence step.
template <int NCHAINS>
void x87_division(benchmark::State& state) {
  constexpr int ROUNDS = 256;
  ext a[NCHAINS];
  for (int i = 0; i < NCHAINS; ++i) a[i] = ext(1.0) + ext(i + 1) / ext(3.0);
  ext b = ext(7.0) / ext(3.0);
  benchmark::DoNotOptimize(b);
  for (auto _ : state) {
    for (int r = 0; r < ROUNDS; ++r) {
      for (int i = 0; i < NCHAINS; ++i) a[i] = b / a[i];
    }
  }
  for (int i = 0; i < NCHAINS; ++i) benchmark::DoNotOptimize(a[i]);
  state.counters["per_division"] =
      benchmark::Counter(double(ROUNDS) * NCHAINS, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(x87_division<1>)->Name("x87_division/latency");
BENCHMARK(x87_division<4>)->Name("x87_division/chains:4");
BENCHMARK(x87_division<6>)->Name("x87_division/chains:6");
BENCHMARK(x87_division<8>)->Name("x87_division/chains:8");

}  // namespace
}  // namespace oscillg
