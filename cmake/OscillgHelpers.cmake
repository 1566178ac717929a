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

# oscillg_add_folder_library(<folder> SOURCES file... [HEADERS file...]
#                            [DEPENDS folder...])
#
# The static library oscillg_<folder> of one folder of the core: its SOURCES,
# with its HEADERS as sources for IDEs (absolute paths or relative to the
# calling folder), linking the libraries of the folders it DEPENDS on as PUBLIC dependencies.
# The folders form layers: a folder's files may include the headers of the
# folder itself and of the folders below it, those it depends on directly or
# through another. Configuring stops and names the file and the include when a
# .cpp or .hpp file directly in <folder> includes "other/..." for any other
# folder, a higher layer or one outside the core (tests/, bench/) alike.
function(oscillg_add_folder_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;HEADERS;DEPENDS")
  set(target oscillg_${folder})
  add_library(${target} STATIC ${arg_SOURCES} ${arg_HEADERS})

  set(reachable ${folder})
  foreach(dependency IN LISTS arg_DEPENDS)
    if(NOT TARGET oscillg_${dependency})
      message(FATAL_ERROR "oscillg_add_folder_library(${folder}): the library of ${dependency} "
                          "is not defined yet; define the lower folders first")
    endif()
    target_link_libraries(${target} PUBLIC oscillg_${dependency})
    get_target_property(below oscillg_${dependency} OSCILLG_REACHABLE_FOLDERS)
    list(APPEND reachable ${below})
  endforeach()
  list(REMOVE_DUPLICATES reachable)
  set_target_properties(${target} PROPERTIES OSCILLG_REACHABLE_FOLDERS "${reachable}")

  file(GLOB files RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.hpp)
  set(violations)
  foreach(file IN LISTS files)
    file(STRINGS ${PROJECT_SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" included "${line}")
      if(NOT included IN_LIST reachable)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]*\").*" "\\1" name "${line}")
        list(APPEND violations "${file} includes ${name}")
      endif()
    endforeach()
  endforeach()
  if(violations)
    list(JOIN violations "; " violations)
    list(JOIN reachable ", " reachable)
    message(FATAL_ERROR "${folder}/ may include only from ${reachable}: ${violations}")
  endif()
endfunction()
