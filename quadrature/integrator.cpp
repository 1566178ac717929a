// to_string of the Integrator's codes (the integration itself is in qags.cpp).
#include "quadrature/integrator.hpp"

namespace oscillg {

// Every path returns a string literal, so the pointer stays valid for the whole program and the
// caller must not free it.
const char* to_string(Code code) noexcept {
  switch (code) {
    case Code::Met: return "the target was met";
    case Code::ListFull: return "the list of subintervals is full";
    case Code::RoundOff: return "round-off prevents the target from being met";
    case Code::TooSmall: return "a subinterval became too small to bisect";
    case Code::NoGain: return "the extrapolation gained nothing in more than five calls";
    case Code::Divergent: return "the integral is probably divergent, or converges too slowly";
    // Here limit means an end of the interval; a bad subinterval limit throws in the Integrator
    // constructor instead.
    case Code::InputError: return "input error: a tolerance or limit that cannot be used";
    case Code::NonFinite: return "the result is not finite";
  }
  // Reached only by a value cast from outside the enumerators, such as 8; with no default label,
  // compilers can warn when a new Code lacks its case.
  return "not a code of the integrator";
}

}  // namespace oscillg
