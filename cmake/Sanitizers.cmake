# SPDX-License-Identifier: GPL-3.0-or-later
if(KESTRELLE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz builds (clang): the project's code carries the fuzzer's coverage
# instrumentation; the fuzz targets link the fuzzer itself.
if(KESTRELLE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
