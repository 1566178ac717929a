#!/usr/bin/env python3
"""Reference values of the integrand F for tests/integrand_test.cpp.

An independent model of F(X) = (exp(-X) sin(X)) J0(BESARG), BESARG = sqrt(X) 20,
in mpmath, used as arbitrary-precision arithmetic only:

- sqrt(X), exp(-X) and sin(X) at 300 bits, each rounded to a 64-bit
  significand (round to nearest, ties to even) as the extended intermediates
  are; BESARG = sqrt(X) * 20 and every product rounded to 64 bits likewise;
  stored values (BESARG, J0, the result) rounded to 53 bits;
- J0 by its power series, sum over k of (-1)^k (x/2)^(2k) / (k!)^2, at 140
  significant digits (the largest term for x near 120 is about 1e52), checked
  against the integral (1/pi) * integral over [0, pi] of cos(x sin t) dt by
  tanh-sinh quadrature at 40 digits; the double nearest it is the J0 the
  model multiplies by.

Run with mpmath 1.3.0 (Debian's python3-mpmath):

    python3 tests/integrand_reference.py X ...

for each X (a double, written exactly) it prints one row of the reference
table: X, BESARG, J0(BESARG) and F(X), as C++ hexadecimal literals. None of
the values is subnormal, which the model does not emulate.
"""
import sys

from mpmath import mp, mpf, cos, exp, pi, quad, sin, sqrt

mp.prec = 300


def r64(v):
    with mp.workprec(64):
        return +v


def r53(v):
    with mp.workprec(53):
        return +v


def j0_series(x, digits=140):
    with mp.workdps(digits):
        x = mpf(x)
        q = (x / 2) ** 2
        term = mpf(1)
        total = mpf(1)
        k = 0
        while True:
            k += 1
            term = -term * q / (k * k)
            total += term
            if k > q and abs(term) < mpf(10) ** (-digits):
                return +total


def j0_integral(x):
    with mp.workdps(40):
        x = mpf(x)
        return quad(lambda t: cos(x * sin(t)), [0, pi / 2, pi]) / pi


def row(X):
    x = mpf(X)
    besarg = r53(r64(r64(sqrt(x)) * 20))
    j = j0_series(besarg)
    check = j0_integral(besarg)
    if abs(j - check) > mpf(10) ** -30:
        raise SystemExit(f"J0({float(besarg)!r}): series and integral disagree")
    bj0 = r53(j)
    value = r53(r64(r64(r64(exp(-x)) * r64(sin(x))) * bj0))
    return [float(v).hex() for v in (x, besarg, bj0, value)]


if __name__ == "__main__":
    for arg in sys.argv[1:]:
        X = float(arg)
        print("      {" + ", ".join(row(X)) + "},  // X = " + repr(X))
