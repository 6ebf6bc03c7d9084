# Installs the build into a scratch prefix and checks that a Linux desktop
# finds the program there: the executable, the desktop entry naming it and the
# hicolor icons at every size.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DEXPECT_PROGRAM=ON|OFF -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(expected share/applications/kestrelle.desktop)
foreach(size 32 48 64 128)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/kestrelle.png)
endforeach()
if(EXPECT_PROGRAM)
  list(APPEND expected bin/kestrelle)
endif()
foreach(path IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(STRINGS "${PREFIX}/share/applications/kestrelle.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Kestrelle" "Exec=kestrelle" "Icon=kestrelle")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks the line ${line}")
  endif()
endforeach()
list(FILTER entry INCLUDE REGEX "^Categories=")
if(NOT entry MATCHES "DesktopSettings;")
  message(FATAL_ERROR "the desktop entry has no DesktopSettings category: ${entry}")
endif()
