// The integrand as the quadrature routines receive it: a plain function of one
// real argument, passed by reference and only read, returning a real.
#pragma once

namespace oscillg {

using INTEGRAND = double (*)(const double& X);

}  // namespace oscillg
