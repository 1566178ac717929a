// J_n(x) by normalised backward recurrence, one pass at a time: the reference
// form of JBESS, with the same arguments, codes and bits (see jbess_plain.cpp).
#pragma once

#include <cstdint>

namespace oscillg {

void JBESS_PLAIN(const double& XARG, const std::int32_t& NORD, double& JVAL, const double& ACC,
                 std::int32_t& JERR);

}  // namespace oscillg
