// The integrand of the tests of QAGS's final selection
// (tests/qags_final_test.cpp) and of the search for its values
// (tools/search-qags-final-selection): spikes at the centres and at one
// Kronrod abscissa of the nested intervals [0, B 2^-k], with the rule's
// results on them and the extrapolation QAGS makes of them.
//
// The integrands are zero except at a few abscissae of the intervals
// [0, B 2^-k], k = 0 ... 6, which the bisection makes one after the other:
// at the centre of [0, B 2^-k] and at one of its Kronrod abscissae ("level"
// k). Every other subinterval sees only zeros, so its integral and its error
// estimate are 0, the leftmost one is always the one bisected, and after the
// bisection of [0, B 2^-(k-1)] the plain sum TOTINT and the error sum TOTERR
// are exactly the rule's integral I(k) and error E(k) on [0, B 2^-k]. With
// zero tolerances, from the second pass on the subinterval to bisect next is
// small and the large ones have zero error, within the zero target, so TOTINT
// is extrapolated after every bisection: the table starts with I(0) and I(1),
// and the four DQEXT calls of passes 2 to 5 append I(2) ... I(5). The fourth
// is the first whose error is not the overflow limit, so it is accepted, and
// its error is above the zero target. B = 2^-1003 is so small that [0, B/32],
// bisected in pass 6, is too small to bisect: the loop ends there with the
// accepted value (the fourth extrapolation of I(0) ... I(5)) and the plain
// result I(6), E(6), which the final selection compares. Scaling by powers of
// two is exact, so every level is the same rule on values chosen per level.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "extrapolation/qext.hpp"
#include "quadrature/qk21.hpp"

namespace oscillg::qags_testing::nested {

constexpr double B = 0x1p-1003;     // [0, B 2^-5] = [0, 2^-1008] is too small to bisect
constexpr std::int32_t LEVELS = 7;  // [0, B] ... [0, B 2^-6]
constexpr std::int32_t NFUNC_SIX_BISECTIONS = 42 * 7 - 21;

// The values of one integrand: at the centre of [0, B 2^-k] and at its
// Kronrod abscissa NODE_CALL, for k = 0 ... 6.
struct Levels {
  std::array<double, LEVELS> centre;
  std::array<double, LEVELS> node;
};
inline const Levels* levels = nullptr;

// The abscissa of the 14th integrand call of the rule on [0, B] (one of its
// Kronrod-only abscissae, at about 0.035 B), moved up into [B/2, B) by
// doubling, and the number of doublings.
constexpr std::size_t NODE_CALL = 13;
inline double node_scaled = 0.0;
inline std::int32_t node_doublings = 0;

inline std::array<double, 21> abscissae{};
inline std::size_t calls = 0;
inline double record_abscissa(const double& x) {
  abscissae[calls++] = x;
  return 0.0;
}

inline void find_node() {
  calls = 0;
  double integral, error, absint, devint;
  QK21(record_abscissa, 0.0, B, integral, error, absint, devint);
  node_scaled = abscissae[NODE_CALL];
  node_doublings = 0;
  while (node_scaled < B * 0.5) {
    node_scaled = node_scaled * 2.0;
    ++node_doublings;
  }
}

// x in (0, B) doubled until it reaches [B/2, B): the centre of [0, B 2^-k]
// arrives at B/2 after k doublings, the abscissa of [0, B 2^-k] at
// node_scaled after k + node_doublings (the rule's abscissae on [0, B 2^-k]
// are those on [0, B] times 2^-k, exactly).
inline double nested_spikes(const double& x) {
  if (!(x > 0.0 && x < B)) return 0.0;
  double y = x;
  std::int32_t doublings = 0;
  while (y < B * 0.5) {
    y = y * 2.0;
    ++doublings;
  }
  if (y == B * 0.5 && doublings < LEVELS)
    return levels->centre[static_cast<std::size_t>(doublings)];
  const std::int32_t k = doublings - node_doublings;
  if (y == node_scaled && k >= 0 && k < LEVELS) return levels->node[static_cast<std::size_t>(k)];
  return 0.0;
}

// The rule on the leftmost interval of level k.
struct Rule {
  double INTEGRAL, ERREST;
};
inline Rule leftmost(std::int32_t k) {
  double upper = B;
  for (std::int32_t j = 0; j < k; ++j) upper = upper * 0.5;
  Rule r{};
  double absint, devint;
  QK21(nested_spikes, 0.0, upper, r.INTEGRAL, r.ERREST, absint, devint);
  return r;
}

// The fourth extrapolation of I(0) ... I(5), on a table of its own fed as
// QAGS feeds its table.
inline Rule fourth_extrapolation() {
  EpsilonTable table{};
  LastThree last3{};
  std::int32_t n = 2, ncalls = 0;
  Rule r{};
  table(1) = leftmost(0).INTEGRAL;
  table(2) = leftmost(1).INTEGRAL;
  for (std::int32_t k = 2; k <= 5; ++k) {
    n = n + 1;
    table(n) = leftmost(k).INTEGRAL;
    DQEXT(n, table, r.INTEGRAL, r.ERREST, last3, ncalls);
  }
  return r;
}

}  // namespace oscillg::qags_testing::nested
