// One whole integration by QAGS with a plain function pointer beside the same
// integration by an Integrator with a lambda that captures its parameter (and
// with the function pointer, and as a batch integrand): the cost of taking any
// callable. The integrand, exp(-x) cos(40 x) on [0, 5] to 1.0E-12, is cheap
// and needs 32 subintervals (1323 evaluations) without extrapolation, so every
// call gives the same bits whatever ran before; each benchmark checks that
// its result is QAGS's, bit for bit.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "quadrature/integrator.hpp"
#include "quadrature/qags.hpp"

namespace oscillg {
namespace {

constexpr double FREQUENCY = 40.0;
constexpr double LOWER = 0.0;
constexpr double UPPER = 5.0;
constexpr double TOLABS = 1.0E-12;
constexpr double TOLREL = 0.0;

double damped_cosine(const double& x) { return std::exp(-x) * std::cos(FREQUENCY * x); }

Result qags_result() {
  Result r;
  std::int32_t code = 0;
  QAGS(damped_cosine, LOWER, UPPER, TOLABS, TOLREL, r.value, r.error, r.evaluations, code);
  r.code = static_cast<Code>(code);
  return r;
}

bool same_bits(const Result& a, const Result& b) {
  return std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value) &&
         std::bit_cast<std::uint64_t>(a.error) == std::bit_cast<std::uint64_t>(b.error) &&
         a.evaluations == b.evaluations && a.code == b.code;
}

// Runs `integrate` (returning a Result) per iteration, after checking that it
// gives QAGS's bits; reports the evaluations of one call and their rate.
template <class Integrate>
void measure(benchmark::State& state, Integrate&& integrate) {
  const Result reference = qags_result();
  const Result first = integrate();
  if (!same_bits(first, reference) || reference.code != Code::Met) {
    state.SkipWithError("the result differs from QAGS's");
    return;
  }
  for (auto _ : state) {
    Result r = integrate();
    benchmark::DoNotOptimize(r);
  }
  state.counters["evaluations"] = reference.evaluations;
  state.counters["evaluations/s"] = benchmark::Counter(
      static_cast<double>(reference.evaluations) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

void qags_function_pointer(benchmark::State& state) {
  measure(state, [] { return qags_result(); });
}
BENCHMARK(qags_function_pointer)->Name("QAGS/function_pointer");

void integrator_lambda(benchmark::State& state) {
  Integrator integrator;
  const double w = FREQUENCY;
  measure(state, [&] {
    return integrator.integrate([w](double x) { return std::exp(-x) * std::cos(w * x); }, LOWER,
                                UPPER, {TOLABS, TOLREL});
  });
}
BENCHMARK(integrator_lambda)->Name("Integrator/lambda");

void integrator_function_pointer(benchmark::State& state) {
  Integrator integrator;
  measure(state, [&] {
    return integrator.integrate(damped_cosine, LOWER, UPPER, {TOLABS, TOLREL});
  });
}
BENCHMARK(integrator_function_pointer)->Name("Integrator/function_pointer");

void integrator_batch(benchmark::State& state) {
  Integrator integrator;
  const double w = FREQUENCY;
  auto fill = [w](const double* x, double* fx, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) fx[i] = std::exp(-x[i]) * std::cos(w * x[i]);
  };
  measure(state, [&] { return integrator.integrate(batch(fill), LOWER, UPPER, {TOLABS, TOLREL}); });
}
BENCHMARK(integrator_batch)->Name("Integrator/batch");

}  // namespace
}  // namespace oscillg
