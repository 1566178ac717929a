// The integrand as the quadrature routines receive it: a plain function of one
// real argument, returning the value f(x), with no context or user data.
//
// Contract for every integrand passed to QAGS or QK21:
// - X is passed by reference and must only be read: for the centre of a rule
//   it is QK21's own working value, read again after the call.
// - The returned value is used as it is, infinite or NaN included; QAGS
//   reports a result that such a value has made non-finite with code 7.
// - QK21 calls it exactly 21 times per application, and QAGS counts its
//   evaluations from that, never by counting calls.
// - It must not call QAGS (whose storage is static) and runs in the caller's
//   thread.
#pragma once

namespace oscillg {

using INTEGRAND = double (*)(const double& X);

}  // namespace oscillg
