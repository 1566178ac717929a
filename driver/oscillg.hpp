// The integrand of oscillg and its main program (see oscillg.cpp).
#pragma once

namespace oscillg {

// F(X) = exp(-X) sin(X) J0(20 sqrt(X)).
double F(const double& X);

// The main program: integrates F over the half line as a series, writes the
// report file and the stop message. Returns the process exit status (0);
// every failure ends the run through the fatal run-time error instead.
int OSCILLG();

}  // namespace oscillg
