// The 21-point Gauss-Kronrod rule on one interval (see qk21.cpp).
#pragma once

#include "quadrature/integrand.hpp"

namespace oscillg {

void QK21(INTEGRAND f, const double& LOWER, const double& UPPER, double& INTEGRAL, double& ERREST,
          double& ABSINT, double& DEVINT);

}  // namespace oscillg
