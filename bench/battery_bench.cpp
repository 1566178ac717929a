// A battery of textbook integrals with known values, each integrated by an
// Integrator to the relative tolerance 1.0E-10: smooth integrands, endpoint
// and interior singularities, a jump and kinks, peaks and oscillations. The
// integrands are written in double with the C library's functions, as a
// user's integrand would be; the exact values are the closed forms evaluated
// at 60 digits (with the constants that are not binary, such as 1/3 or 0.3,
// taken as the doubles the integrands use).
//
// battery/<name>   one integration per iteration; counters: evaluations, the
//                  time per evaluation, the code, the error estimate and the
//                  actual error |value - exact|
// battery/check    the whole battery once, checked: how many integrations end
//                  Met, how many of those lie within their error estimate of
//                  the exact value, and how many are false successes (Met, yet
//                  |value - exact| > error); the label names those
// qk21/<f>, eval21/<f>   one application of the 21-point rule qk21(f, 0, 1)
//                  beside the 21 evaluations of f it makes (at its own
//                  abscissae), for cheap integrands: the cost of the rule
//                  itself.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "quadrature/integrator.hpp"
#include "quadrature/qk21.hpp"

namespace oscillg {
namespace {

using Function = double (*)(double);

struct Integral {
  const char* name;
  Function f;
  double lower;
  double upper;
  double exact;
};

constexpr double PI = 3.141592653589793;
constexpr double THIRD = 1.0 / 3.0;          // the interior singular point, as a double
constexpr double ROOT_HALF = 0.7071067811865476;

const Integral BATTERY[] = {
    // Smooth.
    {"x^5 (pow)", [](double x) { return std::pow(x, 5.0); }, 0.0, 1.0, 0.16666666666666666667},
    {"exp(x)", [](double x) { return std::exp(x); }, 0.0, 1.0, 1.7182818284590452354},
    {"sin(x) on [0,pi]", [](double x) { return std::sin(x); }, 0.0, PI, 2.0},
    {"1/(1+x^2)", [](double x) { return 1.0 / (1.0 + x * x); }, 0.0, 1.0, 0.78539816339744830962},
    {"1/(1+x)", [](double x) { return 1.0 / (1.0 + x); }, 0.0, 1.0, 0.69314718055994530942},
    {"x exp(x)", [](double x) { return x * std::exp(x); }, 0.0, 1.0, 1.0},
    {"exp(-x^2) on [0,2]", [](double x) { return std::exp(-x * x); }, 0.0, 2.0,
     0.88208139076242167997},
    {"x^20", [](double x) { return std::pow(x, 20.0); }, 0.0, 1.0, 0.047619047619047619048},
    {"cos(x)", [](double x) { return std::cos(x); }, 0.0, 1.0, 0.84147098480789650665},
    // A singular derivative at an end point.
    {"sqrt(x)", [](double x) { return std::sqrt(x); }, 0.0, 1.0, 0.66666666666666666667},
    {"x^1.5", [](double x) { return std::pow(x, 1.5); }, 0.0, 1.0, 0.4},
    {"sqrt(1-x^2)", [](double x) { return std::sqrt(1.0 - x * x); }, 0.0, 1.0,
     0.78539816339744830962},
    {"sqrt(x) log(x)", [](double x) { return std::sqrt(x) * std::log(x); }, 0.0, 1.0,
     -0.44444444444444444444},
    // Integrable singularities at an end point or at both.
    {"1/sqrt(x)", [](double x) { return 1.0 / std::sqrt(x); }, 0.0, 1.0, 2.0},
    {"log(x)", [](double x) { return std::log(x); }, 0.0, 1.0, -1.0},
    {"x^-0.8", [](double x) { return std::pow(x, -0.8); }, 0.0, 1.0, 5.0},
    {"log(x)/sqrt(x)", [](double x) { return std::log(x) / std::sqrt(x); }, 0.0, 1.0, -4.0},
    {"1/sqrt(1-x^2)", [](double x) { return 1.0 / std::sqrt(1.0 - x * x); }, 0.0, 1.0,
     1.5707963267948966192},
    {"log(x)^2", [](double x) { return std::log(x) * std::log(x); }, 0.0, 1.0, 2.0},
    {"log(x) log(1-x)", [](double x) { return std::log(x) * std::log(1.0 - x); }, 0.0, 1.0,
     0.35506593315177356353},
    {"1/sqrt(x(1-x))", [](double x) { return 1.0 / std::sqrt(x * (1.0 - x)); }, 0.0, 1.0,
     3.1415926535897932385},
    {"log(x)/(1+x)", [](double x) { return std::log(x) / (1.0 + x); }, 0.0, 1.0,
     -0.82246703342411321824},
    {"exp(-x)/sqrt(x)", [](double x) { return std::exp(-x) / std::sqrt(x); }, 0.0, 1.0,
     1.4936482656248540508},
    // Interior singularities, a jump and kinks.
    {"sqrt|x| on [-1,1]", [](double x) { return std::sqrt(std::fabs(x)); }, -1.0, 1.0,
     1.3333333333333333333},
    {"|x-1/3|^-0.5", [](double x) { return 1.0 / std::sqrt(std::fabs(x - THIRD)); }, 0.0, 1.0,
     2.7876937002347035851},
    {"log|x-1/3|", [](double x) { return std::log(std::fabs(x - THIRD)); }, 0.0, 1.0,
     -1.6365141682948128056},
    {"step at 1/sqrt(2)", [](double x) { return x > ROOT_HALF ? 1.0 : 0.0; }, 0.0, 1.0,
     0.29289321881345242726},
    {"|x-1/3|", [](double x) { return std::fabs(x - THIRD); }, 0.0, 1.0, 0.27777777777777778395},
    // Peaks.
    {"1/((x-0.3)^2+1e-4)", [](double x) { return 1.0 / ((x - 0.3) * (x - 0.3) + 1.0E-4); }, 0.0,
     1.0, 309.39869151241493346},
    {"exp(-1e4 x^2) on [-1,1]", [](double x) { return std::exp(-1.0E4 * x * x); }, -1.0, 1.0,
     0.017724538509055160273},
    {"1/(x^2+1e-6)", [](double x) { return 1.0 / (x * x + 1.0E-6); }, 0.0, 1.0,
     1569.7963271282297881},
    {"sech peaks", [](double x) {
       const double a = 1.0 / std::cosh(10.0 * (x - 0.2));
       const double b = 1.0 / std::cosh(100.0 * (x - 0.4));
       const double c = 1.0 / std::cosh(1000.0 * (x - 0.6));
       return a * a + b * b * b * b + c * c * c * c * c * c;
     }, 0.0, 1.0, 0.21080273550054927816},
    // Oscillations.
    {"cos(100x)", [](double x) { return std::cos(100.0 * x); }, 0.0, 1.0,
     -0.0050636564110975879366},
    {"x sin(30x)", [](double x) { return x * std::sin(30.0 * x); }, 0.0, 1.0,
     -0.0062395279119115370128},
    {"exp(-x) sin(x) on [0,10pi]", [](double x) { return std::exp(-x) * std::sin(x); }, 0.0,
     10.0 * PI, 0.49999999999998864449},
    {"x sin(x) cos(50x) on [0,2pi]", [](double x) { return x * std::sin(x) * std::cos(50.0 * x); },
     0.0, 2.0 * PI, 0.0025142798348057568935},
    {"cos(x)/sqrt(x)", [](double x) { return std::cos(x) / std::sqrt(x); }, 0.0, 1.0,
     1.8090484758005441629},
    {"sin(1/x)", [](double x) { return std::sin(1.0 / x); }, 0.0, 1.0, 0.50406706190692837199},
};

constexpr Tolerance TOLERANCE{.absolute = 0.0, .relative = 1.0E-10};

Result integrate(Integrator& integrator, const Integral& c) {
  integrator.reset();  // every call as from a fresh Integrator
  return integrator.integrate(c.f, c.lower, c.upper, TOLERANCE);
}

void one_integral(benchmark::State& state, const Integral* c) {
  Integrator integrator;
  const Result r = integrate(integrator, *c);
  for (auto _ : state) {
    Result again = integrate(integrator, *c);
    benchmark::DoNotOptimize(again);
  }
  state.counters["evaluations"] = r.evaluations;
  state.counters["per_evaluation"] = benchmark::Counter(
      static_cast<double>(r.evaluations),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["code"] = static_cast<double>(r.code);
  state.counters["error"] = r.error;
  state.counters["actual"] = std::fabs(r.value - c->exact);
}

void check(benchmark::State& state) {
  Integrator integrator;
  std::int32_t met = 0;
  std::int32_t within = 0;
  std::string false_successes;
  double evaluations = 0.0;
  for (auto _ : state) {
    met = 0;
    within = 0;
    false_successes.clear();
    evaluations = 0.0;
    for (const Integral& c : BATTERY) {
      const Result r = integrate(integrator, c);
      evaluations += r.evaluations;
      if (r.code != Code::Met) continue;
      ++met;
      if (std::fabs(r.value - c.exact) <= r.error) {
        ++within;
      } else {
        false_successes += (false_successes.empty() ? "false successes: " : ", ");
        false_successes += c.name;
      }
    }
  }
  state.counters["integrals"] = static_cast<double>(std::size(BATTERY));
  state.counters["met"] = met;
  state.counters["met_within_error"] = within;
  state.counters["false_successes"] = met - within;
  state.counters["per_evaluation"] = benchmark::Counter(
      evaluations, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(false_successes.empty() ? "no false success" : false_successes);
}
BENCHMARK(check)->Name("battery/check")->Unit(benchmark::kMillisecond);

const bool BATTERY_REGISTERED = [] {
  for (const Integral& c : BATTERY) {
    benchmark::RegisterBenchmark((std::string("battery/") + c.name).c_str(), one_integral, &c)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

// Cheap integrands for the cost of the rule against its evaluations.
double power5_pow(double x) { return std::pow(x, 5.0); }
double power5_mul(double x) { return x * x * x * x * x; }
double constant(double) { return 1.0; }

// The 21 abscissae of qk21(f, 0, 1), as the rule forms them.
std::vector<double> abscissae() {
  std::vector<double> x;
  auto record = [&x](const double* points, double* values, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
      x.push_back(points[i]);
      values[i] = 0.0;
    }
  };
  qk21(batch(record), 0.0, 1.0);
  return x;
}

// The function is called through a pointer that the compiler cannot see
// through, in the rule and in the plain loop alike.
void rule(benchmark::State& state, Function f) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(f);
    Rule21 r = qk21(f, 0.0, 1.0);
    benchmark::DoNotOptimize(r);
  }
}

void evaluations21(benchmark::State& state, Function f) {
  const std::vector<double> x = abscissae();
  for (auto _ : state) {
    benchmark::DoNotOptimize(f);
    for (const double xi : x) benchmark::DoNotOptimize(f(xi));
  }
  state.counters["evaluations"] = static_cast<double>(x.size());
}

BENCHMARK_CAPTURE(rule, x5_pow, power5_pow)->Name("qk21/x5_pow");
BENCHMARK_CAPTURE(evaluations21, x5_pow, power5_pow)->Name("eval21/x5_pow");
BENCHMARK_CAPTURE(rule, x5_mul, power5_mul)->Name("qk21/x5_mul");
BENCHMARK_CAPTURE(evaluations21, x5_mul, power5_mul)->Name("eval21/x5_mul");
BENCHMARK_CAPTURE(rule, constant, constant)->Name("qk21/constant");
BENCHMARK_CAPTURE(evaluations21, constant, constant)->Name("eval21/constant");

}  // namespace
}  // namespace oscillg
