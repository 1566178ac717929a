// EpsilonAlgorithm: DQEXT's protocol on an owned state (see epsilon.hpp).
#include "extrapolation/epsilon.hpp"

#include <stdexcept>

#include "runtime/checked.hpp"

namespace oscillg {

void EpsilonAlgorithm::append(const double element) {
  if (NTAB >= CAPACITY) {
    throw std::length_error("oscillg::EpsilonAlgorithm: the table already holds 50 elements");
  }
  NTAB = checked_add(NTAB, 1);
  EXTAB(NTAB) = element;
}

Extrapolation EpsilonAlgorithm::add(const double element) {
  append(element);
  DQEXT(NTAB, EXTAB, EXTRES, EXTERR, LAST3, NCALLS);
  return {EXTRES, EXTERR};
}

}  // namespace oscillg
