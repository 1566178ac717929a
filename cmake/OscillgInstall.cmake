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
#   include/oscillg/runtime/..., special/..., quadrature/..., extrapolation/...,
#                   driver/...      (included as "quadrature/qags.hpp")
#   lib/cmake/oscillg/oscillg-config.cmake, oscillg-config-version.cmake,
#                     oscillg-targets*.cmake and the Find modules of the
#                     core's dependencies
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(OSCILLG_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/oscillg)
set(OSCILLG_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/oscillg)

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
