#!/usr/bin/env python3
"""The oscillg Python module at work: integrals of Python functions (scalar,
vectorized with NumPy, nested), the epsilon algorithm on a slowly converging
series, a Bessel function, and the program's own computation in memory.

Each integral prints one line: its name, then result, error estimate,
evaluation count and code as name=value pairs.

Run it with the module on the path, from the repository root after the
build (the interpreter the build chose; Debian's python3 here):

    PYTHONPATH=build/default/python /usr/bin/python3 examples/python_example.py

or, after cmake --install build/default --prefix PREFIX, with
PYTHONPATH=PREFIX/lib/python3.11/dist-packages (the directory the
configuration step names).
"""

import math

import numpy as np

import oscillg


def show(name, result):
    print(f"{name}: result={result.value!r} error={result.error!r} "
          f"evaluations={result.evaluations} code={result.code.name}")


def main():
    # A Python function, called once per abscissa; 1/sqrt(x) is infinite at
    # 0, which the rule never evaluates. Value 2.
    show("1/sqrt(x) on [0, 1]", oscillg.integrate(lambda x: 1.0 / math.sqrt(x), 0.0, 1.0))

    # An oscillating integrand with a relative target. Value 2.
    show("sin(x) on [0, pi]", oscillg.integrate(math.sin, 0.0, math.pi, rel_tol=1e-12))

    # Vectorized: one call per rule application with the 21 abscissae as a
    # NumPy array. Value sqrt(pi) erf(5).
    show("exp(-x^2) on [-5, 5], vectorized",
         oscillg.integrate(lambda x: np.exp(-x * x), -5.0, 5.0, rel_tol=1e-12, vectorized=True))

    # Nested: the integrand integrates with an Integrator of its own (one
    # Integrator runs one integration at a time). Value (sqrt(pi) erf(1) / 2)^2.
    inner = oscillg.Integrator()

    def row_integral(y):
        return inner.integrate(lambda x: math.exp(-(x * x + y * y)), 0.0, 1.0, rel_tol=1e-12).value

    show("exp(-(x^2 + y^2)) on [0, 1]^2", oscillg.Integrator().integrate(row_integral, 0.0, 1.0,
                                                                         rel_tol=1e-11))

    # A list of subintervals too short for the target: look at the code.
    short = oscillg.Integrator(limit=4).integrate(lambda x: 1.0 / (x * x + 1e-6), -1.0, 1.0,
                                                  rel_tol=1e-12)
    print(f"a short list: code={short.code.name} ({short.message})")

    # The epsilon algorithm on the partial sums of 1 - 1/2 + 1/3 - ... = log 2:
    # the 20th partial sum is 0.024 off, the extrapolated limit is not.
    partial_sums, total = [], 0.0
    for k in range(20):
        total += (-1.0) ** k / (k + 1)
        partial_sums.append(total)
    value, error = oscillg.extrapolate(partial_sums)[-1]
    print(f"log 2 by extrapolation: result={value!r} error={error!r} "
          f"(partial sum {partial_sums[-1]!r}, log 2 = {math.log(2)!r})")

    # J_0(1) and the code of its computation (3: the accuracy 1e-28 is out of
    # reach, the usual end).
    j0, code = oscillg.jbess(1.0, 0)
    print(f"J0(1) = {j0!r} (code {code})")

    # The program's series, computed in memory: its last row.
    last = oscillg.program_rows()[-1]
    print(f"the program's integral after {last.step} pieces: {last.limit!r} "
          f"(error estimate {last.error!r}, {last.evaluations} evaluations)")
    print(oscillg.report_row(*last))


if __name__ == "__main__":
    main()
