// Machine constants of the real type (see qmaco.cpp).
#pragma once

namespace oscillg {

void QMACO(double& RELPREC, double& UNDERLIM, double& OVERLIM);

}  // namespace oscillg
