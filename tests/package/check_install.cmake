# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build as a package would (prefix /usr under a scratch
# DESTDIR) and checks that a Linux desktop finds everything there: the
# programs, their man pages, the desktop entry, the hicolor icons at every
# size and the scalable one, and the AppStream metainfo with a homepage and
# the README's screenshots; the desktop entry and the metainfo pass their
# own validators where they are installed.
#   cmake -DBUILD_DIR=... -DSTAGE=... -DEXPECT_CATALOGUE=ON|OFF -DSOURCE_DIR=... -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE}"
    "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
set(root "${STAGE}/usr")

set(expected
  bin/kestrelle
  bin/kestrelle-picture
  share/applications/kestrelle.desktop
  share/metainfo/io.github.kestrelle.kestrelle.metainfo.xml
  share/man/man1/kestrelle.1
  share/man/man1/kestrelle-picture.1
  share/icons/hicolor/scalable/apps/kestrelle.svg)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/kestrelle.png)
endforeach()
if(EXPECT_CATALOGUE)
  list(APPEND expected bin/kestrelle-catalogue share/man/man1/kestrelle-catalogue.1)
endif()
foreach(path IN LISTS expected)
  if(NOT EXISTS "${root}/${path}")
    message(FATAL_ERROR "not installed: /usr/${path}")
  endif()
endforeach()

# Nothing else goes into the package: no test, benchmark or build tool.
file(GLOB_RECURSE installed RELATIVE "${root}" "${root}/*")
foreach(path IN LISTS installed)
  if(NOT path IN_LIST expected)
    message(FATAL_ERROR "installed but not expected: /usr/${path}")
  endif()
endforeach()

file(STRINGS "${root}/share/applications/kestrelle.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Kestrelle" "Exec=kestrelle" "Icon=kestrelle"
    "Categories=Settings;DesktopSettings;Qt;")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks the line ${line}")
  endif()
endforeach()

# The metainfo names a homepage and offers the README's screenshots, each
# by its name in docs/screenshots/, the first the default.
file(READ "${root}/share/metainfo/io.github.kestrelle.kestrelle.metainfo.xml" metainfo)
if(NOT metainfo MATCHES "<url type=\"homepage\">https?://[^<]+</url>")
  message(FATAL_ERROR "the metainfo names no homepage")
endif()
file(READ "${SOURCE_DIR}/README.md" readme)
string(REGEX MATCHALL "\\(docs/screenshots/[a-z-]+\\.png\\)" shots "${readme}")
list(REMOVE_DUPLICATES shots)
list(LENGTH shots count)
if(count EQUAL 0)
  message(FATAL_ERROR "the README shows no screenshot")
endif()
string(REGEX MATCHALL "<image type=\"source\"[^>]*>[^<]+</image>" images "${metainfo}")
list(LENGTH images offered)
if(NOT offered EQUAL count)
  message(FATAL_ERROR "the metainfo offers ${offered} screenshots, the README shows ${count}")
endif()
foreach(shot IN LISTS shots)
  string(REGEX REPLACE "^\\(docs/screenshots/(.*)\\)$" "\\1" name "${shot}")
  if(NOT EXISTS "${SOURCE_DIR}/docs/screenshots/${name}")
    message(FATAL_ERROR "the README shows docs/screenshots/${name}, which is not there")
  endif()
  if(NOT metainfo MATCHES ">https?://[^<]+/${name}</image>")
    message(FATAL_ERROR "the metainfo does not offer the screenshot ${name}")
  endif()
endforeach()
if(NOT metainfo MATCHES "<screenshot type=\"default\">")
  message(FATAL_ERROR "the metainfo has no default screenshot")
endif()

find_program(desktop_file_validate desktop-file-validate)
if(desktop_file_validate)
  execute_process(COMMAND "${desktop_file_validate}" "${root}/share/applications/kestrelle.desktop"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate:\n${output}")
  endif()
else()
  message(STATUS "desktop-file-validate is not installed: the desktop entry is not validated")
endif()
find_program(appstreamcli appstreamcli)
if(appstreamcli)
  # The metainfo alone, strictly, and then as installed beside the desktop
  # entry and the icons it names.
  execute_process(COMMAND "${appstreamcli}" validate --no-net --strict --pedantic
      "${root}/share/metainfo/io.github.kestrelle.kestrelle.metainfo.xml"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate:\n${output}")
  endif()
  execute_process(COMMAND "${appstreamcli}" validate-tree --no-net "${STAGE}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate-tree:\n${output}")
  endif()
else()
  message(STATUS "appstreamcli is not installed: the metainfo is not validated")
endif()
