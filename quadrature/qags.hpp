// Globally adaptive integration over a finite interval with extrapolation
// (see qags.cpp).
#pragma once

#include <cstdint>

#include "quadrature/integrand.hpp"

namespace oscillg {

void QAGS(INTEGRAND f, const double& LOWER, const double& UPPER, const double& TOLABS,
          const double& TOLREL, double& ANSWER, double& ANSERR, std::int32_t& NFUNC,
          std::int32_t& ICODE);

}  // namespace oscillg
