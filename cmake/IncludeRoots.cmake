# SPDX-License-Identifier: GPL-3.0-or-later
# Include roots, no wider than the layer that owns them.
#
# Every header is included by its path from the top of the source tree
# ("platform/forms/form.h", "main_window/form3.h"). The platform layer's
# libraries see a root that holds only platform/ (a link to it in the build
# folder), so a platform file that includes a header of app/, main_window/,
# preview/ or about/ does not compile. The program, the tools, the tests and
# the benchmarks see the whole source tree.
set(KESTRELLE_PLATFORM_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/include-roots/platform)
file(MAKE_DIRECTORY ${KESTRELLE_PLATFORM_INCLUDE_ROOT})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/platform ${KESTRELLE_PLATFORM_INCLUDE_ROOT}/platform SYMBOLIC)
set(KESTRELLE_PROGRAM_INCLUDE_ROOT ${PROJECT_SOURCE_DIR})
