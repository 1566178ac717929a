// JBESS_PLAIN: J_n(x) by normalised backward recurrence, one pass at a time:
// the reference form of JBESS (method in jbess_common.hpp). Its arguments,
// codes and results are those of JBESS (special/jbess.hpp), bit for bit for
// every argument; the tests and benchmarks compare the two.
//
// State: none; a call depends only on its arguments. Reentrant.
#pragma once

#include <cstdint>

namespace oscillg {

void JBESS_PLAIN(const double& XARG, const std::int32_t& NORD, double& JVAL, const double& ACC,
                 std::int32_t& JERR);

}  // namespace oscillg
