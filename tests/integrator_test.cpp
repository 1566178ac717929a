// oscillg::Integrator, the rule qk21 on any integrand and EpsilonAlgorithm:
// the same bits as QAGS, QK21 and the series loop's DQEXT protocol; the state
// an Integrator carries from call to call and reset(); every kind of
// callable; nested integrals; a call refused while one is under way (from the
// integrand or from another thread); exceptions from the integrand and from
// the library's checks; input errors, limits, codes and moves; eight threads
// at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ios>
#include <latch>
#include <limits>
#include <numbers>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "driver/oscillg.hpp"
#include "extrapolation/epsilon.hpp"
#include "extrapolation/qext.hpp"
#include "quadrature/integrand.hpp"
#include "quadrature/integrator.hpp"
#include "quadrature/qags.hpp"
#include "quadrature/qk21.hpp"
#include "runtime/extended.hpp"
#include "runtime/fatal.hpp"
#include "special/zerog.hpp"
#include "tests/program_run.hpp"
#include "tests/qags_support.hpp"

namespace oscillg {
namespace {

using qags_testing::set_known_history;
using testing_support::ScratchDir;

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// A result as bits: what "bit for bit" compares.
struct Bits {
  std::uint64_t value;
  std::uint64_t error;
  std::int32_t evaluations;
  std::int32_t code;
  bool operator==(const Bits&) const = default;
};

void PrintTo(const Bits& b, std::ostream* os) {
  *os << std::hexfloat << "{value " << std::bit_cast<double>(b.value) << ", error "
      << std::bit_cast<double>(b.error) << ", evaluations " << std::dec << b.evaluations
      << ", code " << b.code << "}";
}

Bits bits_of(const Result& r) {
  return {bits(r.value), bits(r.error), r.evaluations, static_cast<std::int32_t>(r.code)};
}

// Integrands of the classic form; every one may be handed to QAGS.
std::int64_t count = 0;  // evaluations of the counting integrands below
double power_1_96(const double& x) { return std::pow(x, 1.96); }
double power_minus_1_5(const double& x) { return std::pow(x, -1.5); }
double power_minus_0_5(const double& x) { return std::pow(x, -0.5); }
double inv_sqrt(const double& x) { return 1.0 / std::sqrt(x); }
double logarithm(const double& x) { return std::log(x); }
double power_log(const double& x) { return std::pow(x, -0.8) * std::log(x); }
double exponential(const double& x) { return std::exp(x); }
double sin20(const double& x) { return std::sin(20.0 * x); }
double power_1_5(const double& x) { return std::pow(x, 1.5); }
double reciprocal(const double& x) { return 1.0 / x; }
double square_wave(const double& x) { return std::fmod(std::floor(1000.0 * x), 2.0); }
// 30 jumps, at k/30: about 900 subintervals meet 1.0E-10.
double square_wave_30(const double& x) { return std::fmod(std::floor(30.0 * x), 2.0); }
const double u = std::numeric_limits<double>::epsilon();
double step_between_doubles(const double& x) { return x > 1.0 + 3.0 * u ? 1.0 : 0.0; }
double nan_on_right_half(const double& x) { return x < 0.5 ? 1.0 : NaN; }
double counted_exponential(const double& x) {
  ++count;
  return std::exp(x);
}

// One call: integrand, limits and tolerances.
struct Call {
  const char* what;
  INTEGRAND f;
  double lower, upper, absolute, relative;
};

Bits run(Integrator& integrator, const Call& c) {
  return bits_of(integrator.integrate(c.f, c.lower, c.upper, {c.absolute, c.relative}));
}

Bits run_qags(const Call& c) {
  Result r;
  std::int32_t code = -1;
  QAGS(c.f, c.lower, c.upper, c.absolute, c.relative, r.value, r.error, r.evaluations, code);
  r.code = static_cast<Code>(code);
  return bits_of(r);
}

// x^1.96 on [0, 1] with zero tolerances: its fourth DQEXT call measures its
// result against a cell of the last three results that the call itself did
// not write, so its bits depend on the call made before it (see
// tests/qags_carried_state_test.cpp). After a call of itself it differs from a
// fresh Integrator's.
const Call STATEFUL = {"x^1.96, zero tolerances", power_1_96, 0.0, 1.0, 0.0, 0.0};
// A call that writes all three carried cells, whatever they held before.
const Call KNOWN_HISTORY = {"x^-1.5, 1.0E-10", power_minus_1_5, 0.0, 1.0, 1.0E-10, 0.0};

Bits fresh(const Call& c) {
  Integrator integrator;
  return run(integrator, c);
}

// ---------------------------------------------------------------------------
// Bits: a fresh Integrator and QAGS.

// Calls whose results cannot depend on what ran before: each either never
// extrapolates or never reads a carried cell it did not write itself.
const Call HISTORY_FREE[] = {
    {"exp, first estimate", exponential, 0.0, 1.0, 1.0E-10, 0.0},
    {"sin(20x), error sum", sin20, 0.0, 1.0, 1.0E-10, 0.0},
    {"sin(20x), reversed limits", sin20, 1.0, 0.0, 1.0E-10, 0.0},
    {"exp, zero tolerances, round-off", exponential, 0.0, 1.0, 0.0, 0.0},
    {"1/sqrt(x), three extrapolations", inv_sqrt, 0.0, 1.0, 1.0E-10, 0.0},
    {"x^-1.5, divergent", power_minus_1_5, 0.0, 1.0, 1.0E-10, 0.0},
    {"1/x, list full", reciprocal, 0.0, 1.0, 1.0E-10, 0.0},
    {"square wave, list full", square_wave, 0.0, 1.0, 1.0E-10, 0.0},
    {"jump a few doubles wide, too small", step_between_doubles, 1.0 + u, 1.0 + 5.0 * u, 0.0, 0.0},
    {"NaN on half the interval", nan_on_right_half, 0.0, 1.0, 1.0E-10, 0.0},
    {"both tolerances negative", exponential, 0.0, 1.0, -1.0, -1.0},
};

TEST(IntegratorBits, FreshIntegratorGivesQagsBitsOnCallsThatNoHistoryReaches) {
  for (const Call& c : HISTORY_FREE) {
    SCOPED_TRACE(c.what);
    set_known_history();
    const Bits after_known = run_qags(c);
    set_known_history();
    run_qags(STATEFUL);
    run_qags(STATEFUL);  // other values in the carried cells
    const Bits after_other = run_qags(c);
    ASSERT_EQ(after_other, after_known) << "the call depends on the history after all";
    EXPECT_EQ(fresh(c), after_known);
  }
}

// A sequence of calls that extrapolate, several of which read what the calls
// before them left; run in a child process by QAGS, in this one on a fresh
// Integrator.
const Call SEQUENCE[] = {
    STATEFUL,
    STATEFUL,
    {"log(x), 1.0E-14", logarithm, 0.0, 1.0, 1.0E-14, 0.0},
    STATEFUL,
    {"x^-0.5, 1.0E-13", power_minus_0_5, 0.0, 1.0, 1.0E-13, 0.0},
    {"x^-0.8 log(x), 1.0E-12", power_log, 0.0, 1.0, 1.0E-12, 0.0},
    STATEFUL,
    {"x^1.5, zero tolerances", power_1_5, 0.0, 1.0, 0.0, 0.0},
    {"1/sqrt(x), zero tolerances", inv_sqrt, 0.0, 1.0, 0.0, 0.0},
    {"log(x), zero tolerances", logarithm, 0.0, 1.0, 0.0, 0.0},
    STATEFUL,
    {"1/x, list full", reciprocal, 0.0, 1.0, 1.0E-10, 0.0},
    STATEFUL,
};

std::string line_of(const Bits& b) {
  char line[96];
  std::snprintf(line, sizeof line, "%016llx %016llx %d %d",
                static_cast<unsigned long long>(b.value), static_cast<unsigned long long>(b.error),
                static_cast<int>(b.evaluations), static_cast<int>(b.code));
  return line;
}

// Set in the child process: the file that receives QAGS's results.
constexpr char SEQUENCE_OUTPUT[] = "OSCILLG_TEST_QAGS_SEQUENCE_OUTPUT";

TEST(IntegratorBits, SequenceOnAFreshIntegratorGivesWhatQagsGivesFromTheStartOfAProcess) {
  if (const char* output = std::getenv(SEQUENCE_OUTPUT)) {
    // The child: this test alone, started anew, QAGS not yet called.
    std::FILE* out = std::fopen(output, "w");
    ASSERT_NE(out, nullptr);
    for (const Call& c : SEQUENCE) std::fprintf(out, "%s\n", line_of(run_qags(c)).c_str());
    ASSERT_EQ(std::fclose(out), 0);
    return;
  }
  std::vector<std::string> expected;
  std::vector<std::string> each_alone;
  Integrator integrator;
  for (const Call& c : SEQUENCE) {
    expected.push_back(line_of(run(integrator, c)));
    each_alone.push_back(line_of(fresh(c)));
  }
  // The sequence does depend on its order: some call differs from the same
  // call on a fresh Integrator.
  ASSERT_NE(expected, each_alone);

  // The test program again, running only this test, through the emulator
  // where the tests run under one.
  ScratchDir scratch;
  const std::filesystem::path capture = scratch.path() / "capture";
  std::filesystem::create_directory(capture);
  const std::filesystem::path output = scratch.path() / "qags.txt";
  const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + self->test_suite_name() + "." + self->name();
  ASSERT_EQ(setenv(SEQUENCE_OUTPUT, output.c_str(), 1), 0);
  const testing_support::ProgramRun child =
      testing_support::run_program_with(OSCILLG_TESTS_EXE, {filter}, scratch.path(), capture);
  unsetenv(SEQUENCE_OUTPUT);
  ASSERT_TRUE(child.exited && child.status == 0) << child.out << child.err;
  EXPECT_NE(std::string(child.out).find("[  PASSED  ] 1 test"), std::string::npos);
  std::vector<std::string> lines;
  std::istringstream in(testing_support::read_file(output));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, expected);
}

TEST(IntegratorBits, CarriedResultsChangeAnExtrapolatingCallAndResetRestoresAFreshOne) {
  const Bits on_fresh = fresh(STATEFUL);

  Integrator after_itself;
  run(after_itself, STATEFUL);
  const Bits second = run(after_itself, STATEFUL);
  Integrator after_other;
  run(after_other, KNOWN_HISTORY);
  const Bits after_known = run(after_other, STATEFUL);
  // Two different preceding calls give two different results of one call.
  EXPECT_NE(second, after_known);
  EXPECT_NE(second, on_fresh);
  // The same history gives the same bits.
  run(after_other, STATEFUL);
  EXPECT_EQ(run(after_other, STATEFUL), second);

  after_itself.reset();
  EXPECT_EQ(run(after_itself, STATEFUL), on_fresh);
  after_other.reset();
  EXPECT_EQ(run(after_other, STATEFUL), on_fresh);
  Integrator unused;
  unused.reset();  // on a fresh one: nothing to clear
  EXPECT_EQ(run(unused, STATEFUL), on_fresh);
}

// ---------------------------------------------------------------------------
// Any callable.

constexpr double EXPONENT = -0.5;  // x^-0.5 cos(x) on [0, 2]: extrapolated
const double CALLABLE_LOWER = 0.0;
const double CALLABLE_UPPER = 2.0;
const Tolerance CALLABLE_TOLERANCE = {1.0E-13, 0.0};
double by_value(double x) { return std::pow(x, EXPONENT) * std::cos(x); }
double by_reference(const double& x) { return std::pow(x, EXPONENT) * std::cos(x); }
struct PowerCosine {
  double exponent;
  double operator()(double x) const { return std::pow(x, exponent) * std::cos(x); }
};

TEST(IntegratorCallables, EveryKindOfCallableGivesTheSameBits) {
  const double a = EXPONENT;
  const auto lambda = [a](double x) { return std::pow(x, a) * std::cos(x); };
  const PowerCosine object{EXPONENT};
  double (*const pointer)(double) = by_value;
  std::vector<double> scalar_abscissae;
  auto logging = [&](const double& x) {
    scalar_abscissae.push_back(x);
    return lambda(x);
  };
  std::vector<std::int32_t> batch_sizes;
  std::vector<double> batch_abscissae;
  auto fill = [&](const double* x, double* fx, std::int32_t n) {
    batch_sizes.push_back(n);
    for (std::int32_t i = 0; i < n; ++i) {
      batch_abscissae.push_back(x[i]);
      fx[i] = lambda(x[i]);
    }
  };
  const auto on_fresh = [](auto&& f) {
    Integrator integrator;
    return bits_of(integrator.integrate(f, CALLABLE_LOWER, CALLABLE_UPPER, CALLABLE_TOLERANCE));
  };

  const Bits reference = on_fresh(lambda);
  ASSERT_EQ(reference.code, 0);
  ASSERT_GT(reference.evaluations, 21 + 42 * 4);  // bisected and extrapolated
  EXPECT_EQ(on_fresh([a](double x) { return std::pow(x, a) * std::cos(x); }), reference);
  EXPECT_EQ(on_fresh(object), reference);
  EXPECT_EQ(on_fresh(PowerCosine{EXPONENT}), reference);
  EXPECT_EQ(on_fresh(pointer), reference);
  EXPECT_EQ(on_fresh(by_value), reference);
  EXPECT_EQ(on_fresh(by_reference), reference);
  EXPECT_EQ(on_fresh(&by_reference), reference);
  EXPECT_EQ(on_fresh(std::function<double(double)>(lambda)), reference);
  EXPECT_EQ(on_fresh(logging), reference);
  EXPECT_EQ(on_fresh(batch(fill)), reference);
  // QAGS's process-wide Integrator, freshly reset by an exception, too.
  try {
    Result ignored;
    std::int32_t code;
    QAGS([](const double&) -> double { throw 1; }, 0.0, 1.0, 0.0, 0.0, ignored.value, ignored.error,
         ignored.evaluations, code);
  } catch (int) {
  }
  EXPECT_EQ(run_qags({"x^-0.5 cos(x)", by_reference, CALLABLE_LOWER, CALLABLE_UPPER,
                      CALLABLE_TOLERANCE.absolute, CALLABLE_TOLERANCE.relative}),
            reference);

  // One batch call per rule application, of 21 abscissae, in the order in
  // which the scalar integrand sees them.
  EXPECT_EQ(static_cast<std::int64_t>(scalar_abscissae.size()), reference.evaluations);
  EXPECT_EQ(static_cast<std::int64_t>(batch_sizes.size()) * 21, reference.evaluations);
  for (const std::int32_t n : batch_sizes) EXPECT_EQ(n, 21);
  ASSERT_EQ(batch_abscissae.size(), scalar_abscissae.size());
  for (std::size_t i = 0; i < scalar_abscissae.size(); ++i) {
    ASSERT_EQ(bits(batch_abscissae[i]), bits(scalar_abscissae[i])) << "abscissa " << i;
  }
}

// The abscissae the classic QK21 hands its integrand, in call order.
std::vector<double> classic_abscissae;
double logged_by_reference(const double& x) {
  classic_abscissae.push_back(x);
  return by_reference(x);
}

TEST(IntegratorCallables, QK21OnAnyIntegrandGivesTheClassicBitsInOneBatchCall) {
  const double a = EXPONENT;
  const auto lambda = [a](double x) { return std::pow(x, a) * std::cos(x); };
  const struct {
    double lower, upper;
  } intervals[] = {{0.0, 2.0}, {2.0, 0.0}, {0.25, 0.3125}, {-1.0, 1.0E-300}, {1.5, 1.5}};
  for (const auto& interval : intervals) {
    SCOPED_TRACE(interval.lower);
    classic_abscissae.clear();
    Rule21 classic{};
    QK21(logged_by_reference, interval.lower, interval.upper, classic.integral, classic.error,
         classic.absint, classic.devint);
    std::vector<std::int32_t> sizes;
    std::vector<double> seen;
    auto fill = [&](const double* x, double* fx, std::int32_t n) {
      sizes.push_back(n);
      seen.insert(seen.end(), x, x + n);
      for (std::int32_t i = 0; i < n; ++i) fx[i] = lambda(x[i]);
    };
    for (const Rule21& r : {qk21(lambda, interval.lower, interval.upper),
                            qk21(by_value, interval.lower, interval.upper),
                            qk21(batch(fill), interval.lower, interval.upper)}) {
      EXPECT_EQ(bits(r.integral), bits(classic.integral));
      EXPECT_EQ(bits(r.error), bits(classic.error));
      EXPECT_EQ(bits(r.absint), bits(classic.absint));
      EXPECT_EQ(bits(r.devint), bits(classic.devint));
    }
    EXPECT_EQ(sizes, std::vector<std::int32_t>{21});
    ASSERT_EQ(seen.size(), classic_abscissae.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
      EXPECT_EQ(bits(seen[i]), bits(classic_abscissae[i]));
  }
}

// ---------------------------------------------------------------------------
// Nesting.

struct Planar {
  const char* what;
  double (*f)(double x, double y);
  double exact;                    // the integral over the unit square
  std::int32_t outer_evaluations;  // at least
};
// The integral of 1/(1 + xy) over the unit square is pi^2 / 12; that of
// 1/sqrt(x + y) is (4/3)(2 sqrt(2) - 2), with the inner integrand singular at
// y = 0 as x nears 0 and the outer one's derivative at x = 0.
const Planar PLANAR[] = {
    {"1/(1 + xy)", [](double x, double y) { return 1.0 / (1.0 + x * y); },
     std::numbers::pi * std::numbers::pi / 12.0, 21},
    {"1/sqrt(x + y)", [](double x, double y) { return 1.0 / std::sqrt(x + y); },
     4.0 / 3.0 * (2.0 * std::numbers::sqrt2 - 2.0), 21 + 42 * 4},
};
const Tolerance INNER_TOLERANCE = {0.0, 1.0E-13};
const Tolerance OUTER_TOLERANCE = {0.0, 1.0E-12};

TEST(IntegratorNesting, IntegralOverASquareByAnIntegratorInsideTheIntegrandOfAnother) {
  for (const Planar& p : PLANAR) {
    SCOPED_TRACE(p.what);
    // Nested: the outer integrand integrates over y.
    Integrator outer;
    Integrator inner;
    std::vector<double> xs;
    std::vector<Bits> inner_results;
    double inner_error_sum = 0.0;
    const auto inner_integral = [&](double x) {
      const Result r =
          inner.integrate([&](double y) { return p.f(x, y); }, 0.0, 1.0, INNER_TOLERANCE);
      xs.push_back(x);
      inner_results.push_back(bits_of(r));
      EXPECT_EQ(r.code, Code::Met) << "x = " << x;
      inner_error_sum += r.error;
      return r.value;
    };
    const Result nested = outer.integrate(inner_integral, 0.0, 1.0, OUTER_TOLERANCE);
    EXPECT_EQ(nested.code, Code::Met);
    EXPECT_GE(nested.evaluations, p.outer_evaluations);
    // The inner errors reach the outer integral with weights below 1: their
    // sum bounds their effect.
    EXPECT_LE(std::fabs(nested.value - p.exact), nested.error + inner_error_sum + 4.0 * u)
        << std::hexfloat << nested.value << " error " << nested.error;

    // The same in sequence: every inner integral by a fresh Integrator in the
    // order in which the nested run asked for them, then the outer integral
    // on those values; the nested Integrators leave each other alone.
    Integrator inner_alone;
    std::vector<double> values;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const double x = xs[i];
      const Result r =
          inner_alone.integrate([&](double y) { return p.f(x, y); }, 0.0, 1.0, INNER_TOLERANCE);
      EXPECT_EQ(bits_of(r), inner_results[i]) << "x = " << x;
      values.push_back(r.value);
    }
    std::size_t next = 0;
    Integrator outer_alone;
    const Result sequential = outer_alone.integrate(
        [&](double x) {
          EXPECT_EQ(bits(x), bits(xs.at(next)));
          return values.at(next++);
        },
        0.0, 1.0, OUTER_TOLERANCE);
    EXPECT_EQ(next, xs.size());
    EXPECT_EQ(bits_of(sequential), bits_of(nested));
  }
}

// ---------------------------------------------------------------------------
// Re-entry refused.

TEST(IntegratorReentry, IntegrandCallingItsOwnIntegratorGetsIntegratorBusy) {
  const Call& c = STATEFUL;
  Integrator reference;
  const Bits first = run(reference, c);
  const Bits second = run(reference, c);
  ASSERT_NE(first, second);  // so that a disturbed carried state shows

  // Caught by the integrand: the refused call leaves the running one alone,
  // which gives the same bits as without the attempts, and so does the next.
  Integrator self;
  std::int64_t refused = 0;
  std::int64_t inner_evaluations = 0;
  const auto attempt = [&](const double& x) {
    try {
      self.integrate([&](double) { return ++inner_evaluations, 0.0; }, 0.0, 1.0);
    } catch (const IntegratorBusy& busy) {
      ++refused;
      EXPECT_NE(std::string(busy.what()).find("already integrating"), std::string::npos);
    }
    return c.f(x);
  };
  EXPECT_EQ(bits_of(self.integrate(attempt, c.lower, c.upper, {c.absolute, c.relative})), first);
  EXPECT_EQ(refused, first.evaluations);
  EXPECT_EQ(inner_evaluations, 0);
  EXPECT_EQ(run(self, c), second);

  // Not caught: IntegratorBusy leaves the outer call too, and the Integrator
  // is then a fresh one (not busy, no carried results).
  const auto uncaught = [&](const double& x) {
    self.integrate(c.f, 0.0, 1.0);
    return c.f(x);
  };
  EXPECT_THROW(self.integrate(uncaught, c.lower, c.upper, {c.absolute, c.relative}),
               IntegratorBusy);
  EXPECT_EQ(run(self, c), first);
}

std::int64_t qags_refused = 0;
double calls_qags(const double& x) {
  try {
    Call inner = {"inner", exponential, 0.0, 1.0, 1.0E-10, 0.0};
    run_qags(inner);
  } catch (const IntegratorBusy&) {
    ++qags_refused;
  }
  return std::exp(x);
}

TEST(IntegratorReentry, IntegrandCallingQagsFromQagsGetsIntegratorBusy) {
  qags_refused = 0;
  const Bits nested = run_qags({"exp calling QAGS", calls_qags, 0.0, 1.0, 1.0E-10, 0.0});
  EXPECT_EQ(qags_refused, 21);
  EXPECT_EQ(nested, fresh({"exp", exponential, 0.0, 1.0, 1.0E-10, 0.0}));
}

// ---------------------------------------------------------------------------
// Exceptions.

struct IntegrandFailure {
  std::int64_t after;  // evaluations made before the throw
};

TEST(IntegratorExceptions, ExceptionFromTheIntegrandReachesTheCallerAndLeavesAFreshIntegrator) {
  const Bits on_fresh = fresh(STATEFUL);
  Integrator history;
  run(history, STATEFUL);
  ASSERT_NE(run(history, STATEFUL), on_fresh);  // the carried results matter to STATEFUL

  // Thrown at the first evaluation, within the first rule, at its last
  // abscissa, in the first bisection, and deep in the extrapolation.
  for (const std::int64_t k : {1, 5, 21, 22, 63, 64, 200, 500}) {
    SCOPED_TRACE(k);
    Integrator integrator;
    run(integrator, STATEFUL);  // carried results that differ from a fresh one's
    std::int64_t made = 0;
    const auto failing = [&](double x) {
      if (made == k - 1) throw IntegrandFailure{made};
      ++made;
      return STATEFUL.f(x);
    };
    try {
      integrator.integrate(failing, STATEFUL.lower, STATEFUL.upper,
                           {STATEFUL.absolute, STATEFUL.relative});
      ADD_FAILURE() << "no exception";
    } catch (const IntegrandFailure& failure) {
      EXPECT_EQ(failure.after, k - 1);
    }
    EXPECT_EQ(made, k - 1);  // nothing evaluated after the throw
    EXPECT_EQ(run(integrator, STATEFUL), on_fresh);
  }

  // QAGS's process-wide Integrator likewise.
  run_qags(STATEFUL);
  try {
    Call failing = {
        "throws", [](const double&) -> double { throw IntegrandFailure{0}; }, 0.0, 1.0, 0.0, 0.0};
    run_qags(failing);
    ADD_FAILURE() << "no exception";
  } catch (const IntegrandFailure&) {
  }
  EXPECT_EQ(run_qags(STATEFUL), on_fresh);
}

TEST(IntegratorChecks, FailedCheckThrowsRuntimeCheckFailedAndTheProcessGoesOn) {
  const Bits before = fresh(STATEFUL);
  // DQEXT with a count of 51: the new element would be parked outside EXTAB.
  std::int32_t NTAB = 51;
  EpsilonTable EXTAB{};
  double EXTRES = 0.0, EXTERR = 0.0;
  LastThree LAST3{};
  std::int32_t NCALLS = 0;
  try {
    DQEXT(NTAB, EXTAB, EXTRES, EXTERR, LAST3, NCALLS);
    ADD_FAILURE() << "no exception";
  } catch (const std::logic_error& error) {
    const auto* check = dynamic_cast<const RuntimeCheckFailed*>(&error);
    ASSERT_NE(check, nullptr) << error.what();
    EXPECT_STREQ(check->file(), "extrapolation/qext.cpp");
    EXPECT_GT(check->line(), 0);
    EXPECT_EQ(std::string(check->what()), std::string("extrapolation/qext.cpp:") +
                                              std::to_string(check->line()) + ": " +
                                              check->check());
    EXPECT_NE(std::string(check->check()).find("bounds"), std::string::npos);
  }
  // Still running: the library goes on working.
  EpsilonAlgorithm series;
  series.append(1.0);
  series.append(1.5);
  const Extrapolation e = series.add(1.75);  // 1 + 1/2 + 1/4: the limit 2 exactly
  EXPECT_EQ(e.value, 2.0);
  EXPECT_EQ(fresh(STATEFUL), before);
}

// ---------------------------------------------------------------------------
// Input errors.

TEST(IntegratorInput, UnusableToleranceOrLimitIsAnInputErrorWithNothingComputed) {
  const struct {
    const char* what;
    double lower, upper;
    Tolerance tolerance;
  } cases[] = {
      {"NaN absolute", 0.0, 1.0, {NaN, 1.0E-10}},
      {"NaN relative", 0.0, 1.0, {1.0E-10, NaN}},
      {"both NaN", 0.0, 1.0, {NaN, NaN}},
      {"NaN absolute, negative relative", 0.0, 1.0, {NaN, -1.0}},
      {"both negative", 0.0, 1.0, {-1.0, -1.0E-10}},
      {"both -infinity", 0.0, 1.0, {-INF, -INF}},
      {"infinite upper", 0.0, INF, {1.0E-10, 0.0}},
      {"infinite lower", -INF, 0.0, {1.0E-10, 0.0}},
      {"both infinite", -INF, INF, {1.0E-10, 0.0}},
      {"NaN lower", NaN, 1.0, {1.0E-10, 0.0}},
      {"NaN upper", 0.0, NaN, {1.0E-10, 0.0}},
  };
  Integrator integrator;
  run(integrator, STATEFUL);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    count = 0;
    const Result r = integrator.integrate(counted_exponential, c.lower, c.upper, c.tolerance);
    EXPECT_EQ(r.code, Code::InputError);
    EXPECT_EQ(r.evaluations, 0);
    EXPECT_EQ(bits(r.value), bits(0.0));
    EXPECT_EQ(bits(r.error), bits(0.0));
    EXPECT_EQ(count, 0);
  }
  // The refused calls changed nothing: the carried results are those of the
  // call before them.
  Integrator reference;
  run(reference, STATEFUL);
  EXPECT_EQ(run(integrator, STATEFUL), run(reference, STATEFUL));

  // One negative tolerance, or a negative zero, asks nothing of that kind.
  for (const Tolerance t :
       {Tolerance{-1.0, 1.0E-10}, Tolerance{1.0E-10, -1.0}, Tolerance{-0.0, -1.0}}) {
    count = 0;
    const Result r = integrator.integrate(counted_exponential, 0.0, 1.0, t);
    EXPECT_NE(r.code, Code::InputError) << t.absolute << " " << t.relative;
    EXPECT_EQ(count, r.evaluations);
  }
}

TEST(IntegratorInput, QagsWithANaNToleranceIsIcode6WithoutAnyEvaluation) {
  for (const auto& [TOLABS, TOLREL] : {std::pair{NaN, 1.0E-10}, std::pair{1.0E-10, NaN}}) {
    count = 0;
    double ANSWER = -1.0, ANSERR = -1.0;
    std::int32_t NFUNC = -1, ICODE = -1;
    QAGS(counted_exponential, 0.0, 1.0, TOLABS, TOLREL, ANSWER, ANSERR, NFUNC, ICODE);
    EXPECT_EQ(ICODE, 6);
    EXPECT_EQ(NFUNC, 0);
    EXPECT_EQ(bits(ANSWER), bits(0.0));
    EXPECT_EQ(bits(ANSERR), bits(0.0));
    EXPECT_EQ(count, 0);
  }
  // QAGS does not check the limits: an infinite one gives non-finite values.
  count = 0;
  const Bits r = run_qags({"exp on [0, inf)", counted_exponential, 0.0, INF, 1.0E-10, 0.0});
  EXPECT_EQ(r.code, 7);
  EXPECT_EQ(count, r.evaluations);
  EXPECT_GT(count, 0);
}

// ---------------------------------------------------------------------------
// Limits.

TEST(IntegratorLimits, LimitOutsideTwoToMaxLimitIsRefused) {
  for (const std::int32_t limit :
       {1, 0, -5, std::numeric_limits<std::int32_t>::min(), Integrator::MAX_LIMIT + 1,
        std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(limit);
    try {
      Integrator integrator(limit);
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(std::to_string(limit)), std::string::npos);
    }
  }
  EXPECT_EQ(Integrator::MIN_LIMIT, 2);
  EXPECT_EQ(Integrator::DEFAULT_LIMIT, 500);
  // The largest limit is accepted; a call that the whole-interval rule
  // settles touches only the first subinterval of its lists.
  Integrator largest(Integrator::MAX_LIMIT);
  EXPECT_EQ(largest.limit(), Integrator::MAX_LIMIT);
  EXPECT_EQ(largest.integrate(exponential, 0.0, 1.0, {1.0E-10, 0.0}).code, Code::Met);
  // The count of a full list, 42 MAX_LIMIT - 21, is the last that fits.
  EXPECT_LE(42 * std::int64_t{Integrator::MAX_LIMIT} - 21,
            std::numeric_limits<std::int32_t>::max());
  EXPECT_GT(42 * std::int64_t{Integrator::MAX_LIMIT + 1} - 21,
            std::numeric_limits<std::int32_t>::max());
}

TEST(IntegratorLimits, LimitTwoAllowsOneBisection) {
  Integrator two(2);
  EXPECT_EQ(two.limit(), 2);
  const Result r = two.integrate(inv_sqrt, 0.0, 1.0, {1.0E-10, 0.0});
  EXPECT_EQ(r.code, Code::ListFull);
  EXPECT_EQ(r.evaluations, 63);
  // The plain sum of the two halves.
  const Rule21 left = qk21(inv_sqrt, 0.0, 0.5);
  const Rule21 right = qk21(inv_sqrt, 0.5, 1.0);
  EXPECT_EQ(bits(r.value), bits(dbl(ext(left.integral) + right.integral)));
  // A call the whole-interval rule settles needs no bisection.
  EXPECT_EQ(bits_of(two.integrate(exponential, 0.0, 1.0, {1.0E-10, 0.0})),
            fresh({"exp", exponential, 0.0, 1.0, 1.0E-10, 0.0}));
}

TEST(IntegratorLimits, LargerLimitGoesOnWhereTheClassicListIsFull) {
  const Call wave = {"square wave, 30 jumps", square_wave_30, 0.0, 1.0, 1.0E-10, 0.0};
  // The default limit is the classic one: the same bits as QAGS after the
  // same call before.
  Integrator classic;
  EXPECT_EQ(classic.limit(), 500);
  run(classic, KNOWN_HISTORY);
  const Bits full = run(classic, wave);
  EXPECT_EQ(full.code, 1);
  EXPECT_EQ(full.evaluations, 42 * 500 - 21);
  Integrator explicit_500(500);
  run(explicit_500, KNOWN_HISTORY);
  EXPECT_EQ(run(explicit_500, wave), full);
  set_known_history();
  EXPECT_EQ(run_qags(wave), full);

  Integrator larger(2000);
  EXPECT_EQ(larger.limit(), 2000);
  run(larger, KNOWN_HISTORY);
  const Result r = larger.integrate(wave.f, wave.lower, wave.upper, {wave.absolute, wave.relative});
  EXPECT_EQ(r.code, Code::Met);
  EXPECT_GT(r.evaluations, full.evaluations);
  EXPECT_LE(r.error, 1.0E-10);
  EXPECT_LE(std::fabs(r.value - 0.5), r.error);
  // The 1000 jumps of the square wave fill 2000 places too.
  Integrator also_full(2000);
  EXPECT_EQ(also_full.integrate(square_wave, 0.0, 1.0, {1.0E-10, 0.0}).evaluations, 42 * 2000 - 21);
}

// ---------------------------------------------------------------------------
// Codes.

TEST(IntegratorCodes, EachCodeHasItsOwnDescription) {
  std::set<std::string> descriptions;
  for (std::int32_t code = 0; code <= 7; ++code) {
    const std::string text = to_string(static_cast<Code>(code));
    EXPECT_FALSE(text.empty()) << code;
    descriptions.insert(text);
  }
  EXPECT_EQ(descriptions.size(), 8u);
  const std::string other = to_string(static_cast<Code>(8));
  EXPECT_FALSE(other.empty());
  EXPECT_EQ(descriptions.count(other), 0u);
}

TEST(IntegratorCodes, CodesAreTheClassicIcodesAndResultsTheClassicBitsAfterTheSameHistory) {
  const struct {
    Call call;
    Code code;
  } cases[] = {
      {{"exp, first estimate", exponential, 0.0, 1.0, 1.0E-10, 0.0}, Code::Met},
      {{"log(x), extrapolated", logarithm, 0.0, 1.0, 1.0E-10, 0.0}, Code::Met},
      {{"1/x, list full", reciprocal, 0.0, 1.0, 1.0E-10, 0.0}, Code::ListFull},
      {{"exp, zero tolerances", exponential, 0.0, 1.0, 0.0, 0.0}, Code::RoundOff},
      {{"x^1.5, zero tolerances", power_1_5, 0.0, 1.0, 0.0, 0.0}, Code::RoundOff},
      {{"jump a few doubles wide", step_between_doubles, 1.0 + u, 1.0 + 5.0 * u, 0.0, 0.0},
       Code::TooSmall},
      {{"1/sqrt(x), zero tolerances", inv_sqrt, 0.0, 1.0, 0.0, 0.0}, Code::NoGain},
      {STATEFUL, Code::RoundOff},
      {{"x^-1.5, divergent", power_minus_1_5, 0.0, 1.0, 1.0E-10, 0.0}, Code::Divergent},
      {{"both tolerances negative", exponential, 0.0, 1.0, -1.0, -1.0}, Code::InputError},
      {{"NaN absolute tolerance", exponential, 0.0, 1.0, NaN, 0.0}, Code::InputError},
      {{"NaN on half the interval", nan_on_right_half, 0.0, 1.0, 1.0E-10, 0.0}, Code::NonFinite},
  };
  std::set<std::int32_t> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call.what);
    set_known_history();
    const Bits classic = run_qags(c.call);
    Integrator integrator;
    run(integrator, KNOWN_HISTORY);
    const Bits ours = run(integrator, c.call);
    EXPECT_EQ(ours, classic);
    EXPECT_EQ(ours.code, static_cast<std::int32_t>(c.code));
    seen.insert(classic.code);
  }
  EXPECT_EQ(seen, (std::set<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// ---------------------------------------------------------------------------
// Moves.

TEST(IntegratorMove, MovedFromIntegratorRefusesToIntegrateAndTheMovedToOneCarriesOn) {
  Integrator reference;
  run(reference, STATEFUL);
  const Bits second = run(reference, STATEFUL);

  Integrator a(700);
  run(a, STATEFUL);
  Integrator b(std::move(a));
  EXPECT_EQ(b.limit(), 700);
  const auto expect_unusable = [](Integrator& moved_from) {
    count = 0;
    try {
      moved_from.integrate(counted_exponential, 0.0, 1.0);
      ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& error) {
      EXPECT_EQ(dynamic_cast<const IntegratorBusy*>(&error), nullptr) << error.what();
      EXPECT_NE(std::string(error.what()).find("moved from"), std::string::npos);
    }
    EXPECT_EQ(count, 0);
    moved_from.reset();  // harmless
  };
  expect_unusable(a);
  EXPECT_EQ(run(b, STATEFUL), second);  // the carried results came along

  Integrator c;
  c = std::move(b);
  expect_unusable(b);
  EXPECT_EQ(run(c, STATEFUL), second);
  // A moved-from Integrator can be assigned a working one again.
  a = Integrator();
  EXPECT_EQ(run(a, STATEFUL), fresh(STATEFUL));
}

// ---------------------------------------------------------------------------
// EpsilonAlgorithm.

// The series loop's fixture (tests/series_loop_test.cpp): cut points 1, 2,
// 3, ... and an integrand equal to term k on piece k, which QAGS integrates
// exactly with one rule.
std::vector<double> terms;
double piecewise_constant(const double& X) {
  const auto k = static_cast<std::size_t>(std::floor(X));
  return k < terms.size() ? terms[k] : NaN;
}
double integer_cut(const std::int32_t& ISTEP) { return ISTEP; }
struct Row {
  double PSUM, SERLIM, SERERR;
};
std::vector<Row> rows;
void capture(const std::int32_t&, const double&, const double& PSUM, const double& SERLIM,
             const double& SERERR, const std::int32_t&) {
  rows.push_back({PSUM, SERLIM, SERERR});
}

TEST(IntegratorEpsilonAlgorithm, GivesTheBitsOfTheSeriesLoopsDqextProtocol) {
  std::vector<double> alternating;  // 1 - 1/2 + 1/3 - ...
  for (int k = 1; k <= 50; ++k) alternating.push_back((k % 2 == 1 ? 1.0 : -1.0) / k);
  std::vector<double> lowering = {1.0, 1.0};  // DQEXT lowers the count to 1 again and again
  for (int k = 1; lowering.size() < 50; ++k) {
    lowering.push_back(0.0);
    lowering.push_back(std::ldexp(1.0, -k));
  }
  struct {
    const char* what;
    std::vector<double> terms;
    bool never_lowered;  // the count never falls below 3 again
  } const series[] = {{"alternating harmonic", alternating, true}, {"lowering", lowering, false}};
  const SeriesConstants K = OSCILLG_SERIES;
  for (const auto& s : series) {
    SCOPED_TRACE(s.what);
    terms = s.terms;
    rows.clear();
    SUMSERIES(piecewise_constant, integer_cut, K, capture);
    ASSERT_GE(rows.size(), 5u);

    // The loop's rule: a partial sum that makes the count 3 or more is added
    // (stored and extrapolated), one that does not is only appended. Without
    // a lowered count that is: append the first two, add every one after.
    // The terms are QAGS's integrals of the pieces (no extrapolation: they do
    // not depend on the calls before), as the loop received them.
    EpsilonAlgorithm by_rule;
    EpsilonAlgorithm two_then_add;
    double PSUM = 0.0;
    std::size_t row = 0;
    for (std::int32_t k = 1; row < rows.size(); ++k) {
      const Bits TERM =
          run_qags({"piece", piecewise_constant, k - 1.0, k + 0.0, K.ABSTOL, K.RELTOL});
      PSUM = dbl(ext(std::bit_cast<double>(TERM.value)) + PSUM);
      if (k <= 2) {
        two_then_add.append(PSUM);
      } else if (s.never_lowered) {
        const Extrapolation x = two_then_add.add(PSUM);
        EXPECT_EQ(bits(x.value), bits(rows[row].SERLIM)) << "element " << k;
        EXPECT_EQ(bits(x.error), bits(rows[row].SERERR)) << "element " << k;
      }
      if (by_rule.count() + 1 < K.MINEXTRAP) {
        by_rule.append(PSUM);
        continue;
      }
      const std::int32_t calls = by_rule.calls();
      const Extrapolation x = by_rule.add(PSUM);
      EXPECT_EQ(by_rule.calls(), calls + 1);
      EXPECT_EQ(bits(rows[row].PSUM), bits(PSUM)) << "row " << row;
      EXPECT_EQ(bits(x.value), bits(rows[row].SERLIM)) << "row " << row;
      EXPECT_EQ(bits(x.error), bits(rows[row].SERERR)) << "row " << row;
      ++row;
    }
    EXPECT_EQ(by_rule.calls(), static_cast<std::int32_t>(rows.size()));
  }
}

TEST(IntegratorEpsilonAlgorithm, FullTableThrowsLengthErrorAndIsLeftAsItWas) {
  EpsilonAlgorithm e;
  for (std::int32_t k = 1; k <= EpsilonAlgorithm::CAPACITY; ++k) e.append(1.0 / k);
  EXPECT_EQ(e.count(), 50);
  EXPECT_THROW(e.append(0.0), std::length_error);
  EXPECT_THROW(e.add(0.0), std::length_error);
  EXPECT_EQ(e.count(), 50);
  EXPECT_EQ(e.calls(), 0);  // DQEXT was not called
  // A table of 49 still takes one.
  EpsilonAlgorithm f;
  for (std::int32_t k = 1; k < EpsilonAlgorithm::CAPACITY; ++k) f.append(1.0 / k);
  EXPECT_NO_THROW(f.add(0.0));
  EXPECT_EQ(f.calls(), 1);
}

TEST(IntegratorEpsilonAlgorithm, CopyIsAnIndependentState) {
  EpsilonAlgorithm e;
  double sum = 0.0;
  for (int k = 1; k <= 6; ++k) {
    sum += (k % 2 == 1 ? 1.0 : -1.0) / k;
    if (k <= 2) {
      e.append(sum);
    } else {
      e.add(sum);
    }
  }
  const double next = sum + 1.0 / 7;
  EpsilonAlgorithm copy = e;
  const Extrapolation original = e.add(next);
  EpsilonAlgorithm later = copy;  // taken after the original went on
  EXPECT_EQ(copy.calls(), 4);
  const Extrapolation from_copy = copy.add(next);
  const Extrapolation from_later = later.add(next);
  for (const Extrapolation& x : {from_copy, from_later}) {
    EXPECT_EQ(bits(x.value), bits(original.value));
    EXPECT_EQ(bits(x.error), bits(original.error));
  }
  EXPECT_EQ(e.calls(), 5);
}

// ---------------------------------------------------------------------------
// Threads.

// One integration of the thread tests; the integrand is any callable.
struct Job {
  const char* what;
  std::function<double(double)> f;
  double lower, upper;
  Tolerance tolerance;
};

std::vector<Job> thread_jobs() {
  const double w = 10.0;
  return {
      {"exp(-x) sin(10 x) in ext (MPFR)",
       [w](double x) { return dbl(exp(-ext(x)) * sin(ext(w) * x)); },
       0.0,
       8.0,
       {1.0E-13, 0.0}},
      {"sin(x) / sqrt(x) in ext (MPFR)",
       [](double x) { return dbl(sin(ext(x)) / sqrt(ext(x))); },
       0.0,
       1.0,
       {1.0E-13, 0.0}},
      {"x^-0.5 in ext (MPFR pow)",
       [](double x) { return dbl(pow(ext(x), ext(-0.5))); },
       0.0,
       1.0,
       {1.0E-12, 0.0}},
      {"F, piece 1", F, 0.0, zerog(1, 1), {1.0E-12, 0.0}},
      {"F, piece 2", F, zerog(1, 1), zerog(1, 2), {1.0E-12, 0.0}},
      {"F, piece 50", F, zerog(1, 49), zerog(1, 50), {1.0E-12, 0.0}},
      {"F over [0, 1], zero tolerances", F, 0.0, 1.0, {0.0, 0.0}},
      {"x^1.96, zero tolerances", power_1_96, 0.0, 1.0, {0.0, 0.0}},
      {"log(x), 1.0E-14", logarithm, 0.0, 1.0, {1.0E-14, 0.0}},
  };
}

constexpr int THREADS = 8;
constexpr int CALLS_PER_THREAD = 4;

// The calls of thread t: jobs t, t + 1, ... (cyclically), so that every
// thread runs a different sequence.
std::vector<Bits> run_thread_calls(const std::vector<Job>& jobs, int t) {
  Integrator integrator;
  std::vector<Bits> results;
  for (int i = 0; i < CALLS_PER_THREAD; ++i) {
    const Job& job = jobs[static_cast<std::size_t>(t + i) % jobs.size()];
    results.push_back(bits_of(integrator.integrate(job.f, job.lower, job.upper, job.tolerance)));
  }
  return results;
}

TEST(IntegratorThreads, EightThreadsEachWithItsOwnIntegratorGiveTheSequentialBits) {
  const std::vector<Job> jobs = thread_jobs();
  std::vector<std::vector<Bits>> sequential;
  for (int t = 0; t < THREADS; ++t) sequential.push_back(run_thread_calls(jobs, t));

  std::vector<std::vector<Bits>> concurrent(THREADS);
  std::latch start(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();  // all at once
      concurrent[static_cast<std::size_t>(t)] = run_thread_calls(jobs, t);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < THREADS; ++t) {
    EXPECT_EQ(concurrent[static_cast<std::size_t>(t)], sequential[static_cast<std::size_t>(t)])
        << "thread " << t;
  }
}

// Calls whose bits do not depend on the calls before them (see HISTORY_FREE),
// so that each has one right result whatever order the threads made them in.
const Call HAMMER[] = {
    {"1/sqrt(x), three extrapolations", inv_sqrt, 0.0, 1.0, 1.0E-10, 0.0},
    {"x^-1.5, divergent", power_minus_1_5, 0.0, 1.0, 1.0E-10, 0.0},
    {"sin(20x), error sum", sin20, 0.0, 1.0, 1.0E-10, 0.0},
};

TEST(IntegratorThreads, TwoThreadsOnOneIntegratorGetIntegratorBusyForTheOverlappingCalls) {
  std::vector<Bits> expected;
  for (const Call& c : HAMMER) expected.push_back(fresh(c));
  Integrator shared;

  // Certain overlap: the integrand of the running call waits until the other
  // thread has tried; that try is refused, the running call is undisturbed.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const Call& c = HAMMER[static_cast<std::size_t>(round) % std::size(HAMMER)];
    std::latch running(1);
    std::latch tried(1);
    bool first = true;
    const auto blocking = [&](double x) {
      if (first) {
        first = false;
        running.count_down();
        tried.wait();
      }
      return c.f(x);
    };
    Bits blocked{};
    std::thread runner([&] {
      blocked = bits_of(shared.integrate(blocking, c.lower, c.upper, {c.absolute, c.relative}));
    });
    bool refused = false;
    std::int64_t evaluated = 0;
    std::thread intruder([&] {
      running.wait();
      try {
        shared.integrate([&](double x) { return ++evaluated, x; }, 0.0, 1.0);
      } catch (const IntegratorBusy&) {
        refused = true;
      }
      tried.count_down();
    });
    runner.join();
    intruder.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(evaluated, 0);
    EXPECT_EQ(blocked, expected[static_cast<std::size_t>(round) % std::size(HAMMER)]);
  }

  // Hammering: each thread makes its calls until 40 have completed; every
  // completed one has the right bits.
  constexpr int COMPLETED = 40;
  std::vector<std::vector<std::pair<std::size_t, Bits>>> done(2);
  std::latch start(2);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (std::size_t i = t; done[t].size() < COMPLETED; ++i) {
        const Call& c = HAMMER[i % std::size(HAMMER)];
        try {
          done[t].emplace_back(i % std::size(HAMMER), run(shared, c));
        } catch (const IntegratorBusy&) {
          // the other thread's call was running: try the next one
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < 2; ++t) {
    for (const auto& [which, result] : done[t])
      EXPECT_EQ(result, expected[which]) << HAMMER[which].what;
  }
  // Not busy afterwards.
  EXPECT_EQ(run(shared, HAMMER[0]), expected[0]);
}

}  // namespace
}  // namespace oscillg
