// The one output format of the examples, which tools/check-package reads:
//
//   LABEL: value=V error=E evaluations=N code=C hex=V/E [more name=value pairs]
//
// V (the integral's approximation) and E (its error estimate) appear twice,
// in decimal with 17 significant digits and in hexadecimal (%a); either gives
// the double exactly, the second makes a change in the last bit plain to see.
// LABEL has no spaces. N is the integrand evaluations, C the termination code
// (0: the target was met).
#pragma once

#include <cstdint>
#include <cstdio>

inline void print_line(const char* label, double value, double error, std::int32_t evaluations,
                       std::int32_t code, const char* more = "") {
  std::printf("%s: value=%.17g error=%.17g evaluations=%d code=%d hex=%a/%a%s\n", label, value,
              error, static_cast<int>(evaluations), static_cast<int>(code), value, error, more);
}
