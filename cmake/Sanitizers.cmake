# SPDX-License-Identifier: GPL-3.0-or-later
if(KESTRELLE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer (scripts/tsan.sh builds the tests whose code runs on
# threads of its own this way); it cannot be combined with AddressSanitizer.
option(KESTRELLE_TSAN "Build with ThreadSanitizer" OFF)
if(KESTRELLE_TSAN)
  if(KESTRELLE_SANITIZE OR KESTRELLE_FUZZ)
    message(FATAL_ERROR "KESTRELLE_TSAN cannot be combined with KESTRELLE_SANITIZE or KESTRELLE_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Fuzz builds (clang): the project's code carries the fuzzer's coverage
# instrumentation; the fuzz targets link the fuzzer itself.
if(KESTRELLE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
