// A parameter sweep across threads, one oscillg::Integrator per thread:
// the integral of x^a over [0, 1], 1 / (a + 1), for twelve values of a from
// -0.75 (infinite at x = 0, where the integrator extrapolates) to 10.
//
// The workers take the next a from a shared counter, so which thread
// integrates which a varies from run to run. The printed results do not: an
// Integrator carries the last extrapolated results of one call into the next,
// and reset() before each call clears them, so every result is the one a
// fresh Integrator gives, whatever the number of threads and the order.
// Each result goes into its own cell; main prints them after the threads end.
//
// x^a is the library's pow of its extended type, oscillg::pow (correctly
// rounded, safe in threads); named with oscillg::, as with the x87
// arithmetic, where ext is the compiler's own 80-bit type, an unqualified
// pow of ext is the C library's.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include <oscillg/oscillg.hpp>

#include "print_line.hpp"

int main() {
  const std::vector<double> exponents{-0.75, -0.5, -0.25, 0.0, 0.25, 0.5,
                                      1.0,   1.5,  2.0,   3.0, 5.0,  10.0};
  const oscillg::Tolerance tolerance{.absolute = 0.0, .relative = 1.0E-12};
  constexpr int WORKERS = 4;

  std::vector<oscillg::Result> results(exponents.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < WORKERS; ++w) {
    workers.emplace_back([&] {
      oscillg::Integrator integrator;  // this thread's own
      for (std::size_t k = next++; k < exponents.size(); k = next++) {
        const oscillg::ext a(exponents[k]);
        const auto power = [a](double x) { return oscillg::dbl(oscillg::pow(oscillg::ext(x), a)); };
        integrator.reset();
        results[k] = integrator.integrate(power, 0.0, 1.0, tolerance);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();

  for (std::size_t k = 0; k < exponents.size(); ++k) {
    char label[32];
    std::snprintf(label, sizeof label, "x^%g", exponents[k]);
    const oscillg::Result& r = results[k];
    print_line(label, r.value, r.error, r.evaluations, static_cast<std::int32_t>(r.code));
  }
  return 0;
}
