# FindMPFR: GNU MPFR and the GNU MP library it is built on.
#
# Imported targets:
#   MPFR::MPFR   mpfr.h and libmpfr, linking GMP::GMP
#   GMP::GMP     gmp.h and libgmp
# Variables: MPFR_FOUND, MPFR_VERSION (from mpfr.h), MPFR_INCLUDE_DIR,
# MPFR_LIBRARY, GMP_INCLUDE_DIR, GMP_LIBRARY (cache entries: set them to use
# another copy).
#
# The oscillg build and its installed package config both find MPFR through
# this module, so that a consumer of oscillg::core links the libraries the
# core was built against in the same way. Debian: libmpfr-dev, libgmp-dev;
# Homebrew: mpfr, gmp.
include(FindPackageHandleStandardArgs)

find_path(GMP_INCLUDE_DIR gmp.h)
find_library(GMP_LIBRARY NAMES gmp)
find_path(MPFR_INCLUDE_DIR mpfr.h)
find_library(MPFR_LIBRARY NAMES mpfr)

if(MPFR_INCLUDE_DIR AND EXISTS ${MPFR_INCLUDE_DIR}/mpfr.h)
  file(STRINGS ${MPFR_INCLUDE_DIR}/mpfr.h version_line
       REGEX "^#define[ \t]+MPFR_VERSION_STRING[ \t]+\"[^\"]*\"")
  string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" MPFR_VERSION "${version_line}")
  unset(version_line)
endif()

find_package_handle_standard_args(MPFR
  REQUIRED_VARS MPFR_LIBRARY MPFR_INCLUDE_DIR GMP_LIBRARY GMP_INCLUDE_DIR
  VERSION_VAR MPFR_VERSION)
mark_as_advanced(GMP_INCLUDE_DIR GMP_LIBRARY MPFR_INCLUDE_DIR MPFR_LIBRARY)

if(MPFR_FOUND)
  if(NOT TARGET GMP::GMP)
    add_library(GMP::GMP UNKNOWN IMPORTED)
    set_target_properties(GMP::GMP PROPERTIES
      IMPORTED_LOCATION ${GMP_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${GMP_INCLUDE_DIR})
  endif()
  if(NOT TARGET MPFR::MPFR)
    add_library(MPFR::MPFR UNKNOWN IMPORTED)
    set_target_properties(MPFR::MPFR PROPERTIES
      IMPORTED_LOCATION ${MPFR_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${MPFR_INCLUDE_DIR}
      INTERFACE_LINK_LIBRARIES GMP::GMP)
  endif()
endif()
