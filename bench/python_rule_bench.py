#!/usr/bin/env python3
"""The cost of one application of the 21-point rule from Python, with a
scalar integrand (21 Python calls) and with vectorized ones (one call with a
NumPy array of the 21 abscissae).

Each measurement is one Integrator.integrate call over [0, 1] that meets
its target with the first rule application (21 evaluations, checked before
timing, as is that every form of an integrand gives the same bits): on
1 / (1 + x^2), three operations per abscissa, and on J0(x) by 30 terms of
its power series, some 150 operations per abscissa. The same call with a NaN tolerance (an
input error: nothing evaluated) is the cost of the call itself, which is
subtracted to give the rule's cost. Each figure is the median, over
--repeat runs, of the mean time of --number calls (time.perf_counter).

Run with the module on the path, pinned to one core, e.g.

    PYTHONPATH=build/default/python taskset -c 2 /usr/bin/python3 bench/python_rule_bench.py
"""

import argparse
import statistics
import time

import numpy as np

import oscillg


def rational(x):
    return 1.0 / (1.0 + x * x)


def j0_series(x):
    """J0(x) = sum over k of (-x^2/4)^k / (k!)^2, 30 terms; + - * / only, so
    the scalar and the NumPy form round alike."""
    q = x * x / 4.0
    term = 1.0 + 0.0 * x  # 1.0, or an array of ones
    total = term
    for k in range(1, 31):
        term = -term * q / (k * k)
        total = total + term
    return total


def per_call(call, number, repeat):
    """Median over `repeat` runs of the mean seconds per call of `number` calls."""
    means = []
    for _ in range(repeat):
        start = time.perf_counter()
        for _ in range(number):
            call()
        means.append((time.perf_counter() - start) / number)
    return statistics.median(means)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--number", type=int, default=2000, help="calls per run (2000)")
    parser.add_argument("--repeat", type=int, default=15, help="runs (15)")
    options = parser.parse_args()

    families = {
        "1/(1+x^2)": [
            ("scalar: a Python function, 21 calls", rational, False),
            ("vectorized: NumPy on the array, 1 call", rational, True),
            ("vectorized: a list of 21 floats, 1 call",
             lambda xs: [rational(x) for x in xs.tolist()], True),
        ],
        "J0, 30 terms": [
            ("scalar: a Python function, 21 calls", j0_series, False),
            ("vectorized: NumPy on the array, 1 call", j0_series, True),
        ],
    }
    integrator = oscillg.Integrator()
    nan = float("nan")
    for family, forms in families.items():
        first = integrator.integrate(forms[0][1], 0.0, 1.0)
        for name, f, vectorized in forms:
            r = integrator.integrate(f, 0.0, 1.0, vectorized=vectorized)
            assert r.evaluations == 21 and r.code is oscillg.Code.Met, (family, name, r)
            assert (r.value, r.error) == (first.value, first.error), (family, name)

    print(f"oscillg {oscillg.__version__}, NumPy {np.__version__}; median of {options.repeat} "
          f"runs of {options.number} calls")
    print(f"{'integrand':58} {'integrate call':>15} {'one rule':>12}")
    call_only = per_call(lambda: integrator.integrate(rational, 0.0, 1.0, nan, nan),
                         options.number, options.repeat)
    print(f"{'the call alone (NaN tolerance: nothing evaluated)':58} {call_only * 1e6:12.2f} us")
    for family, forms in families.items():
        for name, f, vectorized in forms:
            whole = per_call(lambda: integrator.integrate(f, 0.0, 1.0, vectorized=vectorized),
                             options.number, options.repeat)
            print(f"{family + ', ' + name:58} {whole * 1e6:12.2f} us "
                  f"{(whole - call_only) * 1e6:9.2f} us")


if __name__ == "__main__":
    main()
