// QMACO: the machine constants of the real type (IEEE 754 double).
//
// Hands out three fixed values, in the order of its arguments:
//   RELPREC   1.0E-15                  relative precision of the tolerance tests
//   UNDERLIM  2.225073858507201E-308   underflow limit, the largest subnormal double
//   OVERLIM   1.797693134862315E+308   overflow limit, (2^53 - 5) * 2^971
// QK21, QAGS and DQEXT call it first thing on every call. The bit patterns are
// binding, and each value sits next to a better-known one that is not used:
// RELPREC is not the unit in the last place of 1.0, UNDERLIM is one unit below
// the smallest normal double, OVERLIM four units below the largest finite one.
// Each value is the double nearest to its decimal literal; the static_asserts
// pin the patterns. No state, no input, no failure.
#include "quadrature/qmaco.hpp"

#include <bit>
#include <cstdint>

namespace oscillg {

namespace {
constexpr double MACHINE_RELPREC = 1.0E-15;
constexpr double MACHINE_UNDERLIM = 2.225073858507201E-308;
constexpr double MACHINE_OVERLIM = 1.797693134862315E+308;

static_assert(std::bit_cast<std::uint64_t>(MACHINE_RELPREC) == 0x3CD203AF9EE75616);
static_assert(std::bit_cast<std::uint64_t>(MACHINE_UNDERLIM) == 0x000FFFFFFFFFFFFF);
static_assert(std::bit_cast<std::uint64_t>(MACHINE_OVERLIM) == 0x7FEFFFFFFFFFFFFB);
}  // namespace

void QMACO(double& RELPREC, double& UNDERLIM, double& OVERLIM) {
  RELPREC = MACHINE_RELPREC;
  UNDERLIM = MACHINE_UNDERLIM;
  OVERLIM = MACHINE_OVERLIM;
}

}  // namespace oscillg
