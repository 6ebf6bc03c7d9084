# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings apply to the project's own targets only.
function(kestrelle_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wconversion
    -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
  if(KESTRELLE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
