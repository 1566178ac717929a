#!/usr/bin/env python3
"""Bit patterns for tests/qext_test.cpp (RoundingPointsMatchAnEmulationOfTheArithmetic,
CandidateErrorIsSummedLeftToRightAndRoundedOnce).

An independent model of DQEXT's arithmetic in mpmath: every operation of a
formula carried with a 64-bit significand (exponent unbounded, which covers the
x87 extended range these inputs reach), every stored value rounded to the
nearest double. Feeds, from count 3, the partial sums of 1 - 1/2 + 1/3 - ...
(formed in double; elements 1 ... 25), the square roots of 1 ... 14, the
partial sums of ((k j mod 97) - 48) / (97 j) for k = 1 and 16 (elements
1 ... 16), and the partial sums of a geometric series with ratio 0.5 + 11 *
0.0001 starting at 1.0E-300 (whose error floors are subnormal), and prints,
per call, the element number, the count after the call and the bit patterns
of EXTRES and EXTERR; then the same for one call on each table of LOADED.

    python3 tests/qext_emulation.py        # 64-bit intermediates (the rule)
    python3 tests/qext_emulation.py 53     # all-double, for comparison
"""
import math
import struct
import sys
from fractions import Fraction

from mpmath import fabs, mp, mpf

RELPREC = struct.unpack('>d', bytes.fromhex('3CD203AF9EE75616'))[0]
OVERLIM = struct.unpack('>d', bytes.fromhex('7FEFFFFFFFFFFFFB'))[0]


def X(v):  # a stored double entering a formula
    return mpf(v)


def st(v):  # a value stored: rounded to the nearest double, subnormals too
    v = mpf(v)
    if not v:
        return 0.0
    sign, man, exp, _ = v._mpf_
    exact = Fraction(-int(man) if sign else int(man)) * (Fraction(2) ** int(exp))
    return float(exact)  # correctly rounded, also below the normal range


def dqext(T, n, L, ncalls):
    """One call on the table T (cells 1 ... 52), count n, LAST3 L (cells 1 ... 3)
    and the call count after its increment; returns the count, EXTRES and EXTERR."""
    N = n
    err, res = OVERLIM, T[N]
    T[N + 2] = T[N]
    M = (N - 1) // 2
    T[N] = OVERLIM
    K = N
    converged = False
    for i in range(1, M + 1):
        D, C, U = T[K + 2], T[K - 1], T[K - 2]
        dD = st(X(D) - C); eD = abs(dD); tD = st(max(fabs(X(D)), fabs(X(C))) * RELPREC)
        dU = st(X(C) - U); eU = abs(dU); tU = st(max(fabs(X(C)), fabs(X(U))) * RELPREC)
        if eD <= tD and eU <= tU:
            res, err, converged = D, st(X(eD) + eU), True
            break
        W = T[K]
        dW = st(X(C) - W); eW = abs(dW); tW = st(max(fabs(X(C)), fabs(X(W))) * RELPREC)
        if eW <= tW or eD <= tD or eU <= tU:
            n = 2 * i - 1
            break
        sigma = st(1 / X(dW) + 1 / X(dD) - 1 / X(dU))
        if fabs(X(sigma) * C) <= 1.0e-4:
            n = 2 * i - 1
            break
        R = st(X(C) + 1 / X(sigma))
        T[K] = R
        K -= 2
        e = st(X(eD) + fabs(X(R) - D) + eU)
        if e <= err:
            err, res = e, R
    if not converged:
        if n == 50:
            n = 49
        b = 1 if N % 2 else 2
        for _ in range(M + 1):
            T[b] = T[b + 2]
            b += 2
        if n != N:
            for j in range(1, n + 1):
                T[j] = T[N - n + j]
        if ncalls < 4:
            L[ncalls] = res
            err = OVERLIM
        else:
            err = st(fabs(X(res) - L[3]) + fabs(X(res) - L[2]) + fabs(X(res) - L[1]))
            L[1], L[2], L[3] = L[2], L[3], res
    err = st(max(X(err), fabs(X(res)) * RELPREC * 0.5))
    return n, res, err


def walk(seq):
    T = [0.0] * 53  # cells 1 ... 52
    L = [0.0] * 4   # cells 1 ... 3
    n = ncalls = 0
    for element, x in enumerate(seq, start=1):
        n += 1
        T[n] = x
        if n < 3:
            continue
        ncalls += 1
        n, res, err = dqext(T, n, L, ncalls)
        yield element, n, res, err


def loaded(cells):
    """A first call on a table loaded with `cells` (count = their number)."""
    T = [0.0] * 53
    T[1:len(cells) + 1] = cells
    return dqext(T, len(cells), [0.0] * 4, 1)


# Tables whose candidate errors |D - C| + |R - D| + |C - U| of the two scan
# steps are so close that rounding them otherwise (regrouped, or |R - D|
# rounded to double first) picks the other step's entry.
LOADED = [
    ['0x1.3c24ae84496bp-4', '0x1.f32340e3fb94dp-4', '0x1.2414a7f9afb46p+9', '0x1.21c7630dffe88p+9',
     '0x1.e149338cb5398p-5'],
    ['-0x1.975730c2d6719p-1', '0x1.ce6dbd7612edp-3', '0x1.a39c22eb3fdb5p-3', '0x1.fd670e6b23826p+0',
     '0x1.e4f200b75f5f7p-1'],
]


def main():
    mp.prec = int(sys.argv[1]) if len(sys.argv) > 1 else 64
    s, ln2 = 0.0, []
    for j in range(1, 26):
        s = s + (1.0 if j % 2 else -1.0) / j
        ln2.append(s)
    roots = [math.sqrt(j) for j in range(1, 15)]
    residues = {}
    for k in (1, 16):
        s, residues[k] = 0.0, []
        for j in range(1, 17):
            s = s + float((j * k) % 97 - 48) / (97.0 * j)
            residues[k].append(s)
    s, p, tiny = 0.0, 1.0e-300, []
    for j in range(1, 17):
        p = p * (0.5 + 11 * 0.0001)
        s = s + p
        tiny.append(s)
    for name, seq in (('ln 2 partial sums', ln2), ('square roots', roots),
                      ('residues k = 1', residues[1]), ('residues k = 16', residues[16]),
                      ('tiny geometric', tiny)):
        print(f'// {name}')
        for j, n, res, err in walk(seq):
            hexes = [struct.pack('>d', v).hex().upper() for v in (res, err)]
            print(f'      {{{j}, {n}, 0x{hexes[0]}u, 0x{hexes[1]}u}},')
    print('// loaded tables of five cells, one call')
    for cells in LOADED:
        n, res, err = loaded([float.fromhex(c) for c in cells])
        hexes = [struct.pack('>d', v).hex().upper() for v in (res, err)]
        print(f'      {{{{{", ".join(cells)}}}, {n}, 0x{hexes[0]}u, 0x{hexes[1]}u}},')


if __name__ == '__main__':
    main()
