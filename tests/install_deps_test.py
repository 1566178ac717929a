#!/usr/bin/env python3
"""Tests of tools/install-deps on Debian, run by CTest.

Usage: install_deps_test.py SCRIPT

The script runs with a PATH of stand-ins: dpkg-query and dpkg answer from a
list of installed packages, apt-get records each call and "installs" by adding
to that list, and the tools it looks for by command (cmake, ninja, g++,
python3, gnuplot, clang++) exist or not as each test chooses; the libraries
and the Python module's packages (python3-dev, python3-pybind11,
python3-numpy, python3-pytest) count by package. Checked: nothing
is installed when nothing is missing; only the missing packages are installed,
after one apt-get update, non-interactively; --check installs nothing; a
package that apt-get fails to install ends with status 1. Needs a Debian or
Ubuntu /etc/os-release (the script's own choice of package manager); elsewhere
the test reports itself skipped (exit status 77).
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None  # tools/install-deps, from the command line
SKIP_STATUS = 77

LIBRARIES = ["libgtest-dev", "libgmock-dev", "libbenchmark-dev", "libmpfr-dev", "libgmp-dev",
             "python3-dev", "python3-pybind11", "python3-numpy", "python3-pytest"]
TOOLS = {"cmake": "cmake", "ninja": "ninja-build", "g++": "g++", "python3": "python3",
         "gnuplot": "gnuplot-nox"}

FAKE_DPKG_QUERY = r"""#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE: "installed amd64" for a listed package.
package=$3
grep -qx "$package" "$FAKE_STATE/installed" || { echo "no packages found matching $package" >&2; exit 1; }
printf 'installed amd64\n'
"""
FAKE_DPKG = "#!/bin/sh\n[ \"$1\" = --print-architecture ] && echo amd64\n"
FAKE_APT_GET = r"""#!/bin/sh
# Records the call and its environment; "installs" what it is asked to,
# except the packages listed in $FAKE_STATE/broken.
echo "DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >> "$FAKE_STATE/apt-calls"
[ "$1" = install ] || exit 0
for package in "$@"; do
  case $package in -*|install) continue ;; esac
  grep -qx "$package" "$FAKE_STATE/broken" 2>/dev/null && continue
  echo "$package" >> "$FAKE_STATE/installed"
  case $package in
    gnuplot-nox) printf '#!/bin/sh\n' > "$FAKE_BIN/gnuplot"; chmod +x "$FAKE_BIN/gnuplot" ;;
    clang) printf '#!/bin/sh\n' > "$FAKE_BIN/clang++"; chmod +x "$FAKE_BIN/clang++" ;;
  esac
done
"""


class InstallDepsOnDebian(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="install-deps-test.")
        self.addCleanup(shutil.rmtree, self.root)
        self.bin = os.path.join(self.root, "bin")
        self.state = os.path.join(self.root, "state")
        os.mkdir(self.bin)
        os.mkdir(self.state)
        # The plain utilities the script uses, and nothing else of the system.
        for tool in ("bash", "env", "uname", "sed", "grep", "cat", "sh", "chmod", "printf"):
            real = shutil.which(tool)
            if real:
                os.symlink(real, os.path.join(self.bin, tool))
        self.fake("dpkg-query", FAKE_DPKG_QUERY)
        self.fake("dpkg", FAKE_DPKG)
        self.fake("apt-get", FAKE_APT_GET)
        self.set_installed([])

    def fake(self, name, script):
        path = os.path.join(self.bin, name)
        with open(path, "w") as stream:
            stream.write(script)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)

    def set_installed(self, packages, tools=()):
        with open(os.path.join(self.state, "installed"), "w") as stream:
            stream.write("".join(p + "\n" for p in packages))
        for tool in tools:
            self.fake(tool, "#!/bin/sh\n")

    def everything(self, but=()):
        """All libraries and tools present except those named in `but`."""
        self.set_installed([p for p in LIBRARIES if p not in but],
                           [t for t, p in TOOLS.items() if p not in but])

    def run_script(self, *args):
        env = {"PATH": self.bin, "FAKE_STATE": self.state, "FAKE_BIN": self.bin}
        return subprocess.run([os.path.join(self.bin, "bash"), SCRIPT, *args], env=env,
                              capture_output=True, text=True)

    def apt_calls(self):
        path = os.path.join(self.state, "apt-calls")
        if not os.path.exists(path):
            return []
        with open(path) as stream:
            return stream.read().splitlines()

    def test_nothing_missing_installs_nothing(self):
        self.everything()
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.apt_calls(), [])
        self.assertEqual(result.stdout, "install-deps: everything needed is installed\n")

    def test_only_the_missing_packages_after_one_update(self):
        self.everything(but=("gnuplot-nox", "libmpfr-dev"))
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stderr)
        calls = self.apt_calls()
        self.assertEqual(len(calls), 2, calls)
        self.assertEqual(calls[0].split()[:2], ["DEBIAN_FRONTEND=noninteractive", "update"])
        words = calls[1].split()
        self.assertEqual(words[:2], ["DEBIAN_FRONTEND=noninteractive", "install"])
        self.assertIn("-y", words)
        self.assertEqual(sorted(w for w in words[2:] if not w.startswith("-")),
                         ["gnuplot-nox", "libmpfr-dev"])
        # Run again: now nothing is missing, and apt-get is not called again.
        self.assertEqual(self.run_script().returncode, 0)
        self.assertEqual(len(self.apt_calls()), 2)

    def test_the_python_modules_packages_count_as_packages_not_as_the_python3_command(self):
        # python3 runs, but without its packages the module cannot be built or tested.
        self.everything(but=("python3-dev", "python3-pybind11", "python3-numpy", "python3-pytest"))
        result = self.run_script("--check")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "install-deps: missing: python3-dev python3-pybind11 "
                                        "python3-numpy python3-pytest\n")
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stderr)
        install = self.apt_calls()[-1].split()
        self.assertEqual(sorted(w for w in install[2:] if not w.startswith("-")),
                         ["python3-dev", "python3-numpy", "python3-pybind11", "python3-pytest"])

    def test_clang_only_when_asked(self):
        self.everything()
        self.assertEqual(self.run_script().returncode, 0)
        self.assertEqual(self.apt_calls(), [])
        result = self.run_script("--with-clang")
        self.assertEqual(result.returncode, 0, result.stderr)
        install = self.apt_calls()[-1].split()
        self.assertEqual(sorted(w for w in install[2:] if not w.startswith("-")),
                         ["clang", "libclang-rt-dev"])

    def test_check_lists_and_installs_nothing(self):
        self.everything(but=("libgtest-dev",))
        result = self.run_script("--check")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "install-deps: missing: libgtest-dev\n")
        self.assertEqual(self.apt_calls(), [])

    def test_a_package_apt_get_does_not_install_fails(self):
        self.everything(but=("libbenchmark-dev",))
        with open(os.path.join(self.state, "broken"), "w") as stream:
            stream.write("libbenchmark-dev\n")
        result = self.run_script()
        self.assertEqual(result.returncode, 1)
        self.assertIn("still missing after apt-get: libbenchmark-dev", result.stderr)

    def test_a_library_of_another_architecture_only_does_not_count(self):
        self.everything()
        self.fake("dpkg-query", FAKE_DPKG_QUERY.replace(
            "printf 'installed amd64\\n'",
            "[ \"$package\" = libmpfr-dev ] && printf 'installed arm64\\n' || printf 'installed amd64\\n'"))
        result = self.run_script("--check")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "install-deps: missing: libmpfr-dev\n")


def debian_like():
    try:
        with open("/etc/os-release") as stream:
            fields = dict(line.rstrip("\n").split("=", 1) for line in stream if "=" in line)
    except OSError:
        return False
    ids = (fields.get("ID", "") + " " + fields.get("ID_LIKE", "")).replace('"', "").split()
    return "debian" in ids or "ubuntu" in ids


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: install_deps_test.py SCRIPT [unittest options]")
    SCRIPT = os.path.abspath(sys.argv.pop(1))
    if not debian_like():
        print("SKIPPED: not a Debian or Ubuntu system; these tests cover the apt-get path",
              file=sys.stderr)
        sys.exit(SKIP_STATUS)
    unittest.main(verbosity=2)
