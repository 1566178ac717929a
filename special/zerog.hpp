// Tables of zeros: table 1 the cut points of the half line, table 2 the
// zeros of J1 (see zerog.cpp).
#pragma once

#include <cstdint>

namespace oscillg {

double zerog(const std::int32_t& N, const std::int32_t& L);

}  // namespace oscillg
