# FindMPFR: GNU MPFR and the GNU MP library it is built on.
#
# Imported targets:
#   MPFR::MPFR          mpfr.h and libmpfr, linking GMP::GMP
#   GMP::GMP            gmp.h and libgmp
#   MPFR::MPFR_static   the static archives libmpfr.a and libgmp.a where both
#                       are installed (Debian's libmpfr-dev and libgmp-dev ship
#                       them), otherwise MPFR::MPFR again
# Variables: MPFR_FOUND, MPFR_VERSION (from mpfr.h), MPFR_STATIC_FOUND (both
# archives found), MPFR_INCLUDE_DIR, MPFR_LIBRARY, GMP_INCLUDE_DIR,
# GMP_LIBRARY, MPFR_STATIC_LIBRARY, GMP_STATIC_LIBRARY (cache entries: set
# them to use another copy).
#
# The archives are for executables: linked into a program they spare the
# dynamic loader two libraries and their relocations at every start. A shared
# library or module must link MPFR::MPFR, since a distribution's archives are
# not necessarily built as position-independent code.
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
find_library(GMP_STATIC_LIBRARY NAMES ${CMAKE_STATIC_LIBRARY_PREFIX}gmp${CMAKE_STATIC_LIBRARY_SUFFIX})
find_library(MPFR_STATIC_LIBRARY NAMES ${CMAKE_STATIC_LIBRARY_PREFIX}mpfr${CMAKE_STATIC_LIBRARY_SUFFIX})
if(GMP_STATIC_LIBRARY AND MPFR_STATIC_LIBRARY)
  set(MPFR_STATIC_FOUND TRUE)
else()
  set(MPFR_STATIC_FOUND FALSE)
endif()

if(MPFR_INCLUDE_DIR AND EXISTS ${MPFR_INCLUDE_DIR}/mpfr.h)
  file(STRINGS ${MPFR_INCLUDE_DIR}/mpfr.h version_line
       REGEX "^#define[ \t]+MPFR_VERSION_STRING[ \t]+\"[^\"]*\"")
  string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" MPFR_VERSION "${version_line}")
  unset(version_line)
endif()

find_package_handle_standard_args(MPFR
  REQUIRED_VARS MPFR_LIBRARY MPFR_INCLUDE_DIR GMP_LIBRARY GMP_INCLUDE_DIR
  VERSION_VAR MPFR_VERSION)
mark_as_advanced(GMP_INCLUDE_DIR GMP_LIBRARY MPFR_INCLUDE_DIR MPFR_LIBRARY GMP_STATIC_LIBRARY
                 MPFR_STATIC_LIBRARY)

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
  if(NOT TARGET MPFR::MPFR_static)
    if(MPFR_STATIC_FOUND)
      add_library(GMP::GMP_static STATIC IMPORTED)
      set_target_properties(GMP::GMP_static PROPERTIES
        IMPORTED_LOCATION ${GMP_STATIC_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${GMP_INCLUDE_DIR})
      add_library(MPFR::MPFR_static STATIC IMPORTED)
      set_target_properties(MPFR::MPFR_static PROPERTIES
        IMPORTED_LOCATION ${MPFR_STATIC_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${MPFR_INCLUDE_DIR}
        INTERFACE_LINK_LIBRARIES GMP::GMP_static)
    else()
      add_library(MPFR::MPFR_static INTERFACE IMPORTED)
      set_target_properties(MPFR::MPFR_static PROPERTIES INTERFACE_LINK_LIBRARIES MPFR::MPFR)
    endif()
  endif()
endif()
