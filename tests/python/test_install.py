"""cmake --install of the module (component python) into a scratch prefix:
the module alone lands in OSCILLG_PYTHON_INSTALL_DIR under the prefix, a
directory of the interpreter's own layout, and the installed copy imports
with PYTHONPATH alone and computes what the built one computes."""

import math
import os
import subprocess
import sys
import sysconfig

import oscillg
from reference import bits


def test_the_installed_module_imports_from_the_prefix_with_pythonpath_alone(tmp_path):
    relative = os.environ["OSCILLG_PYTHON_INSTALL_DIR"]
    prefix = tmp_path / "prefix"
    command = [os.environ["CMAKE_COMMAND"], "--install", os.environ["OSCILLG_BUILD_DIR"],
               "--component", "python", "--prefix", str(prefix)]
    if os.environ.get("OSCILLG_BUILD_CONFIG"):
        command += ["--config", os.environ["OSCILLG_BUILD_CONFIG"]]
    subprocess.run(command, check=True, capture_output=True)

    module = prefix / relative / ("oscillg" + sysconfig.get_config_var("EXT_SUFFIX"))
    assert sorted(p for p in prefix.rglob("*") if p.is_file()) == [module]

    environment = dict(os.environ, PYTHONPATH=str(prefix / relative))
    script = ("import math, oscillg\n"
              "print(oscillg.__file__)\n"
              "print(oscillg.integrate(lambda x: 1.0 / math.sqrt(x), 0.0, 1.0).value.hex())\n")
    run = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, env=environment,
                         check=True, capture_output=True, text=True)
    imported, value = run.stdout.split()
    assert imported == str(module)
    built = oscillg.integrate(lambda x: 1.0 / math.sqrt(x), 0.0, 1.0).value
    assert bits(float.fromhex(value)) == bits(built)


def test_the_install_directory_is_where_the_interpreter_looks_under_its_own_prefix():
    relative = os.environ["OSCILLG_PYTHON_INSTALL_DIR"]
    assert relative.split("/")[0] in ("lib", "lib64", "Lib"), relative
    assert os.path.join(sys.prefix, *relative.split("/")) in sys.path
