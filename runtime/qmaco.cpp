// QMACO: the machine constants of the real type (IEEE 754 double) on which the
// accuracy, underflow and overflow tests of QAGS, QK21 and DQEXT are based.
//
// It computes nothing and keeps no state: every call stores the same three
// values into its three output arguments, in argument order, whatever they
// held before.
//   RELPREC   relative precision, 1.0E-15 (not the unit in the last place of
//             1.0, nor half of it)
//   UNDERLIM  underflow limit, the largest subnormal double (2^52 - 1) 2^-1074,
//             one unit in the last place below the smallest normal double
//   OVERLIM   overflow limit, (2^53 - 5) 2^971, four units in the last place
//             below the largest finite double
//
// The bit patterns are what is binding; each value is written here as the bit
// pattern it must have, and the compiler checks that the decimal literal the
// value is known by gives that same double.
#include "runtime/qmaco.hpp"

#include <bit>
#include <cstdint>

namespace oscillg {

namespace {

constexpr double RELPREC_VALUE = std::bit_cast<double>(std::uint64_t{0x3CD203AF9EE75616});
constexpr double UNDERLIM_VALUE = std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF});
constexpr double OVERLIM_VALUE = std::bit_cast<double>(std::uint64_t{0x7FEFFFFFFFFFFFFB});

static_assert(RELPREC_VALUE == 1.0E-15, "RELPREC is the double nearest 1.0E-15");
static_assert(UNDERLIM_VALUE == 2.225073858507201E-308,
              "UNDERLIM is the double nearest 2.225073858507201E-308");
static_assert(OVERLIM_VALUE == 1.797693134862315E+308,
              "OVERLIM is the double nearest 1.797693134862315E+308");

}  // namespace

void QMACO(double& RELPREC, double& UNDERLIM, double& OVERLIM) {
  RELPREC = RELPREC_VALUE;
  UNDERLIM = UNDERLIM_VALUE;
  OVERLIM = OVERLIM_VALUE;
}

}  // namespace oscillg
