// Fuzz target for DQEXT: random sequences fed by the callers' protocol.
//
// The input chooses how many elements are stored before the first call (0 to
// 49), the initial LAST3 (zeros, as before the first call of a run, or values
// left by an earlier user of the array) and the elements: raw finite doubles,
// repeats, zeros, partial sums of geometric series, small integers, values a
// few units in the last place apart. Then, element by element: the count goes
// up by one, the element is stored in cell NTAB and DQEXT is called; the next
// element goes after the count as DQEXT left it. The input ends when a count
// would exceed 50 or the bytes run out.
//
// Checked on every call, with n the count on entry and x the new element:
// - the count afterwards: n if n < 3; otherwise n, or odd and at most
//   2 * ((n - 1) / 2) - 1 (an irregularity exit at scan step i leaves 2i - 1),
//   or 49 when n = 50;
// - below 3: EXTRES = x, EXTERR = OVERLIM, the table and LAST3 untouched;
// - x is cell NTAB afterwards, or still parked in cell n + 2 after a
//   convergence return (count n);
// - NCALLS went up by one; EXTERR is not below the floor |EXTRES| * RELPREC / 2;
// - a subscript outside the table ends the run (a crash for the fuzzer);
// - cells above the count carry nothing into a later call: a second state
//   whose cells above the count hold NaNs gives bit for bit the same results;
// - EXTRES, EXTERR and the table stay finite while every element and every
//   LAST3 value is at most FINITE_BOUND in magnitude. An entry R = C + 1/SIGMA
//   is formed only when |SIGMA * C| > 1.0E-4, so |R| < (1 + 1.0E4) |C|, and
//   with at most 24 columns the table stays below about 1.0E96 times the
//   largest element; nearer the overflow limit DQEXT may return infinities.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "extrapolation/qext.hpp"
#include "fuzz/fuzz_support.hpp"
#include "runtime/extended.hpp"
#include "runtime/qmaco.hpp"

using namespace oscillg;
using oscillg_fuzz::Bytes;
using oscillg_fuzz::same_bits;

namespace {

constexpr std::int32_t MAXTAB = 50;
constexpr double FINITE_BOUND = 1.0E200;
constexpr int MAX_CALLS = 1000;

struct State {
  std::int32_t NTAB = 0;
  EpsilonTable EXTAB{};
  double EXTRES = 0.0;
  double EXTERR = 0.0;
  LastThree LAST3{};
  std::int32_t NCALLS = 0;
};

// Makes the elements of one sequence from the input.
class Sequence {
 public:
  explicit Sequence(Bytes& in) : in_(in) {}

  double next() {
    double x = 0.0;
    switch (in_.byte() % 8) {
      case 0:
        x = in_.raw_double();
        if (!std::isfinite(x)) x = 0.0;
        break;
      case 1:
        x = last_;
        break;
      case 2:
        x = 0.0;
        break;
      case 3:  // partial sums of a geometric series with a ratio from the input
        if (in_.byte() % 4 == 0) {
          term_ = static_cast<double>(in_.byte()) - 128.0;
          ratio_ = 2.0 * in_.unit() - 1.0;
        }
        x = last_ + term_;
        term_ = term_ * ratio_;
        break;
      case 4:
        x = static_cast<double>(in_.byte() % 8) - 4.0;
        break;
      case 5:
        x = last_ * (1.0 + 1.0E-14 * (static_cast<double>(in_.byte()) - 128.0));
        break;
      case 6:
        x = std::nextafter(last_, in_.byte() % 2 ? 1.0E300 : -1.0E300);
        break;
      default:  // alternating about a limit
        x = limit_ + (in_.byte() % 2 ? 1.0 : -1.0) * std::ldexp(1.0, -(in_.byte() % 64));
        break;
    }
    if (!std::isfinite(x)) x = 0.0;
    last_ = x;
    if (!(std::fabs(x) <= FINITE_BOUND)) bounded_ = false;
    return x;
  }
  bool bounded() const { return bounded_; }

 private:
  Bytes& in_;
  double last_ = 0.0;
  double term_ = 1.0;
  double ratio_ = 0.5;
  double limit_ = 1.0;
  bool bounded_ = true;
};

bool same_state(const State& a, const State& b) {
  if (a.NTAB != b.NTAB || a.NCALLS != b.NCALLS) return false;
  if (!same_bits(a.EXTRES, b.EXTRES) || !same_bits(a.EXTERR, b.EXTERR)) return false;
  for (std::int32_t k = 1; k <= 3; ++k)
    if (!same_bits(a.LAST3(k), b.LAST3(k))) return false;
  for (std::int32_t k = 1; k <= a.NTAB; ++k)
    if (!same_bits(a.EXTAB(k), b.EXTAB(k))) return false;
  return true;
}

// The call at hand, for the message of a failed property.
State shown_before;
const State* shown_after = nullptr;

void print_state(const char* title, const State& s, std::int32_t cells) {
  std::fprintf(stderr, "%s: NTAB %d NCALLS %d EXTRES %a EXTERR %a LAST3 %a %a %a\n", title, s.NTAB,
               s.NCALLS, s.EXTRES, s.EXTERR, s.LAST3(1), s.LAST3(2), s.LAST3(3));
  for (std::int32_t k = 1; k <= cells; ++k) std::fprintf(stderr, "  EXTAB(%d) = %a\n", k, s.EXTAB(k));
}

void describe() {
  print_state("before the call", shown_before, shown_before.NTAB);
  if (shown_after) print_state("after the call", *shown_after, shown_after->NTAB);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  oscillg_fuzz::prepare_target(&describe);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  double RELPREC;
  double UNDERLIM;
  double OVERLIM;
  QMACO(RELPREC, UNDERLIM, OVERLIM);

  Bytes in(data, size);
  Sequence sequence(in);
  State a;
  a.NTAB = in.byte() % MAXTAB;
  if (in.byte() % 2 == 1) {
    for (std::int32_t k = 1; k <= 3; ++k) {
      a.LAST3(k) = sequence.next();
    }
  }
  for (std::int32_t k = 1; k <= a.NTAB; ++k) a.EXTAB(k) = sequence.next();
  a.NCALLS = 0;
  State b = a;

  for (int call = 0; call < MAX_CALLS && !in.empty() && a.NTAB < MAXTAB; ++call) {
    const double x = sequence.next();
    const std::int32_t n = a.NTAB + 1;
    a.NTAB = n;
    a.EXTAB(n) = x;
    b.NTAB = n;
    b.EXTAB(n) = x;
    for (std::int32_t k = n + 1; k <= EXTAB_CELLS; ++k)
      b.EXTAB(k) = std::numeric_limits<double>::quiet_NaN();
    const State before = a;
    shown_before = a;
    shown_after = &a;

    DQEXT(a.NTAB, a.EXTAB, a.EXTRES, a.EXTERR, a.LAST3, a.NCALLS);
    DQEXT(b.NTAB, b.EXTAB, b.EXTRES, b.EXTERR, b.LAST3, b.NCALLS);

    REQUIRE(same_state(a, b));
    REQUIRE(a.NCALLS == before.NCALLS + 1);
    const std::int32_t after = a.NTAB;
    if (n < 3) {
      REQUIRE(after == n);
      REQUIRE(same_bits(a.EXTRES, x));
      REQUIRE(same_bits(a.EXTERR, OVERLIM));
      REQUIRE(same_state(a, State{before.NTAB, before.EXTAB, a.EXTRES, a.EXTERR, before.LAST3,
                                  a.NCALLS}));
    } else {
      const std::int32_t shortest_odd_limit = 2 * ((n - 1) / 2) - 1;
      REQUIRE(after == n || (after % 2 == 1 && after >= 1 && after <= shortest_odd_limit) ||
              (n == MAXTAB && after == MAXTAB - 1));
      REQUIRE(same_bits(a.EXTAB(after), x) || (after == n && same_bits(a.EXTAB(n + 2), x)));
    }
    REQUIRE(!std::isnan(a.EXTERR));
    // The floor as DQEXT stores it: formed in extended precision, rounded to double.
    REQUIRE(a.EXTERR >= dbl(abs(ext(a.EXTRES)) * RELPREC * 0.5));
    if (sequence.bounded()) {
      REQUIRE(std::isfinite(a.EXTRES) && std::isfinite(a.EXTERR));
      for (std::int32_t k = 1; k <= after; ++k) REQUIRE(std::isfinite(a.EXTAB(k)));
    }
  }
  return 0;
}
