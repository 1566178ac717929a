"""Shared by the tests of the Python module: the C++ results they compare
with, as the program python_reference.cpp prints them, and the integrands
that program uses, written here in Python with the same operations in the
same order, as plain functions and as NumPy functions of the 21 abscissae."""

import collections
import math
import struct

import numpy as np


def bits(x):
    """The 64 bits of a double, to compare values bit for bit (NaN included)."""
    return struct.unpack("<Q", struct.pack("<d", x))[0]


SCALAR = {
    "rational": lambda x: 1.0 / (1.0 + x * x),
    "inverse_sqrt": lambda x: 1.0 / math.sqrt(x),
    "peak": lambda x: 1.0 / ((x - 0.3) * (x - 0.3) + 1.0e-6),
    "reciprocal": lambda x: 1.0 / x,
    "log_like": lambda x: math.sqrt(x) / (x * x + 0.01) - 1.0 / (x + 0.5),
    "overflow": lambda x: x * 1.0e300 * 1.0e300,
    "power": lambda x: x * x * math.sqrt(math.sqrt(math.sqrt(math.sqrt(x)))),
}


def _quiet(f):
    """f with NumPy's warnings on overflow off (the integrand 'overflow')."""
    def g(x):
        with np.errstate(over="ignore"):
            return f(x)
    return g


VECTORIZED = {
    "rational": lambda x: 1.0 / (1.0 + x * x),
    "inverse_sqrt": lambda x: 1.0 / np.sqrt(x),
    "peak": lambda x: 1.0 / ((x - 0.3) * (x - 0.3) + 1.0e-6),
    "reciprocal": lambda x: 1.0 / x,
    "log_like": lambda x: np.sqrt(x) / (x * x + 0.01) - 1.0 / (x + 0.5),
    "overflow": _quiet(lambda x: x * 1.0e300 * 1.0e300),
    "power": lambda x: x * x * np.sqrt(np.sqrt(np.sqrt(np.sqrt(x)))),
}

Call = collections.namedtuple(
    "Call", "group integrand lower upper abs_tol rel_tol limit value error evaluations code")
Jbess = collections.namedtuple("Jbess", "x n acc value code")
Row = collections.namedtuple("Row", "step term partial_sum limit error evaluations")


class Reference:
    """The lines of python_reference, parsed (see python_reference.cpp)."""

    def __init__(self, text):
        self.calls = []          # Call, in the order made
        self.messages = {}       # code -> text
        self.sequences = {}      # name -> list of floats
        self.extrapolations = collections.defaultdict(list)  # name -> [(value, error)]
        self.jbess = []          # Jbess
        self.rows = []           # Row
        h = float.fromhex
        for line in text.splitlines():
            kind, _, rest = line.partition(" ")
            f = rest.split()
            if kind == "integrate":
                self.calls.append(Call(f[0], f[1], h(f[2]), h(f[3]), h(f[4]), h(f[5]), int(f[6]),
                                       h(f[7]), h(f[8]), int(f[9]), int(f[10])))
            elif kind == "message":
                code, _, text_ = rest.partition(" ")
                self.messages[int(code)] = text_
            elif kind == "sequence":
                self.sequences[f[0]] = [h(x) for x in f[1:]]
            elif kind == "extrapolation":
                self.extrapolations[f[0]].append(None if f[1] == "-" else (h(f[1]), h(f[2])))
            elif kind == "jbess":
                self.jbess.append(Jbess(h(f[0]), int(f[1]), h(f[2]), h(f[3]), int(f[4])))
            elif kind == "row":
                self.rows.append(Row(int(f[0]), h(f[1]), h(f[2]), h(f[3]), h(f[4]), int(f[5])))
            else:
                raise ValueError(f"python_reference printed an unknown line: {line!r}")

    def groups(self):
        """The calls grouped as made: {group: [Call, ...]}, in order."""
        groups = collections.OrderedDict()
        for call in self.calls:
            groups.setdefault(call.group, []).append(call)
        return groups

    def call(self, group, index=0):
        return self.groups()[group][index]


def same_result(result, call):
    """The module's Result equals the C++ one of `call`: value and error bit
    for bit, evaluation count and code."""
    return ((bits(result.value), bits(result.error), result.evaluations, int(result.code))
            == (bits(call.value), bits(call.error), call.evaluations, call.code))
