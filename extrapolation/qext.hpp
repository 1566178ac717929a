// The epsilon algorithm, one diagonal per call, on a table owned by the
// caller (see qext.cpp).
#pragma once

#include <cstdint>

#include "runtime/fixed_array.hpp"

namespace oscillg {

// Cells of an epsilon table: a count of at most 50 on entry plus two working cells.
inline constexpr std::int32_t EXTAB_CELLS = 52;
using EpsilonTable = FixedArray<double, EXTAB_CELLS>;
using LastThree = FixedArray<double, 3>;

void DQEXT(std::int32_t& NTAB, EpsilonTable& EXTAB, double& EXTRES, double& EXTERR,
           LastThree& LAST3, std::int32_t& NCALLS);

}  // namespace oscillg
