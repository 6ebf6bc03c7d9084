# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh scratch prefix, as a user or a packager
# installs it: the end-to-end cases start the program from there.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
if(NOT EXISTS "${PREFIX}/bin/kestrelle")
  message(FATAL_ERROR "cmake --install put no bin/kestrelle under ${PREFIX}")
endif()
