# SPDX-License-Identifier: GPL-3.0-or-later
# Include roots, no wider than the layer that owns them.
#
# Every header is included by its path from the top of the source tree
# ("platform/forms/form.h", "main_window/form3.h"). The program, the tools,
# the tests and the benchmarks see the whole source tree. Each folder of the
# platform layer sees a root of its own in the build folder that holds
# (as links) only that folder and the platform folders it uses, so a
# platform file that includes a header of app/, main_window/, preview/ or
# about/, or of a platform folder its own folder does not use, does not
# compile.
set(KESTRELLE_PROGRAM_INCLUDE_ROOT ${PROJECT_SOURCE_DIR})

# kestrelle_platform_folder(NAME [USES FOLDER...])
#
# Adds the subfolder platform/NAME (its own CMakeLists.txt) and gives every
# target it declares a root holding platform/NAME and the folders it USES,
# with whatever those use in turn. A folder can use only folders added
# before it, so the folders of the platform layer cannot include each other
# in a circle: a folder that includes one above it fails to compile.
function(kestrelle_platform_folder name)
  cmake_parse_arguments(F "" "" "USES" ${ARGN})
  set(reach ${name})
  foreach(used IN LISTS F_USES)
    get_property(added GLOBAL PROPERTY KESTRELLE_PLATFORM_REACH_${used} SET)
    if(NOT added)
      message(FATAL_ERROR "platform/${name} uses platform/${used}, which is not added before it: "
        "the platform folders are added from the bottom up (platform/CMakeLists.txt), each using "
        "only those below it.")
    endif()
    get_property(below GLOBAL PROPERTY KESTRELLE_PLATFORM_REACH_${used})
    list(APPEND reach ${below})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY KESTRELLE_PLATFORM_REACH_${name} ${reach})

  set(root ${PROJECT_BINARY_DIR}/include-roots/platform-${name})
  file(MAKE_DIRECTORY ${root}/platform)
  # A folder no longer used loses its link (file(REMOVE) takes the link, not
  # the folder it leads to).
  file(GLOB linked LIST_DIRECTORIES true RELATIVE ${root}/platform ${root}/platform/*)
  foreach(folder IN LISTS linked)
    if(NOT folder IN_LIST reach)
      file(REMOVE ${root}/platform/${folder})
    endif()
  endforeach()
  foreach(folder IN LISTS reach)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/platform/${folder} ${root}/platform/${folder} SYMBOLIC)
  endforeach()

  add_subdirectory(${name})
  get_property(targets DIRECTORY ${name} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    target_include_directories(${target} PRIVATE ${root})
  endforeach()
endfunction()
