// Search for the point values of the two integrands of QAGS's final-selection
// tests (tests/qags_final_test.cpp, built on tests/qags_nested_spikes.hpp):
//
// zero-value   the values of ZERO_VALUE_ERROR_EQUAL. Every node value is the
//              given NODE; one centre value, C1, for levels 1 to 6, makes
//              I(1) exactly 2^-305, and the level-0 centre value C0 makes the
//              error of the fourth extrapolation equal to E(6) bit for bit.
// relative     the level-6 centre value of RELATIVE_ERRORS_EQUAL, given the
//              values of levels 0 to 5 and the level-6 node value: the one
//              for which E(6) / |I(6)|, rounded to 64 bits, is the relative
//              error of the accepted value, ANSERR / |ANSWER|, while the two
//              cross products differ in their 64-bit roundings.
//
// Each value is located by the secant method on the quantity to be matched
// (or by a linear solve, for C1), then the consecutive doubles around that
// point are examined for exact equality: the program prints every double in
// the window that satisfies the condition and takes the smallest. It checks
// the conditions the tests assert before they call QAGS and prints the values
// as the tests write them.
//
// Built and run by tools/search-qags-final-selection (see there).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/extended.hpp"
#include "tests/qags_nested_spikes.hpp"

namespace oscillg {
namespace {

using namespace qags_testing::nested;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

constexpr int WINDOW = 4096;  // doubles examined on each side of the located point

// The doubles within WINDOW of `start` for which `holds` is true, in
// increasing order.
std::vector<double> hits_near(double start, const std::function<bool(double)>& holds) {
  std::vector<double> below, above;
  double lo = start, hi = std::nextafter(start, INFINITY);
  for (int i = 0; i < WINDOW; ++i) {
    if (holds(lo)) below.push_back(lo);
    if (holds(hi)) above.push_back(hi);
    lo = std::nextafter(lo, -INFINITY);
    hi = std::nextafter(hi, INFINITY);
  }
  std::vector<double> all(below.rbegin(), below.rend());
  all.insert(all.end(), above.begin(), above.end());
  return all;
}

// A zero of g by the secant method from x0 and x1, in double.
double secant(const std::function<double(double)>& g, double x0, double x1) {
  double f0 = g(x0), f1 = g(x1);
  for (int i = 0; i < 100 && f1 != 0.0 && f1 != f0; ++i) {
    const double x2 = x1 - f1 * (x1 - x0) / (f1 - f0);
    x0 = x1;
    f0 = f1;
    x1 = x2;
    f1 = g(x1);
  }
  return x1;
}

std::optional<double> smallest(const char* what, const std::vector<double>& hits) {
  std::printf("%s: %zu double(s) within %d of the located point:", what, hits.size(), WINDOW);
  for (const double h : hits) std::printf(" %a", h);
  std::printf("\n");
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

bool check(bool ok, const char* what) {
  std::printf("  %-62s %s\n", what, ok ? "yes" : "NO");
  return ok;
}

void print_levels(const char* name, const Levels& L) {
  std::printf("const Levels %s = {\n    {", name);
  for (int k = 0; k < LEVELS; ++k)
    std::printf("%a%s", L.centre[k], k + 1 < LEVELS ? ", " : "},\n    {");
  for (int k = 0; k < LEVELS; ++k) std::printf("%a%s", L.node[k], k + 1 < LEVELS ? ", " : "}};\n");
}

int zero_value(double node) {
  Levels L{};
  levels = &L;
  L.node.fill(node);
  const double target = std::ldexp(1.0, -305);
  const auto set_c1 = [&](double c) {
    for (int k = 1; k < LEVELS; ++k) L.centre[k] = c;
  };
  // I(1) is linear in C1 up to its roundings.
  const double a = std::ldexp(1.5, 702), b = std::ldexp(1.7, 702);
  set_c1(a);
  const double ia = leftmost(1).INTEGRAL;
  set_c1(b);
  const double ib = leftmost(1).INTEGRAL;
  const double located_c1 = a + (target - ia) * (b - a) / (ib - ia);
  const auto c1 = smallest("C1 (I(1) == 2^-305)", hits_near(located_c1, [&](double c) {
                             set_c1(c);
                             return leftmost(1).INTEGRAL == target;
                           }));
  if (!c1) return 1;
  set_c1(*c1);
  const double E6 = leftmost(6).ERREST;
  const auto error_with_c0 = [&](double c) {
    L.centre[0] = c;
    return fourth_extrapolation();
  };
  const double located_c0 =
      secant([&](double c) { return error_with_c0(c).ERREST - E6; }, *c1 * 1.01, *c1 * 1.05);
  const auto c0 =
      smallest("C0 (extrapolated 0 with the error E(6))", hits_near(located_c0, [&](double c) {
                 const Rule r = error_with_c0(c);
                 return r.INTEGRAL == 0.0 && bits(r.ERREST) == bits(E6);
               }));
  if (!c0) return 1;
  L.centre[0] = *c0;
  const Rule plain = leftmost(6), extrapolated = fourth_extrapolation();
  bool ok = check(leftmost(1).INTEGRAL == target, "I(1) == 2^-305");
  ok &= check(extrapolated.INTEGRAL == 0.0, "the fourth extrapolation is 0");
  ok &= check(plain.INTEGRAL != 0.0, "I(6) is not 0");
  ok &= check(bits(extrapolated.ERREST) == bits(plain.ERREST), "its error is E(6), bit for bit");
  print_levels("ZERO_VALUE_ERROR_EQUAL", L);
  return ok ? 0 : 1;
}

int relative(const Levels& given) {
  Levels L = given;
  levels = &L;
  const Rule x = fourth_extrapolation();
  const ext relative_x = ext(x.ERREST) / abs(ext(x.INTEGRAL));
  const auto relative_plain = [&](double c) {
    L.centre[6] = c;
    const Rule p = leftmost(6);
    return ext(p.ERREST) / abs(ext(p.INTEGRAL));
  };
  const auto cross_products_differ = [&] {
    const Rule p = leftmost(6);
    return !(ext(x.ERREST) * abs(ext(p.INTEGRAL)) == ext(p.ERREST) * abs(ext(x.INTEGRAL)));
  };
  // The secant starts from 1.25 and 1.5 times 2^704 (from 1 and 1.5 times
  // 2^704 it ends near 2^795, where no double meets the condition).
  const double located = secant([&](double c) { return dbl(relative_plain(c) - relative_x); },
                                std::ldexp(1.25, 704), std::ldexp(1.5, 704));
  const auto c6 = smallest("level-6 centre (equal relative errors, cross products differ)",
                           hits_near(located, [&](double c) {
                             return relative_plain(c) == relative_x && cross_products_differ();
                           }));
  if (!c6) return 1;
  L.centre[6] = *c6;
  const Rule plain = leftmost(6);
  bool ok =
      check(relative_plain(*c6) == relative_x, "E(6) / |I(6)| == ANSERR / |ANSWER| in 64 bits");
  ok &= check(cross_products_differ(), "the cross products differ in 64 bits");
  ok &= check(plain.ERREST > plain.INTEGRAL, "E(6) > I(6)");
  print_levels("RELATIVE_ERRORS_EQUAL", L);
  return ok ? 0 : 1;
}

// Levels 0 to 5 of RELATIVE_ERRORS_EQUAL, and its level-6 node value: the
// values the search starts from (the level-6 centre is found).
const Levels RELATIVE_GIVEN = {
    {0x1.b777777777778p+702, 0x1.aaaaaaaaaaaabp+702, 0x1.aeeeeeeeeeeefp+702, 0x1.a222222222222p+702,
     0x1.b111111111111p+702, 0x1.accccccccccccp+702, 0.0},
    {0x1.3c6a7ef9db22dp+698, 0x1.3333333333333p+698, 0x1.3645a1cac0831p+698, 0x1.2d0e560418937p+698,
     0x1.37ced916872afp+698, 0x1.34bc6a7ef9db1p+698, -0x1.bc35884eac736p+705}};

}  // namespace
}  // namespace oscillg

int main(int argc, char** argv) {
  using namespace oscillg;
  if (argc == 2 && std::strcmp(argv[1], "zero-value") == 0) {
    find_node();
    return zero_value(std::ldexp(1.1425, 698));
  }
  if (argc == 2 && std::strcmp(argv[1], "relative") == 0) {
    find_node();
    return relative(RELATIVE_GIVEN);
  }
  std::fprintf(stderr, "usage: search-qags-final-selection zero-value|relative\n");
  return 2;
}
