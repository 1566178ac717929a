// JBESS: J_n(x), the Bessel function of the first kind of integer order
// n >= 0, for real x > 0.
//
// Method: Miller's backward recurrence. Forward recurrence is unstable once
// the order exceeds the argument, so each pass starts at an index m well above
// n with c_m = 0 and c_(m-1) = 1.0E-28, runs
//     c_(k-1) = (((k * c_k) * 2) / x) - c_(k+1),   k = m-1, ..., 1,
// down to order 0 and normalises once by J_0 + 2 (J_2 + J_4 + ...) = 1. The
// pass is repeated with m raised by 3 until two passes agree to the relative
// accuracy ACC or m passes the order limit NLIM.
//
// Codes in JERR (JVAL is 0.0 unless stated):
//   0  two successive passes agreed to ACC; JVAL is the last pass's value
//   1  n < 0
//   2  x <= 0
//   3  m passed NLIM without agreement; JVAL is the last pass's value (0.0 if
//      no pass was made)
//   4  n >= NLIM: the order is too large for this x
//   5  a pass left the double range (x so small, below about 1E-19, that the
//      ratios 2k/x overflow it); JVAL is the value of the last pass that
//      stayed within it (0.0 if the first did not, below about 1E-66)
// A NaN x gives code 2; x from 1.0E9 up (and +inf) gives code 4 or code 3
// with no pass, as the formulas do (see jbess_start.hpp).
//
// Arithmetic: every formula is carried at extended precision and each c_k,
// the normalisation sum and JVAL are rounded to double where they are stored.
// The start index (trunc(x * 1.4 + 60 / x), from the double nearest 1.4) and
// the agreement test on the unrounded quotient depend on this: at x = 10 the
// start index is 19 only because x * 1.4 is not rounded to double first.
//
// Speed: each step of a pass waits for the division of the step before, so a
// pass alone runs at the latency of a step (about 15 ns here), while the x87
// divider accepts an independent division about every 2 ns. The passes of a
// call are independent until the agreement test, so they run in batches of up
// to MAXBATCH, all passes of a batch at the same k with their divisions
// overlapping; the agreement test is then applied pass by pass in the order
// of m, so that an early agreement returns what a one-pass-at-a-time routine
// returns. With the software extended type (runtime/soft_ext.hpp) a step is
// some hundred integer instructions instead of a few x87 ones; the batches
// let the processor overlap those of different passes in the same way.
// Every pass yields the bits of the reference JBESS_PLAIN
// (special/jbess_plain.cpp), as the tests check; the three rewritings below
// are exact for every argument, not just for the integrand's:
//   - (k * c_k) * 2 is formed as (2k) * c_k. Both products are exact, since
//     k < 2^10: a pass runs only if MSTART <= NLIM, which for x >= 212 never
//     holds (x * 1.4 + 60 / x > x / 2 + 191), so k < NLIM <= 296.
//   - The division by x is by a Divisor prepared once per call
//     (runtime/extended.hpp), which gives the bits of the division itself;
//     with the software type it multiplies by a reciprocal of x instead of
//     making a 128-by-64-bit division.
//   - The seed c_(m-1) is left out of the sum by starting the sum at
//     -2 * SEED when m - 1 is even: adding 2 * SEED then gives exactly 0.0.
// Keep the arithmetic of the two routines identical.
#include "special/jbess.hpp"

#include <cmath>
#include <utility>

#include "runtime/extended.hpp"
#include "special/jbess_start.hpp"

namespace oscillg {

namespace {
using jbess::MSTEP;
using jbess::SEED;
constexpr double UNSEED = -2.0 * SEED;  // exact: a power of two times SEED
// Passes of one batch at most. The divider needs about ten passes under way to
// stay busy (a step's latency over the interval at which it takes a division);
// a batch of twice that keeps it busy except while the batch starts up.
constexpr std::int32_t MAXBATCH = 24;

#if defined(__clang__)
// Left to itself, clang "vectorizes" these loops by shuttling the doubles of
// two passes through SSE registers and the stack around the x87 operations.
#define NO_VECTORIZE _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define NO_VECTORIZE
#endif

// One step of the recurrence: c_(k-1) from TWOK = 2k, c_k and c_(k+1), the
// division by x prepared once per call (a / X is a / x to the bit).
[[gnu::always_inline]] inline double recur(const ext TWOK, const double ck, const double ck1,
                                           const Divisor& X) {
  return dbl(((TWOK * ck) / X) - ck1);
}

// A batch: the passes with start indices m0, m0 + 3, ..., m0 + 3 (NPASS - 1),
// run together at the same k. A pass joins when k reaches its m - 1, so the
// longest pass starts alone and the others join it one by one; all end at
// k = 1 together. Cell i belongs to the pass with start index m0 + 3 i.
struct Batch {
  std::int32_t m0 = 0;
  std::int32_t NPASS = 0;
  std::int32_t k = 0;      // the next step forms c_(k-1); the batch is done at k = 0
  std::int32_t first = 0;  // the passes first ... NPASS - 1 have joined
  double row[2][MAXBATCH];  // c_k and c_(k+1); the rows change roles at every step
  double* here = row[0];    // c_k
  double* above = row[1];   // c_(k+1)
  double v[MAXBATCH];       // c_n
  double sum[MAXBATCH];     // 2 (c_(m-2) + ... ) over even orders

  void start(const std::int32_t m, const std::int32_t npass) {
    m0 = m;
    NPASS = npass;
    k = npass > 0 ? m0 + (MSTEP * (NPASS - 1)) - 1 : 0;
    first = NPASS;
  }

  void step(const Divisor& X, const std::int32_t n) {
    if (first > 0 && k == m0 + (MSTEP * (first - 1)) - 1) {  // the next pass joins
      --first;
      above[first] = 0.0;  // c_m
      here[first] = SEED;  // c_(m-1)
      v[first] = 0.0;
      // The seed is not part of the sum. When k = m - 1 is even, this step
      // adds 2 * SEED to the sum; starting from -2 * SEED makes that exactly
      // 0.0, the sum a pass run alone starts from.
      sum[first] = k % 2 == 0 ? UNSEED : 0.0;
    }
    // (k * c_k) * 2 is formed as (2k) * c_k, exactly (see above). c_(k-1)
    // overwrites c_(k+1), which no pass needs again. An even k first adds
    // c_k to the sums, so that each sum takes c_(m-2), c_(m-4), ... in the
    // order they are made.
    const ext TWOK = ext(2 * k);
    if (k % 2 == 0) {
      NO_VECTORIZE
      for (std::int32_t i = first; i < NPASS; ++i) {
        const double ck = here[i];
        sum[i] = dbl((ext(2.0) * ck) + sum[i]);
        above[i] = recur(TWOK, ck, above[i], X);
      }
    } else {
      NO_VECTORIZE
      for (std::int32_t i = first; i < NPASS; ++i) above[i] = recur(TWOK, here[i], above[i], X);
    }
    std::swap(here, above);  // here now holds c_(k-1), above c_k
    --k;
    if (k == n) {
      NO_VECTORIZE
      for (std::int32_t i = first; i < NPASS; ++i) v[i] = here[i];
    }
  }
};
}  // namespace

void JBESS(const double& XARG, const std::int32_t& NORD, double& JVAL, const double& ACC,
           std::int32_t& JERR) {
  JVAL = 0.0;
  std::int32_t NLIM, MSTART;
  if (!jbess::start(XARG, NORD, JERR, NLIM, MSTART)) return;
  const Divisor X(XARG);  // every step divides by x
  const std::int32_t n = NORD;
  double p = 0.0;  // the previous pass's rounded value

  // The passes m = MSTART, MSTART + 3, ... up to NLIM, in batches of nearly
  // equal size.
  std::int32_t NLEFT = MSTART <= NLIM ? ((NLIM - MSTART) / MSTEP) + 1 : 0;
  std::int32_t m = MSTART;
  while (NLEFT > 0) {
    const std::int32_t NBATCHES = (NLEFT + MAXBATCH - 1) / MAXBATCH;
    Batch B;
    B.start(m, (NLEFT + NBATCHES - 1) / NBATCHES);
    while (B.k > 0) B.step(X, n);

    // Agreement test, pass by pass in the order of m, exactly as if each
    // pass had been run alone after the one before.
    for (std::int32_t i = 0; i < B.NPASS; ++i) {
      const double sum = dbl(ext(B.here[i]) + B.sum[i]);  // B.here[i] is c_0
      if (!std::isfinite(sum)) {  // x so small that the pass overflowed
        JERR = jbess::OUT_OF_RANGE;
        return;
      }
      const ext q = ext(B.v[i]) / sum;
      JVAL = dbl(q);
      if (abs(q - p) - abs(ext(ACC) * q) <= 0.0) return;
      p = JVAL;
    }
    NLEFT -= B.NPASS;
    m += MSTEP * B.NPASS;
  }
  JERR = jbess::NO_AGREEMENT;
}

}  // namespace oscillg
