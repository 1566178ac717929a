// Fuzz target for QSORT: the bisections of QAGS simulated on random error
// estimates that keep the caller's guarantees.
//
// Each step bisects IWORST = ORDER(ORDPOS), with ORDPOS 1 as in plain
// bisection or, as during extrapolation, any place of the part kept in order;
// the bisected subinterval gets the larger of two new estimates and the new
// subinterval NSUB the other. The estimates come from a few families chosen by
// the input (a small grid of values full of ties, fractions and multiples of
// the parent's estimate, raw doubles, zeros; all finite and not negative, as
// QAGS's estimates are: a NaN would make any ordering meaningless). MAXSUB is
// 500, as QAGS passes it, or a smaller value; NSUB runs from 2 to MAXSUB or to
// a smaller limit.
//
// Checked after every call: the places 1..J (J the maintained length) hold
// subinterval numbers in 1..NSUB with non-increasing estimates; while J = NSUB
// the places hold a permutation of 1..NSUB; IWORST = ORDER(ORDPOS),
// WORSTERR = SUBERR(IWORST), and ORDPOS did not move down.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "fuzz/fuzz_support.hpp"
#include "quadrature/qsort.hpp"
#include "runtime/fixed_array.hpp"

using namespace oscillg;
using oscillg_fuzz::Bytes;

namespace {

constexpr std::int32_t QAGS_MAXSUB = 500;

FixedArray<double, QAGS_MAXSUB> SUBERR;
FixedArray<std::int32_t, QAGS_MAXSUB> ORDER;
FixedArray<std::uint64_t, QAGS_MAXSUB> seen;  // permutation check: the call that saw k

// The number of places QSORT keeps in order for NSUB subintervals.
std::int32_t maintained_length(std::int32_t MAXSUB, std::int32_t NSUB) {
  return NSUB > MAXSUB / 2 + 2 ? MAXSUB + 3 - NSUB : NSUB;
}

double family_estimate(Bytes& in, double parent);

// A new error estimate for one half of a subinterval whose estimate was
// `parent`: finite and not negative, as QAGS's estimates are (a product that
// overflows is held at the largest double, never an infinity or a NaN).
double estimate(Bytes& in, double parent) {
  const double v = family_estimate(in, parent);
  return std::isfinite(v) ? v : DBL_MAX;
}

double family_estimate(Bytes& in, double parent) {
  switch (in.byte() % 7) {
    case 0:
      return static_cast<double>(in.byte() % 8);  // a small grid: many ties
    case 1:
      return parent * in.unit();
    case 2:
      return parent * (1.0 + in.unit());
    case 3: {
      const double v = std::fabs(in.raw_double());
      return std::isfinite(v) ? v : 0.0;
    }
    case 4:
      return parent;
    case 5:
      return parent * 0.5;
    default:
      return 0.0;
  }
}

// The call at hand, for the message of a failed property.
struct Call {
  std::int32_t MAXSUB, NSUB, IWORST, ORDPOS;  // on entry
  FixedArray<std::int32_t, QAGS_MAXSUB> ORDER;  // on entry
} shown;

void describe() {
  const std::int32_t n = shown.NSUB;
  std::fprintf(stderr, "MAXSUB %d NSUB %d IWORST %d ORDPOS %d on entry; J %d\n", shown.MAXSUB, n,
               shown.IWORST, shown.ORDPOS, maintained_length(shown.MAXSUB, n));
  for (std::int32_t place = 1; place <= n; ++place) {
    const std::int32_t before = shown.ORDER(place);
    const std::int32_t after = ORDER(place);
    std::fprintf(stderr, "  place %3d: before %3d (%a)  after %3d (%a)\n", place, before,
                 before >= 1 && before <= n ? SUBERR(before) : 0.0, after,
                 after >= 1 && after <= n ? SUBERR(after) : 0.0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  oscillg_fuzz::prepare_target(&describe);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const std::int32_t MAXSUB = in.byte() < 128 ? QAGS_MAXSUB : in.in_range(2, QAGS_MAXSUB);
  // How far the bisections go: often to the full list, else to a point of the input's choice.
  const std::int32_t LAST = in.byte() < 64 ? MAXSUB : in.in_range(2, MAXSUB);

  // The first application of the rule: one subinterval.
  SUBERR(1) = estimate(in, 1.0);
  ORDER(1) = 1;
  double WORSTERR = SUBERR(1);

  static std::uint64_t call = 0;
  for (std::int32_t NSUB = 2; NSUB <= LAST; ++NSUB) {
    // The caller picks the subinterval to bisect from the part kept in order.
    const std::int32_t kept = maintained_length(MAXSUB, NSUB - 1);
    std::int32_t ORDPOS = in.byte() % 4 != 0 ? 1 : in.in_range(1, kept);
    std::int32_t IWORST = ORDER(ORDPOS);
    const double parent = SUBERR(IWORST);
    double first = estimate(in, parent);
    double second = estimate(in, parent);
    if (first < second) std::swap(first, second);
    SUBERR(IWORST) = first;
    SUBERR(NSUB) = second;

    const std::int32_t ORDPOS_in = ORDPOS;
    shown.MAXSUB = MAXSUB;
    shown.NSUB = NSUB;
    shown.IWORST = IWORST;
    shown.ORDPOS = ORDPOS;
    shown.ORDER = ORDER;
    QSORT(MAXSUB, NSUB, IWORST, WORSTERR, ArrayRef<const double>(SUBERR, NSUB),
          ArrayRef<std::int32_t>(ORDER, NSUB), ORDPOS);

    const std::int32_t J = maintained_length(MAXSUB, NSUB);
    ++call;
    for (std::int32_t place = 1; place <= J; ++place) {
      const std::int32_t k = ORDER(place);
      REQUIRE(k >= 1 && k <= NSUB);
      if (place > 1) REQUIRE(SUBERR(ORDER(place - 1)) >= SUBERR(k));
      if (J == NSUB) {
        REQUIRE(seen(k) != call);  // no subinterval twice, so all of 1..NSUB
        seen(k) = call;
      }
    }
    REQUIRE(ORDPOS >= 1 && ORDPOS <= ORDPOS_in);
    REQUIRE(IWORST == ORDER(ORDPOS));
    REQUIRE(oscillg_fuzz::same_bits(WORSTERR, SUBERR(IWORST)));
    if (NSUB == 2) REQUIRE(ORDER(1) == 1 && ORDER(2) == 2);
  }
  return 0;
}
