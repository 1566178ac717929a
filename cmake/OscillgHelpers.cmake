# Helpers of oscillg's own build.

# oscillg_check_listed(FOLDERS dir... LISTED file...)
#
# The build names its sources and headers one by one. This check keeps those
# lists complete: every .cpp and .hpp file directly in one of FOLDERS
# (relative to the project root) must appear in LISTED (paths relative to the
# project root), or configuring stops and names the file. A file added
# without a decision on where it belongs, or brought in by a merge, is
# therefore never built or installed by accident, nor left out silently.
function(oscillg_check_listed)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "FOLDERS;LISTED")
  set(unlisted)
  foreach(folder IN LISTS arg_FOLDERS)
    file(GLOB present RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.hpp)
    foreach(file IN LISTS present)
      if(NOT file IN_LIST arg_LISTED)
        list(APPEND unlisted ${file})
      endif()
    endforeach()
  endforeach()
  if(unlisted)
    list(JOIN unlisted " " unlisted)
    message(FATAL_ERROR "not in any source list of ${CMAKE_CURRENT_LIST_FILE}: ${unlisted}")
  endif()
endfunction()

# oscillg_find_core_dependency(<package> [find_package arguments...])
#
# find_package for a package that oscillg_core links, recorded in
# OSCILLG_CORE_DEPENDENCIES: the installed package config calls
# find_dependency(<package>) for each, with this folder's Find modules at
# hand, so that a consumer of oscillg::core finds the same libraries.
macro(oscillg_find_core_dependency package)
  find_package(${package} ${ARGN})
  list(APPEND OSCILLG_CORE_DEPENDENCIES ${package})
endmacro()
