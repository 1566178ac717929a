// QMACO: the machine constants of the real type (IEEE 754 double) on which
// QAGS, QK21 and DQEXT base their tests (bit patterns in qmaco.cpp).
//
// Arguments (all by reference, output only, stored in this order):
//   RELPREC   relative precision, 1.0E-15 (not the spacing of doubles at 1)
//   UNDERLIM  underflow limit, the largest subnormal double (2^52 - 1) 2^-1074
//   OVERLIM   overflow limit, (2^53 - 5) 2^971, four units in the last place
//             below the largest finite double
// No codes, no inputs. State: none; every call stores the same three values.
// Safe to call from anywhere, any number of times.
#pragma once

namespace oscillg {

void QMACO(double& RELPREC, double& UNDERLIM, double& OVERLIM);

}  // namespace oscillg
