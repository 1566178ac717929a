// DQEXT: the epsilon algorithm, one new diagonal per call, on a table owned
// by the caller (method, table layout and rounding points in qext.cpp).
//
// Arguments (all by reference; together they are the caller's epsilon state):
//   NTAB    in and out: the number of elements in EXTAB, the newest in cell
//           NTAB; must lie in 1 ... 50 on entry. On return it is unchanged,
//           or 2i - 1 after an irregularity at scan step i, or 49 after a full
//           table of 50 (never 50 except after a convergence return at 50)
//   EXTAB   in and out: the table; cells NTAB + 1 and NTAB + 2 are working
//           cells of the call
//   EXTRES  out: the extrapolated limit
//   EXTERR  out: its error estimate; OVERLIM during the first three calls
//           (unless the scan converges), at least |EXTRES| * RELPREC * 0.5
//   LAST3   in and out: the results of the last three calls, oldest first
//   NCALLS  in and out: calls made on this state; counted up by one
// Protocol: set NCALLS = 0 and NTAB to the elements already stored; for each
// new element, NTAB = NTAB + 1, store it in EXTAB(NTAB), call, and take NTAB
// back as DQEXT left it (the next element goes into the cell after it).
// No codes: an irregular sequence shows as a shorter table and a large
// EXTERR. A count on entry outside 1 ... 50 is a subscript outside EXTAB,
// which ends the run with the fatal run-time error.
//
// State: none of its own; all state is the caller's and must be passed
// unchanged from one call to the next. A call among the first three that
// returns early leaves its cell of LAST3 as it was, so the fourth call can
// read whatever the caller's LAST3 held. Not reentrant on the same state.
#pragma once

#include <cstdint>

#include "runtime/fixed_array.hpp"

namespace oscillg {

// Cells of an epsilon table: a count of at most 50 on entry plus two working cells.
inline constexpr std::int32_t EXTAB_CELLS = 52;
using EpsilonTable = FixedArray<double, EXTAB_CELLS>;
using LastThree = FixedArray<double, 3>;

void DQEXT(std::int32_t& NTAB, EpsilonTable& EXTAB, double& EXTRES, double& EXTERR,
           LastThree& LAST3, std::int32_t& NCALLS);

}  // namespace oscillg
