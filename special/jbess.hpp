// J_n(x), the Bessel function of the first kind of integer order, by
// normalised backward recurrence (see jbess.cpp for the method and codes).
#pragma once

#include <cstdint>

namespace oscillg {

void JBESS(const double& XARG, const std::int32_t& NORD, double& JVAL, const double& ACC,
           std::int32_t& JERR);

}  // namespace oscillg
