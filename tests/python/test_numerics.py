"""oscillg.extrapolate, oscillg.jbess and oscillg.program_rows from Python:
the C++ results bit for bit, and the program's rows as its golden report
prints them."""

import math
import os

import numpy as np
import pytest

import oscillg
from reference import bits


def test_extrapolate_gives_the_cpp_epsilon_algorithm_bit_for_bit(reference):
    assert set(reference.sequences) == {"log2", "squares", "geometric", "lowering", "to_one", "two"}

    def as_bits(entries):
        return [None if e is None else (bits(e[0]), bits(e[1])) for e in entries]

    for name, sequence in reference.sequences.items():
        expected = reference.extrapolations[name]
        assert len(expected) == len(sequence)
        # Any iterable of numbers: a list, a tuple, a NumPy array, a generator.
        for given in (sequence, tuple(sequence), np.array(sequence), (x for x in sequence)):
            assert as_bits(oscillg.extrapolate(given)) == as_bits(expected), name
    assert len(reference.sequences["squares"]) > 50  # past the table's 50 elements
    # The first two elements are only stored; after the table has shrunk to a
    # single element, the next one is only stored too.
    for name, entries in reference.extrapolations.items():
        assert entries[:2] == [None, None][:len(entries)], name
    assert None in reference.extrapolations["to_one"][2:]


def test_extrapolate_is_exact_on_a_geometric_series_and_accelerates_log_2(reference):
    # Partial sums 1, 1.5, 1.75: the epsilon algorithm's first step is exact
    # on a geometric sequence; its first error estimate is the overflow value.
    overflow = float.fromhex("0x1.ffffffffffffbp+1023")
    assert oscillg.extrapolate([1.0, 1.5, 1.75]) == [None, None, (2.0, overflow)]
    log2 = reference.sequences["log2"]
    value, error = oscillg.extrapolate(log2)[-1]
    assert abs(log2[-1] - math.log(2)) > 0.01  # the partial sums are far off ...
    assert abs(value - math.log(2)) <= error < 1e-14  # ... the extrapolated limit is not


def test_extrapolate_refuses_what_is_not_a_number():
    with pytest.raises(TypeError):
        oscillg.extrapolate([1.0, 2.0, "3"])
    with pytest.raises(TypeError):
        oscillg.extrapolate(3.0)
    assert oscillg.extrapolate([]) == []
    assert oscillg.extrapolate([1.0, 2.0]) == [None, None]


def test_jbess_gives_the_cpp_values_and_codes_bit_for_bit(reference):
    assert {case.code for case in reference.jbess} == {0, 1, 2, 3, 4}
    for case in reference.jbess:
        value, code = oscillg.jbess(case.x, case.n, case.acc)
        assert (bits(value), code) == (bits(case.value), case.code), case
        assert type(code) is int
    # The default accuracy is the program's 1.0E-28.
    default = [c for c in reference.jbess if c.acc == 1.0e-28 and c.code == 3][0]
    assert bits(oscillg.jbess(default.x, default.n)[0]) == bits(default.value)


def golden_rows():
    path = os.path.join(os.environ["OSCILLG_SOURCE_DIR"], "tests", "data", "OSCILLg.OUT.golden")
    with open(path, "rb") as stream:
        lines = stream.read().split(b"\r\n")
    assert lines[-1] == b"" and len(lines) > 5
    return [line.decode("ascii") for line in lines[4:-1]]


def test_program_rows_are_the_cpp_rows_bit_for_bit(reference):
    rows = oscillg.program_rows()
    assert len(rows) == len(reference.rows) == 40
    for row, expected in zip(rows, reference.rows):
        assert isinstance(row, oscillg.Row) and row._fields == expected._fields
        assert [bits(x) if isinstance(x, float) else x for x in row] == \
               [bits(x) if isinstance(x, float) else x for x in expected]


def test_program_rows_printed_as_the_report_prints_them_are_the_golden_rows():
    rows = oscillg.program_rows()
    golden = golden_rows()
    assert [oscillg.report_row(*row) for row in rows] == golden
    # The printed fields read back: the step and the count as they are, the
    # 16-digit fields as the value rounded to 16 significant digits.
    for row, line in zip(rows, golden):
        fields = line.split()
        assert int(fields[0]) == row.step and int(fields[5]) == row.evaluations
        for printed, value in zip(fields[1:4], (row.term, row.partial_sum, row.limit)):
            assert float(printed.replace("D", "E")) == float(f"{value:.15e}"), (printed, value)

