// The public interface of the oscillg library, in one include:
//
//   #include <oscillg/oscillg.hpp>
//
// Integrator, Tolerance, Result, Code      quadrature/integrator.hpp
// IntegrandRef, batch(), INTEGRAND         quadrature/integrand.hpp
// qk21 and QK21, the 21-point rule          quadrature/qk21.hpp
// QAGS, the classic routine                 quadrature/qags.hpp
// EpsilonAlgorithm, Extrapolation           extrapolation/epsilon.hpp
// DQEXT, the classic routine                extrapolation/qext.hpp
// JBESS, Bessel functions J_n               special/jbess.hpp
// ext, dbl(), exp, sin, pow of ext          runtime/extended.hpp
// RuntimeCheckFailed                        runtime/fatal.hpp
#pragma once

#include "extrapolation/epsilon.hpp"
#include "extrapolation/qext.hpp"
#include "quadrature/integrand.hpp"
#include "quadrature/integrator.hpp"
#include "quadrature/qags.hpp"
#include "quadrature/qk21.hpp"
#include "runtime/extended.hpp"
#include "runtime/fatal.hpp"
#include "special/jbess.hpp"
