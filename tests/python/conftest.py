"""The fixture of the Python module's tests: the C++ results of
python_reference (its path in OSCILLG_REFERENCE, which CTest sets), run once."""

import os
import subprocess

import pytest

from reference import Reference


@pytest.fixture(scope="session")
def reference():
    path = os.environ.get("OSCILLG_REFERENCE")
    if not path:
        pytest.fail("OSCILLG_REFERENCE is not set: run these tests through CTest")
    result = subprocess.run([path], capture_output=True, text=True, check=True)
    return Reference(result.stdout)
