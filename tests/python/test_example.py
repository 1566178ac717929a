"""examples/python_example.py runs, and each integral it prints is within
its printed error estimate of the known value (as tools/check-package checks
the C++ example)."""

import math
import os
import re
import subprocess
import sys

KNOWN = {
    "1/sqrt(x) on [0, 1]": 2.0,
    "sin(x) on [0, pi]": 2.0,
    "exp(-x^2) on [-5, 5], vectorized": math.sqrt(math.pi) * math.erf(5.0),
    "exp(-(x^2 + y^2)) on [0, 1]^2": (math.sqrt(math.pi) * math.erf(1.0) / 2) ** 2,
}
LINE = re.compile(r"^(.*): result=(\S+) error=(\S+) evaluations=(\d+) code=(\w+)$")


def test_the_example_prints_each_integral_within_its_error_of_the_known_value():
    script = os.path.join(os.environ["OSCILLG_SOURCE_DIR"], "examples", "python_example.py")
    run = subprocess.run([sys.executable, script], capture_output=True, text=True, check=True)
    assert run.stderr == ""
    found = {}
    for line in run.stdout.splitlines():
        match = LINE.match(line)
        if match:
            found[match[1]] = (float(match[2]), float(match[3]), int(match[4]), match[5])
    assert sorted(found) == sorted(KNOWN)
    for name, (value, error, evaluations, code) in found.items():
        assert code == "Met", name
        assert evaluations >= 21 and (evaluations - 21) % 42 == 0, name
        # The known value is itself rounded: allow 2 units in its last place.
        assert abs(value - KNOWN[name]) <= error + 2 * math.ulp(KNOWN[name]), (name, value, error)
    assert "a short list: code=ListFull" in run.stdout
    assert re.search(r"^J0\(1\) = 0\.76519768655796\d* \(code 3\)$", run.stdout, re.M)
