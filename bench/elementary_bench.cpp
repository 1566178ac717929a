// Speed of exp and sin of ext against the C library's expl and sinl, per
// call, on the same arguments: 4096 doubles uniform on [-60, 0] for the
// exponential and on [0, 60] for the sine, the integrand's ranges, widened as
// the integrand widens them. Each benchmark iteration is one call (or one
// call of each function, for the pairs), cycling through the arguments; the
// calls are independent of each other, as the integrand's are. In the x87
// build ext is long double, so both sides take and return the same type; the
// C library's functions are not correctly rounded (glibc's expl(-1) is one
// unit off), which is why the project does not use them. Beside them, the
// slow path alone: MPFR's correctly rounded exp and sin, which the functions
// fall back on where their rounding test fails.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "runtime/elementary_internal.hpp"
#include "runtime/extended.hpp"

namespace oscillg {
namespace {

constexpr std::size_t COUNT = 4096;  // a power of two

std::vector<double> uniform(const double lo, const double hi, const unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<double> v(COUNT);
  for (double& x : v) x = d(rng);
  return v;
}
const std::vector<double> EXP_ARGUMENTS = uniform(-60.0, 0.0, 1);
const std::vector<double> SIN_ARGUMENTS = uniform(0.0, 60.0, 2);

void project_exp(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(exp(ext(EXP_ARGUMENTS[i])));
    i = (i + 1) & (COUNT - 1);
  }
}
void project_sin(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sin(ext(SIN_ARGUMENTS[i])));
    i = (i + 1) & (COUNT - 1);
  }
}
void project_exp_and_sin(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(exp(ext(EXP_ARGUMENTS[i])));
    benchmark::DoNotOptimize(sin(ext(SIN_ARGUMENTS[i])));
    i = (i + 1) & (COUNT - 1);
  }
}
void libc_expl(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(expl(static_cast<long double>(EXP_ARGUMENTS[i])));
    i = (i + 1) & (COUNT - 1);
  }
}
void libc_sinl(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sinl(static_cast<long double>(SIN_ARGUMENTS[i])));
    i = (i + 1) & (COUNT - 1);
  }
}
void libc_expl_and_sinl(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(expl(static_cast<long double>(EXP_ARGUMENTS[i])));
    benchmark::DoNotOptimize(sinl(static_cast<long double>(SIN_ARGUMENTS[i])));
    i = (i + 1) & (COUNT - 1);
  }
}
void mpfr_exp(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(elementary::exp_mpfr(ext(EXP_ARGUMENTS[i])));
    i = (i + 1) & (COUNT - 1);
  }
}
void mpfr_sin(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(elementary::sin_mpfr(ext(SIN_ARGUMENTS[i])));
    i = (i + 1) & (COUNT - 1);
  }
}
BENCHMARK(project_exp)->Name("elementary/exp(ext) on [-60,0]");
BENCHMARK(libc_expl)->Name("elementary/expl on [-60,0]");
BENCHMARK(project_sin)->Name("elementary/sin(ext) on [0,60]");
BENCHMARK(libc_sinl)->Name("elementary/sinl on [0,60]");
BENCHMARK(project_exp_and_sin)->Name("elementary/exp(ext)+sin(ext)");
BENCHMARK(libc_expl_and_sinl)->Name("elementary/expl+sinl");
BENCHMARK(mpfr_exp)->Name("elementary/slow path: MPFR exp on [-60,0]");
BENCHMARK(mpfr_sin)->Name("elementary/slow path: MPFR sin on [0,60]");

}  // namespace
}  // namespace oscillg
