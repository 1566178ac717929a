// QSORT: upkeep of QAGS's ordering of subintervals by error estimate after one
// bisection (method and tie-breaks in qsort.cpp).
//
// Arguments (all by reference):
//   MAXSUB    in: the caller's list capacity (QAGS passes 500)
//   NSUB      in: the number of subintervals now held, at least 2; the newest
//             is subinterval NSUB
//   IWORST    in: the subinterval just bisected; out: the one to bisect next
//   WORSTERR  out: SUBERR(IWORST) of the returned IWORST
//   SUBERR    in: the estimates, the caller's array seen with extent NSUB;
//             only read
//   ORDER     in and out: ORDER(k) is the subinterval with the k-th largest
//             estimate, seen with extent NSUB
//   ORDPOS    in: the place of IWORST in ORDER; out: the place of the
//             returned IWORST (1 unless the caller had started lower down)
// The caller guarantees: ORDER as the previous call left it for NSUB - 1
// subintervals (ORDER(1) = 1 before the first call), ORDER(ORDPOS) = IWORST,
// SUBERR(IWORST) >= SUBERR(NSUB), and no other estimate changed since. Then
// on return SUBERR(ORDER(1)) >= ... >= SUBERR(ORDER(J)) for J = NSUB while
// NSUB <= MAXSUB / 2 + 2 and J = MAXSUB + 3 - NSUB after that; places past J
// may hold stale numbers. No codes: a broken guarantee is not detected (a
// subscript outside 1 ... NSUB ends the run with the fatal run-time error).
//
// State: none; everything lives in the caller's arrays. Not reentrant on the
// same arrays; no other restriction.
#pragma once

#include <cstdint>

#include "runtime/fixed_array.hpp"

namespace oscillg {

void QSORT(const std::int32_t& MAXSUB, const std::int32_t& NSUB, std::int32_t& IWORST,
           double& WORSTERR, ArrayRef<const double> SUBERR, ArrayRef<std::int32_t> ORDER,
           std::int32_t& ORDPOS);

}  // namespace oscillg
