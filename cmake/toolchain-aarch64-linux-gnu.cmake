# Cross-building oscillg for 64-bit Arm Linux with Debian's cross compiler,
# and running what is built under user-mode QEMU on the build machine.
#
# Debian packages (tools/install-cross-deps installs the missing ones):
#   g++-aarch64-linux-gnu, qemu-user, and, after dpkg --add-architecture arm64,
#   libmpfr-dev:arm64 libgmp-dev:arm64 libgtest-dev:arm64.
#
# The C library and libstdc++ of the cross compiler live under
# /usr/aarch64-linux-gnu; the arm64 packages install by Debian's multiarch
# layout, libraries and CMake package files in /usr/lib/aarch64-linux-gnu,
# headers in /usr/include/aarch64-linux-gnu and /usr/include. Headers, libraries
# and packages are looked for there only; programs (Python, gnuplot) are the
# build machine's own.
#
# CMAKE_CROSSCOMPILING_EMULATOR makes CTest run every test program, and
# gtest_discover_tests list the tests, through qemu-aarch64. The programs run
# on the arm64 packages' own dynamic loader and C library (libc6:arm64, in the
# multiarch directories of the build machine's root, hence -L /, which also
# overrides any QEMU_LD_PREFIX or built-in prefix). The cross compiler's copy
# under /usr/aarch64-linux-gnu is for linking only: run on it (-L
# /usr/aarch64-linux-gnu), every fork() of a program hangs in the child (seen
# with libc6-arm64-cross 2.36-8cross1 under QEMU 7.2, not with libc6:arm64
# 2.36-9+deb12u15), and the tests fork.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The build machine's own libraries and headers are never the target's.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu)

find_program(OSCILLG_QEMU_AARCH64 qemu-aarch64 NO_CMAKE_FIND_ROOT_PATH)
if(NOT OSCILLG_QEMU_AARCH64)
  message(FATAL_ERROR "qemu-aarch64 not found (Debian: qemu-user; tools/install-cross-deps installs it)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${OSCILLG_QEMU_AARCH64} -L /)
