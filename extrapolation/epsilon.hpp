// oscillg::EpsilonAlgorithm: the epsilon algorithm DQEXT (extrapolation/qext.hpp)
// on a state the caller owns, with DQEXT's protocol built in.
//
//   oscillg::EpsilonAlgorithm series;
//   series.append(s1);                          // stored, not extrapolated
//   series.append(s2);
//   oscillg::Extrapolation e = series.add(s3);  // stored and extrapolated
//   ... e.value, e.error
//
// append stores the next element of the sequence; add stores it and calls
// DQEXT, then takes back the count as DQEXT left it (possibly lowered: the
// next element goes into the cell after it). The program's series loop
// extrapolates once the table holds three elements: it calls add when
// count() is 2 or more before the element, append otherwise (so after DQEXT
// has lowered the count to 1, the next element is only appended).
// The error estimate is OVERLIM during the first three calls unless the scan
// converges. The table holds 50 elements: append or add on a full one throws
// std::length_error (DQEXT leaves at most 49 except after a convergence at 50).
//
// State: the six arguments of DQEXT, zero when constructed; a copy is an
// independent state. No two threads may use one object at once; separate
// objects share nothing.
#pragma once

#include <cstdint>

#include "extrapolation/qext.hpp"

namespace oscillg {

struct Extrapolation {
  double value;  // EXTRES, the extrapolated limit
  double error;  // EXTERR, its error estimate
};

class EpsilonAlgorithm {
 public:
  static constexpr std::int32_t CAPACITY = 50;  // elements the table holds

  void append(double element);
  Extrapolation add(double element);

  std::int32_t count() const noexcept { return NTAB; }   // elements in the table
  std::int32_t calls() const noexcept { return NCALLS; }  // DQEXT calls made

 private:
  std::int32_t NTAB = 0;
  EpsilonTable EXTAB{};
  double EXTRES = 0.0;
  double EXTERR = 0.0;
  LastThree LAST3{};
  std::int32_t NCALLS = 0;
};

}  // namespace oscillg
