// JBESS_PLAIN: the reference form of JBESS, running its passes one after the
// other, each from c_(m-1) down to c_0 with c_(k+1) and c_k in two locals.
// JBESS (special/jbess.cpp) runs the same passes several at a time; both check
// their arguments and end each pass by the functions of jbess_common.hpp,
// which also states the method, and the tests and benchmarks compare the two.
#include "special/jbess_plain.hpp"

#include "runtime/extended.hpp"
#include "special/jbess_common.hpp"

namespace oscillg {

void JBESS_PLAIN(const double& XARG, const std::int32_t& NORD, double& JVAL, const double& ACC,
                 std::int32_t& JERR) {
  JVAL = 0.0;
  std::int32_t NLIM, MSTART;
  if (!jbess::start(XARG, NORD, JERR, NLIM, MSTART)) return;
  const ext x = XARG;
  const std::int32_t n = NORD;
  double p = 0.0;  // the previous pass's rounded value

  for (std::int32_t m = MSTART; m <= NLIM; m += jbess::MSTEP) {
    double above = 0.0;  // c_(k+1)
    double here = jbess::SEED;  // c_k, starting at k = m - 1
    double v = 0.0;      // c_n
    double sum = 0.0;    // 2 (c_2 + c_4 + ...) up to order m - 2
    for (std::int32_t k = m - 1; k >= 1; --k) {
      const double below = dbl((((ext(k) * here) * 2.0) / x) - above);  // c_(k-1)
      above = here;
      here = below;
      const std::int32_t j = k - 1;  // order of the value just made
      if (j == n) v = below;
      if (j > 0 && j % 2 == 0) sum = dbl((ext(2.0) * below) + sum);
    }
    if (jbess::end_pass(v, here, sum, ACC, p, JVAL, JERR)) return;  // here is c_0
  }
  JERR = jbess::NO_AGREEMENT;
}

}  // namespace oscillg
