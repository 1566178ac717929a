// Upkeep of the ordering of error estimates after a bisection (see qsort.cpp).
#pragma once

#include <cstdint>

#include "runtime/fixed_array.hpp"

namespace oscillg {

// SUBERR and ORDER are the caller's arrays, seen with the extent NSUB.
void QSORT(const std::int32_t& MAXSUB, const std::int32_t& NSUB, std::int32_t& IWORST,
           double& WORSTERR, ArrayRef<const double> SUBERR, ArrayRef<std::int32_t> ORDER,
           std::int32_t& ORDPOS);

}  // namespace oscillg
