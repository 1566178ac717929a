#!/usr/bin/env python3
"""Reference values of the 21-point Gauss-Kronrod rule for tests/qk21_test.cpp.

An independent model of the rule's arithmetic in mpmath: every operation is
carried with a 64-bit significand (mp.prec = 64, round to nearest, ties to
even) and every stored value is rounded to 53 bits. The nodes and weights are
taken from their 16-digit decimal literals, converted to the nearest double
by Python itself. Run with Debian's python3-mpmath:

    python3 tests/qk21_reference.py

and paste the printed rows into the reference table of tests/qk21_test.cpp;
the comment of a row says what determines ERREST (the raw difference, its
sharpened value, DEVINT itself, or the floor). None of the cases
produces a subnormal intermediate, which this model does not emulate.
"""
import struct

from mpmath import mp, mpf, libmp

mp.prec = 64

KNODE = [0.9956571630258081, 0.9739065285171717, 0.9301574913557082, 0.8650633666889845,
         0.7808177265864169, 0.6794095682990244, 0.5627571346686047, 0.4333953941292472,
         0.2943928627014602, 0.1488743389816312, 0.0]
KWEIGHT = [0.01169463886737187, 0.03255816230796473, 0.05475589657435200, 0.07503967481091995,
           0.09312545458369761, 0.1093871588022976, 0.1234919762620659, 0.1347092173114733,
           0.1427759385770601, 0.1477391049013385, 0.1494455540029169]
GWEIGHT = [0.06667134430868814, 0.1494513491505806, 0.2190863625159820, 0.2692667193099964,
           0.2955242247147529]


def X(v):
    """A double (or an extended value) as an extended operand."""
    return mpf(v)


def dbl(e):
    """Round an extended value to the nearest double."""
    r = mpf(libmp.mpf_pos(mpf(e)._mpf_, 53, libmp.round_nearest))
    d = float(r)
    assert mpf(d) == r and (d == 0.0 or abs(d) >= 2.0 ** -1022), "subnormal or inexact"
    return d


def rule(f, a, b):
    RELPREC, UNDERLIM = 1.0e-15, 2.225073858507201e-308
    c = dbl((X(a) + b) * 0.5)
    h = dbl((X(b) - a) * 0.5)
    habs = abs(h)
    left, right = [0.0] * 11, [0.0] * 11
    G = 0.0
    fc = f(c)
    K = dbl(X(KWEIGHT[10]) * fc)
    ABSINT = abs(K)

    def pair(j):
        d = dbl(X(h) * KNODE[j - 1])
        u = f(dbl(X(c) - d))
        v = f(dbl(X(c) + d))
        left[j], right[j] = u, v
        return u, v, dbl(X(u) + v)

    for k in range(1, 6):
        j = 2 * k
        u, v, s = pair(j)
        G = dbl(X(G) + X(GWEIGHT[k - 1]) * s)
        K = dbl(X(K) + X(KWEIGHT[j - 1]) * s)
        ABSINT = dbl(X(ABSINT) + X(KWEIGHT[j - 1]) * (abs(X(u)) + abs(X(v))))
    for k in range(1, 6):
        j = 2 * k - 1
        u, v, s = pair(j)
        K = dbl(X(K) + X(KWEIGHT[j - 1]) * s)
        ABSINT = dbl(X(ABSINT) + X(KWEIGHT[j - 1]) * (abs(X(u)) + abs(X(v))))
    m = dbl(X(K) * 0.5)
    DEVINT = dbl(X(KWEIGHT[10]) * abs(X(fc) - m))
    for j in range(1, 11):
        DEVINT = dbl(X(DEVINT) + X(KWEIGHT[j - 1]) * (abs(X(left[j]) - m) + abs(X(right[j]) - m)))
    INTEGRAL = dbl(X(K) * h)
    ABSINT = dbl(X(ABSINT) * habs)
    DEVINT = dbl(X(DEVINT) * habs)
    ERREST = dbl(abs((X(K) - G) * h))
    how = "raw"
    if DEVINT != 0 and ERREST != 0:
        q = (X(200.0) * ERREST) / DEVINT
        p = q ** X(1.5)
        how = "DEVINT" if p >= 1 else "sharpened"
        ERREST = dbl(X(DEVINT) * min(X(1), p))
    t = dbl(X(50.0) * RELPREC)
    if ABSINT > X(UNDERLIM) / t:
        floor = X(t) * ABSINT
        if floor > ERREST:
            how = "floor"
        ERREST = dbl(max(floor, X(ERREST)))
    return INTEGRAL, ERREST, ABSINT, DEVINT, how


def runge(x):  # 1 / (1 + x x)
    return dbl(X(1.0) / (X(1.0) + X(x) * x))


def peak(x):  # 1 / (1.0E-4 + x x)
    return dbl(X(1.0) / (X(1.0e-4) + X(x) * x))


def step(x):  # 1 for x < 0.3, else 0
    return 1.0 if x < 0.3 else 0.0


def power20(x):  # x^20 by 19 extended multiplications
    p = X(x)
    for _ in range(19):
        p = p * x
    return dbl(p)


def cubic(x):  # ((x - 0.25) x - 0.5) x, of both signs
    return dbl(((X(x) - 0.25) * x - 0.5) * x)


CASES = [
    ("runge", runge, 2.0, 3.0),
    ("runge", runge, -0.75, 1.5),
    ("runge", runge, 0.0761781558591553, 0.187217516976738),
    ("peak", peak, -1.0, 1.0),
    ("peak", peak, -0.3, 0.7),
    ("step", step, 0.0, 1.0),
    ("power20", power20, 0.0, 1.0),
    ("power20", power20, -0.5, 1.25),
    ("runge", runge, 0.0, 1.0),
    ("runge", runge, -3.0, 0.125),
    ("runge", runge, 10.0, 10.5),
    ("runge", runge, 0.1, 0.35),
    ("cubic", cubic, -1.0, 1.5),
    ("cubic", cubic, 0.2, 0.9),
    ("cubic", cubic, -0.6, -0.1),
    ("peak", peak, 0.01, 0.2),
    # The sharpened estimate where (200 ERREST) / DEVINT, formed in this
    # order, rounds differently from 200 (ERREST / DEVINT).
    ("peak", peak, 0.037710000000000021, 0.23984000000000003),
]

def bits(v):
    return "0x%016X" % struct.unpack(">Q", struct.pack(">d", v))[0]


if __name__ == "__main__":
    for name, f, a, b in CASES:
        r = rule(f, a, b)
        print('      {"%s", %s, %r, %r, %s},  // %s' % (name, name, a, b, ", ".join(bits(v) for v in r[:4]), r[4]))
