// JBESS: the passes of the method of jbess_common.hpp, run several at a time.
//
// Each step of a pass waits for the division of the step before, so a pass
// alone runs at the latency of a step, while the x87 divider accepts an
// independent division at a fraction of that interval (bench/jbess_bench.cpp
// times both: x87_division_latency, x87_division_throughput). The passes of a
// call are independent until the agreement test, so they run in batches of up
// to max_batch, all passes of a batch at the same k with their divisions
// overlapping; the end of each pass (jbess::end_pass) is then applied pass by
// pass in the order of m, so that an early agreement returns what the
// one-pass-at-a-time JBESS_PLAIN returns. With the software extended type
// (runtime/soft_ext.hpp) a step is many integer instructions instead of a
// few x87 ones; the batches let the processor overlap those of different
// passes in the same way.
//
// Every pass yields the bits of the reference JBESS_PLAIN
// (special/jbess_plain.cpp), as the tests check; the three rewritings here
// are exact for every argument, not just for the integrand's:
//   - (k * c_k) * 2 is formed as (2k) * c_k. Both products are exact, since
//     k < 2^10: a pass runs only if MSTART <= NLIM, which never holds for
//     x >= 212 (see jbess_common.hpp), so k < NLIM <= 296.
//   - The division by x is by a Divisor prepared once per call
//     (runtime/extended.hpp), which gives the bits of the division itself;
//     with the software type it multiplies by a reciprocal of x instead of
//     making a 128-by-64-bit division.
//   - The seed c_(m-1) is not part of the sum. When m - 1 is even, the step
//     at k = m - 1 adds 2 * SEED to the sum; starting the sum at -2 * SEED
//     makes that exactly 0.0, the sum a pass run alone has there.
#include "special/jbess.hpp"

#include <utility>

#include "runtime/extended.hpp"
#include "special/jbess_common.hpp"

namespace oscillg {

namespace {
using jbess::MSTEP;
using jbess::SEED;
constexpr double unseed = -2.0 * SEED;  // exact: a power of two times SEED
// Passes of one batch at most. The divider is kept busy by as many passes
// under way as a step's latency over the interval at which it takes a
// division (both measured by bench/jbess_bench.cpp); max_batch is chosen above
// that ratio, so that the divider waits only while a batch starts up. Every size
// gives the same results: each pass forms the same values.
constexpr std::int32_t max_batch = 24;

#if defined(__clang__)
// Left to itself, clang "vectorizes" these loops by shuttling the doubles of
// two passes through SSE registers and the stack around the x87 operations.
#define NO_VECTORIZE _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define NO_VECTORIZE
#endif

// One step of the recurrence: c_(k-1) from twok = 2k, c_k and c_(k+1), with
// the division by x prepared once per call (a / x is the quotient to the bit).
[[gnu::always_inline]] inline double recur(const ext twok, const double ck, const double ck1,
                                           const Divisor& x) {
  return dbl(((twok * ck) / x) - ck1);
}

// A batch: the passes with start indices m0, m0 + 3, ..., m0 + 3 (npass - 1),
// run together at the same k. A pass joins when k reaches its m - 1, so the
// longest pass starts alone and the others join it one by one; all end at
// k = 1 together. Cell i belongs to the pass with start index m0 + 3 i.
struct Batch {
  std::int32_t m0 = 0;
  std::int32_t npass = 0;
  std::int32_t k = 0;      // the next step forms c_(k-1); the batch is done at k = 0
  std::int32_t first = 0;  // the passes first ... npass - 1 have joined
  double row[2][max_batch];  // c_k and c_(k+1); the rows change roles at every step
  double* here = row[0];     // c_k
  double* above = row[1];    // c_(k+1)
  double v[max_batch];       // c_n
  double sum[max_batch];     // 2 (c_2 + c_4 + ...) up to order m - 2

  void start(const std::int32_t m, const std::int32_t passes) {
    m0 = m;
    npass = passes;
    k = npass > 0 ? m0 + (MSTEP * (npass - 1)) - 1 : 0;
    first = npass;
  }

  void step(const Divisor& x, const std::int32_t n) {
    if (first > 0 && k == m0 + (MSTEP * (first - 1)) - 1) {  // the next pass joins
      --first;
      above[first] = 0.0;  // c_m
      here[first] = SEED;  // c_(m-1)
      v[first] = 0.0;
      sum[first] = k % 2 == 0 ? unseed : 0.0;  // the seed cancelled (see the top)
    }
    // (k * c_k) * 2 is formed as (2k) * c_k (see the top). c_(k-1)
    // overwrites c_(k+1), which no pass needs again. An even k first adds
    // c_k to the sums, so that each sum takes c_(m-2), c_(m-4), ... in the
    // order they are made.
    const ext twok = ext(2 * k);
    if (k % 2 == 0) {
      NO_VECTORIZE
      for (std::int32_t i = first; i < npass; ++i) {
        const double ck = here[i];
        sum[i] = dbl((ext(2.0) * ck) + sum[i]);
        above[i] = recur(twok, ck, above[i], x);
      }
    } else {
      NO_VECTORIZE
      for (std::int32_t i = first; i < npass; ++i) above[i] = recur(twok, here[i], above[i], x);
    }
    std::swap(here, above);  // here now holds c_(k-1), above c_k
    --k;
    if (k == n) {
      NO_VECTORIZE
      for (std::int32_t i = first; i < npass; ++i) v[i] = here[i];
    }
  }
};
}  // namespace

void JBESS(const double& XARG, const std::int32_t& NORD, double& JVAL, const double& ACC,
           std::int32_t& JERR) {
  JVAL = 0.0;
  std::int32_t NLIM, MSTART;
  if (!jbess::start(XARG, NORD, JERR, NLIM, MSTART)) return;
  const Divisor x(XARG);  // every step divides by x
  const std::int32_t n = NORD;
  double p = 0.0;  // the previous pass's rounded value

  // The passes m = MSTART, MSTART + 3, ... up to NLIM, in batches of nearly
  // equal size.
  std::int32_t nleft = MSTART <= NLIM ? ((NLIM - MSTART) / MSTEP) + 1 : 0;
  std::int32_t m = MSTART;
  while (nleft > 0) {
    const std::int32_t nbatches = (nleft + max_batch - 1) / max_batch;
    Batch batch;
    batch.start(m, (nleft + nbatches - 1) / nbatches);
    while (batch.k > 0) batch.step(x, n);

    // The ends of the passes, in the order of m, exactly as if each pass had
    // been run alone after the one before.
    for (std::int32_t i = 0; i < batch.npass; ++i) {
      // batch.here[i] is c_0
      if (jbess::end_pass(batch.v[i], batch.here[i], batch.sum[i], ACC, p, JVAL, JERR)) return;
    }
    nleft -= batch.npass;
    m += MSTEP * batch.npass;
  }
  JERR = jbess::NO_AGREEMENT;
}

}  // namespace oscillg
