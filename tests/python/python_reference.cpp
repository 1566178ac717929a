// The C++ results that the tests of the Python module (tests/python) compare
// the module's with, bit for bit: every double printed with %a. Each line is
// a kind and its fields, separated by blanks:
//
//   integrate GROUP NAME LOWER UPPER ABS_TOL REL_TOL LIMIT VALUE ERROR EVALUATIONS CODE
//       the calls of one GROUP are made in the order listed, on one Integrator
//       of that LIMIT; NAME is the integrand, one of those below, which the
//       tests write in Python with the same operations in the same order
//   message CODE TEXT             to_string of each code
//   sequence NAME X1 X2 ...       a sequence for the epsilon algorithm ...
//   extrapolation NAME VALUE ERROR  ... and, element by element, the result
//       of its add, or "extrapolation NAME -" for an element only appended
//       (EpsilonAlgorithm as the program's loop uses it: add once the table
//       holds two elements)
//   jbess X N ACC VALUE CODE
//   row STEP TERM PSUM SERLIM SERERR NEVTOT    program_rows()
//
// The integrands use + - * / and the square root only, which C++ and Python
// both round correctly to double (the build uses -ffp-contract=off).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/oscillg.hpp"
#include "extrapolation/epsilon.hpp"
#include "quadrature/integrator.hpp"
#include "special/jbess.hpp"

namespace {

using oscillg::Code;
using oscillg::Integrator;

struct Integrand {
  const char* name;
  double (*f)(double);
};

const Integrand kIntegrands[] = {
    {"rational", [](double x) { return 1.0 / (1.0 + x * x); }},
    {"inverse_sqrt", [](double x) { return 1.0 / std::sqrt(x); }},
    {"peak", [](double x) { return 1.0 / ((x - 0.3) * (x - 0.3) + 1.0E-6); }},
    {"reciprocal", [](double x) { return 1.0 / x; }},
    {"log_like", [](double x) { return std::sqrt(x) / (x * x + 0.01) - 1.0 / (x + 0.5); }},
    {"overflow", [](double x) { return x * 1.0E300 * 1.0E300; }},
    {"power", [](double x) { return x * x * std::sqrt(std::sqrt(std::sqrt(std::sqrt(x)))); }},
};

double (*integrand(const char* name))(double) {
  for (const Integrand& i : kIntegrands) {
    if (std::string_view(i.name) == name) return i.f;
  }
  std::fprintf(stderr, "python_reference: no integrand %s\n", name);
  std::exit(2);
}

struct Call {
  const char* integrand;
  double lower, upper, abs_tol, rel_tol;
};

struct Group {
  const char* name;
  std::int32_t limit;
  std::vector<Call> calls;
};

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Groups of one call are fresh Integrators; the others show what one
// Integrator carries from call to call.
const std::vector<Group> kGroups = {
    {"rational", 500, {{"rational", 0.0, 1.0, 0.0, 1.0E-10}}},
    {"rational_absolute", 500, {{"rational", -2.0, 3.0, 1.0E-13, -1.0}}},
    {"inverse_sqrt", 500, {{"inverse_sqrt", 0.0, 1.0, 0.0, 1.0E-10}}},
    {"inverse_sqrt_oriented", 500, {{"inverse_sqrt", 1.0, 0.0, 0.0, 1.0E-12}}},
    {"peak", 500, {{"peak", 0.0, 1.0, 0.0, 1.0E-12}}},
    {"peak_list_full", 6, {{"peak", 0.0, 1.0, 0.0, 1.0E-12}}},
    {"reciprocal", 500, {{"reciprocal", 0.0, 1.0, 0.0, 1.0E-10}}},
    {"log_like", 500, {{"log_like", 0.0, 2.0, 0.0, 1.0E-13}}},
    {"overflow", 500, {{"overflow", 0.0, 1.0, 0.0, 1.0E-10}}},
    {"negative_tolerances", 500, {{"rational", 0.0, 1.0, -1.0, -1.0}}},
    {"nan_tolerance", 500, {{"rational", 0.0, 1.0, 0.0, NaN}}},
    {"infinite_limit", 500, {{"rational", 0.0, Inf, 0.0, 1.0E-10}}},
    {"power", 500, {{"power", 0.0, 1.0, 0.0, 0.0}}},
    // x^2.0625 with no tolerance: its fourth extrapolation reads a cell of
    // the last three results that its first three left as they were, so its
    // second call differs from its first.
    {"carried",
     500,
     {{"power", 0.0, 1.0, 0.0, 0.0},
      {"power", 0.0, 1.0, 0.0, 0.0},
      {"inverse_sqrt", 0.0, 1.0, 0.0, 1.0E-10}}},
};

void integrations() {
  for (const Group& group : kGroups) {
    Integrator integrator(group.limit);
    for (const Call& c : group.calls) {
      const oscillg::Result r = integrator.integrate(integrand(c.integrand), c.lower, c.upper,
                                                     {c.abs_tol, c.rel_tol});
      std::printf("integrate %s %s %a %a %a %a %d %a %a %d %d\n", group.name, c.integrand, c.lower,
                  c.upper, c.abs_tol, c.rel_tol, static_cast<int>(group.limit), r.value, r.error,
                  static_cast<int>(r.evaluations), static_cast<int>(r.code));
    }
  }
}

void messages() {
  for (int code = 0; code <= 7; ++code) {
    std::printf("message %d %s\n", code, oscillg::to_string(static_cast<Code>(code)));
  }
}

// Partial sums: of sum (-1)^k / (k + 1) (log 2), of sum 1 / k^2 (slow, past
// the table's 50 elements), of the geometric series 1 + 1/2 + ..., the
// sequence 1, 2, 2, 2.5, 2.5, 2.75, ... whose repeated elements make the
// algorithm shorten its table, the sequence 1, 1, 0, 1/2, 0, 1/4, ..., which
// shortens it to a single element, so that the next element is only stored,
// and two elements only (no extrapolation).
std::vector<std::pair<const char*, std::vector<double>>> sequences() {
  std::vector<double> log2, squares, geometric, lowering = {1.0, 2.0}, to_one = {1.0, 1.0};
  double sum = 0.0;
  for (int k = 0; k < 25; ++k) log2.push_back(sum += (k % 2 == 0 ? 1.0 : -1.0) / (k + 1.0));
  sum = 0.0;
  for (int k = 1; k <= 70; ++k) squares.push_back(sum += 1.0 / (static_cast<double>(k) * k));
  sum = 0.0;
  for (int k = 0; k < 12; ++k) geometric.push_back(sum += std::ldexp(1.0, -k));
  for (int k = 1; k <= 6; ++k) {
    lowering.push_back(lowering.back());
    lowering.push_back(lowering.back() + std::ldexp(1.0, -k));
  }
  for (int k = 1; k <= 6; ++k) {
    to_one.push_back(0.0);
    to_one.push_back(std::ldexp(1.0, -k));
  }
  return {{"log2", log2},
          {"squares", squares},
          {"geometric", geometric},
          {"lowering", lowering},
          {"to_one", to_one},
          {"two", {1.0, 0.5}}};
}

void extrapolations() {
  for (const auto& [name, sequence] : sequences()) {
    std::printf("sequence %s", name);
    for (const double x : sequence) std::printf(" %a", x);
    std::printf("\n");
    oscillg::EpsilonAlgorithm epsilon;
    for (const double x : sequence) {
      if (epsilon.count() < 2) {
        epsilon.append(x);
        std::printf("extrapolation %s -\n", name);
        continue;
      }
      const oscillg::Extrapolation e = epsilon.add(x);
      std::printf("extrapolation %s %a %a\n", name, e.value, e.error);
    }
  }
}

void bessel() {
  struct Case {
    double x;
    std::int32_t n;
    double acc;
  };
  const Case cases[] = {{1.0, 0, 1.0E-28},   {0.5, 1, 1.0E-28},   {10.0, 0, 1.0E-28},
                        {10.0, 5, 1.0E-10},  {37.25, 0, 1.0E-28}, {100.0, 30, 1.0E-28},
                        {211.5, 0, 1.0E-28}, {212.0, 0, 1.0E-28}, {1.0E-20, 0, 1.0E-28},
                        {1.0, 150, 1.0E-28}, {0.0, 0, 1.0E-28},   {-1.0, 0, 1.0E-28},
                        {NaN, 0, 1.0E-28},   {1.0, -1, 1.0E-28},  {3.0, 2, 1.0E-5}};
  for (const Case& c : cases) {
    double value = 0.0;
    std::int32_t code = 0;
    oscillg::JBESS(c.x, c.n, value, c.acc, code);
    std::printf("jbess %a %d %a %a %d\n", c.x, static_cast<int>(c.n), c.acc, value,
                static_cast<int>(code));
  }
}

void rows() {
  for (const oscillg::SeriesRow& r : oscillg::program_rows()) {
    std::printf("row %d %a %a %a %a %d\n", static_cast<int>(r.ISTEP), r.TERM, r.PSUM, r.SERLIM,
                r.SERERR, static_cast<int>(r.NEVTOT));
  }
}

}  // namespace

int main() {
  integrations();
  messages();
  extrapolations();
  bessel();
  rows();
  return 0;
}
