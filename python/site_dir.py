"""Prints where a compiled module goes under an installation prefix, relative
to the prefix, as this interpreter's sysconfig says: the platlib directory of
its preferred scheme for a prefix, with '/' as separator.

  Debian's python3 (scheme posix_local)   lib/python3.11/dist-packages
  most others (posix_prefix)              lib/python3.11/site-packages
  a virtual environment (venv)            lib/python3.11/site-packages

Debian's posix_local scheme is written for the base /usr and puts local/
below it (/usr/local/lib/python3.11/dist-packages, where Debian's python3
looks); relative to the prefix the module is installed under, that is
lib/python3.11/dist-packages, which the same interpreter also searches
under /usr.

Run by python/CMakeLists.txt with the interpreter the module is built for.
"""

import os
import sysconfig

preferred = getattr(sysconfig, "get_preferred_scheme", None)  # Python 3.10 and later
if preferred is not None:
    scheme = preferred("prefix")
else:
    scheme = "nt" if os.name == "nt" else "posix_prefix"
base = os.path.abspath(os.sep + "prefix")
relative = os.path.relpath(sysconfig.get_path("platlib", scheme, {"base": base, "platbase": base}),
                           base)
if scheme == "posix_local" and relative.startswith("local" + os.sep):
    relative = relative[len("local" + os.sep):]
print(relative.replace(os.sep, "/"))
