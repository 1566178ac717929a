// JBESS for the benchmark build oscillg_plain_jbess: the whole program with
// the one-pass-at-a-time JBESS_PLAIN in place of the interleaved JBESS, so
// that the benchmark can run both programs side by side.
#include "special/jbess.hpp"
#include "special/jbess_plain.hpp"

namespace oscillg {

void JBESS(const double& XARG, const std::int32_t& NORD, double& JVAL, const double& ACC,
           std::int32_t& JERR) {
  JBESS_PLAIN(XARG, NORD, JVAL, ACC, JERR);
}

}  // namespace oscillg
