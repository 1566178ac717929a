// QSORT: upkeep of QAGS's ordering of subintervals by error estimate after a
// bisection.
//
// On entry the bisected subinterval IWORST stands at place ORDPOS of ORDER
// with the new estimate SUBERR(IWORST) of one half, and the other half is the
// newest subinterval NSUB with SUBERR(NSUB) <= SUBERR(IWORST); ORDER is as
// the previous call left it for NSUB - 1 subintervals. The list is not sorted
// afresh: IWORST climbs from its place past strictly smaller estimates, or
// else moves down to above the first estimate not larger than its own, and
// NSUB is then inserted by a pass from the bottom upward past estimates not
// larger than its own, always below IWORST. On return IWORST is the
// subinterval at place ORDPOS (changed only by the climb) and WORSTERR its
// estimate.
//
// Only places 1..J are kept in order: J = NSUB while NSUB <= MAXSUB/2 + 2,
// then MAXSUB + 3 - NSUB (for MAXSUB = 500: 252 at 252, 250 at 253, ..., 3
// at 500); places past J may hold stale numbers. While J = NSUB, ORDER(1..NSUB)
// is a permutation of 1..NSUB. The comparisons are exact, and which of them
// is strict fixes the tie-breaks: the climb stops below an equal estimate,
// the move down stops above one, and NSUB passes equal estimates upward.
// SUBERR is only read; no state is kept between calls.
#include "quadrature/qsort.hpp"

namespace oscillg {

void QSORT(const std::int32_t& MAXSUB, const std::int32_t& NSUB, std::int32_t& IWORST,
           double& WORSTERR, ArrayRef<const double> SUBERR, ArrayRef<std::int32_t> ORDER,
           std::int32_t& ORDPOS) {
  const std::int32_t m = IWORST;
  const std::int32_t n = NSUB;
  std::int32_t p = ORDPOS;

  if (n <= 2) {
    // The caller's guarantee makes subinterval 1 the larger: no comparison.
    ORDER(1) = 1;
    ORDER(2) = 2;
  } else {
    const double emax = SUBERR(m);

    // Climb: m passes every entry above it with a strictly smaller estimate.
    while (p > 1) {
      const std::int32_t s = ORDER(p - 1);
      if (emax <= SUBERR(s)) break;
      ORDER(p) = s;
      p = p - 1;
    }

    // The maintained length; MAXSUB / 2 truncates.
    const std::int32_t J = n > MAXSUB / 2 + 2 ? MAXSUB + 3 - n : n;
    const double emin = SUBERR(n);

    // Move down: m goes above the first entry with an estimate not larger
    // than its own, the entries it passes moving up one place.
    std::int32_t i = p + 1;
    for (; i <= J - 1; ++i) {
      const std::int32_t s = ORDER(i);
      if (emax >= SUBERR(s)) break;
      ORDER(i - 1) = s;
    }

    if (i > J - 1) {
      // No place found (or nothing to pass): m and n close the maintained part.
      ORDER(J - 1) = m;
      ORDER(J) = n;
    } else {
      ORDER(i - 1) = m;
      // n climbs from the bottom past every entry not larger than its own,
      // each moving down one place, and stops below a strictly larger one or
      // directly below m.
      std::int32_t k = J - 1;
      for (; k >= i; --k) {
        const std::int32_t s = ORDER(k);
        if (emin < SUBERR(s)) break;
        ORDER(k + 1) = s;
      }
      ORDER(k + 1) = n;
    }
  }

  IWORST = ORDER(p);
  WORSTERR = SUBERR(IWORST);
  ORDPOS = p;
}

}  // namespace oscillg
