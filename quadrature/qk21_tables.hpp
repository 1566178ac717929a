// The constant tables of the 21-point Gauss-Kronrod rule QK21, for the
// standard interval [-1, 1].
//
//   KNODE(1..11)    the non-negative abscissae, decreasing: the even entries
//                   are the five positive nodes of the 10-point Gauss rule,
//                   the odd entries 1..9 the five the Kronrod extension adds,
//                   KNODE(11) the centre 0
//   KWEIGHT(1..11)  the 21-point weights: KWEIGHT(j) for the pair +-KNODE(j),
//                   KWEIGHT(11) for the centre
//   GWEIGHT(1..5)   the 10-point Gauss weights: GWEIGHT(k) for +-KNODE(2k)
//
// Each entry is the exact value rounded to 16 significant digits, as written,
// then converted to the nearest double. That double, not the exact value, is
// the table: in 13 entries it lies one to four units in the last place away
// from the double nearest the exact value, so a table computed afresh or
// copied from a more precise source is a different rule. The static_asserts
// below pin every bit pattern.
#pragma once

#include <bit>
#include <cstdint>

#include "runtime/fixed_array.hpp"

namespace oscillg {

inline constexpr FixedArray<double, 11> KNODE = {{
    0.9956571630258081,  // Kronrod node
    0.9739065285171717,  // Gauss node
    0.9301574913557082,  // Kronrod node
    0.8650633666889845,  // Gauss node
    0.7808177265864169,  // Kronrod node
    0.6794095682990244,  // Gauss node
    0.5627571346686047,  // Kronrod node
    0.4333953941292472,  // Gauss node
    0.2943928627014602,  // Kronrod node
    0.1488743389816312,  // Gauss node
    0.0,                 // centre
}};

inline constexpr FixedArray<double, 11> KWEIGHT = {{
    0.01169463886737187,  // Kronrod node
    0.03255816230796473,  // Gauss node
    0.05475589657435200,  // Kronrod node
    0.07503967481091995,  // Gauss node
    0.09312545458369761,  // Kronrod node
    0.1093871588022976,   // Gauss node
    0.1234919762620659,   // Kronrod node
    0.1347092173114733,   // Gauss node
    0.1427759385770601,   // Kronrod node
    0.1477391049013385,   // Gauss node
    0.1494455540029169,   // centre
}};

inline constexpr FixedArray<double, 5> GWEIGHT = {{
    0.06667134430868814,  // KNODE(2)
    0.1494513491505806,   // KNODE(4)
    0.2190863625159820,   // KNODE(6)
    0.2692667193099964,   // KNODE(8)
    0.2955242247147529,   // KNODE(10)
}};

namespace qk21_tables_detail {

template <std::int32_t N>
constexpr bool has_bits(const FixedArray<double, N>& table, const std::uint64_t (&bits)[N]) {
  for (std::int32_t i = 1; i <= N; ++i) {
    if (std::bit_cast<std::uint64_t>(table(i)) != bits[i - 1]) return false;
  }
  return true;
}

inline constexpr std::uint64_t KNODE_BITS[11] = {
    0x3FEFDC6C69272AE5, 0x3FEF2A3E062AF2D8, 0x3FEDC3D9A4B011C6, 0x3FEBAE995E9CB2F3,
    0x3FE8FC7574FA6C62, 0x3FE5BDB9228DE198, 0x3FE2021B401FC120, 0x3FDBBCC009016ADC,
    0x3FD2D755295EA137, 0x3FC30E507891E279, 0x0000000000000000};
inline constexpr std::uint64_t KWEIGHT_BITS[11] = {
    0x3F87F35BDBCA883D, 0x3FA0AB76A4A94043, 0x3FAC08F7021999A3, 0x3FB335CCD53722E5,
    0x3FB7D711DDDCB38A, 0x3FBC00CBFDA8818C, 0x3FBF9D2B8F5D2DE2, 0x3FC13E26D16948D3,
    0x3FC2467B616C0E06, 0x3FC2E91D6FF21EB6, 0x3FC321082B7CD10F};
inline constexpr std::uint64_t GWEIGHT_BITS[5] = {
    0x3FB1115F8B62DC1F, 0x3FC32138C878EFE5, 0x3FCC0B059D00BC30, 0x3FD13BAA7A559BFF,
    0x3FD2E9DE7014D6F0};

static_assert(has_bits(KNODE, KNODE_BITS), "KNODE differs from its binding bit patterns");
static_assert(has_bits(KWEIGHT, KWEIGHT_BITS), "KWEIGHT differs from its binding bit patterns");
static_assert(has_bits(GWEIGHT, GWEIGHT_BITS), "GWEIGHT differs from its binding bit patterns");

}  // namespace qk21_tables_detail

}  // namespace oscillg
