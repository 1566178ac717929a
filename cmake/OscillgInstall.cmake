# Installation of oscillg: the program, the static library oscillg_core with
# its public headers, and a CMake package config, so that another project can
# write
#
#   find_package(oscillg 1.0 CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE oscillg::core)
#
# Layout under the prefix:
#   bin/oscillg
#   lib/liboscillg_core.a
#   include/oscillg/oscillg.hpp and runtime/, special/, quadrature/,
#                   extrapolation/: the public headers only
#                   (OSCILLG_PUBLIC_HEADERS in CMakeLists.txt)
#   lib/cmake/oscillg/oscillg-config.cmake, oscillg-config-version.cmake,
#                     oscillg-targets*.cmake and the Find modules of the
#                     core's dependencies
#
# oscillg::core's include directories are PREFIX/include, for
# #include <oscillg/oscillg.hpp> and <oscillg/quadrature/integrator.hpp>,
# and PREFIX/include/oscillg, through which the public headers find each
# other ("runtime/extended.hpp": GCC and Clang look for a quoted include
# beside the including file, then on the include path, never beside the
# files that included that one) and through which existing callers'
# #include "quadrature/qags.hpp" keeps working.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(OSCILLG_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/oscillg)
set(OSCILLG_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/oscillg)

# Both named, rather than left to the header file set (whose base directory
# a consumer's CMake before 3.23 would not add).
target_include_directories(oscillg_core INTERFACE
                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
                           $<INSTALL_INTERFACE:${OSCILLG_INSTALL_INCLUDEDIR}>)

install(TARGETS oscillg oscillg_core
        EXPORT oscillg-targets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        FILE_SET HEADERS DESTINATION ${OSCILLG_INSTALL_INCLUDEDIR})
install(EXPORT oscillg-targets
        NAMESPACE oscillg::
        FILE oscillg-targets.cmake
        DESTINATION ${OSCILLG_INSTALL_CMAKEDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/oscillg-config.cmake.in
                              ${PROJECT_BINARY_DIR}/oscillg-config.cmake
                              INSTALL_DESTINATION ${OSCILLG_INSTALL_CMAKEDIR})
# Any 1.x satisfies a request for 1.y with y <= x; another major version does not.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/oscillg-config-version.cmake
                                 VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMajorVersion)

# The Find modules of the core's dependencies go with the config, which
# finds the dependencies again through them.
set(find_modules)
foreach(package IN LISTS OSCILLG_CORE_DEPENDENCIES)
  if(EXISTS ${PROJECT_SOURCE_DIR}/cmake/Find${package}.cmake)
    list(APPEND find_modules ${PROJECT_SOURCE_DIR}/cmake/Find${package}.cmake)
  endif()
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/oscillg-config.cmake
              ${PROJECT_BINARY_DIR}/oscillg-config-version.cmake
              ${find_modules}
        DESTINATION ${OSCILLG_INSTALL_CMAKEDIR})
