#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's screenshots again, into docs/screenshots/: the program
# is built, installed into a scratch prefix and driven on a private X server
# by the end-to-end case tests/e2e/screenshots_test.sh, which cuts each
# picture to the windows once they show what they should. Nothing of the
# caller's desktop is used or touched.
#
# KESTRELLE_JOBS sets the build parallelism; KESTRELLE_SKIP_DEPS=1 skips the
# package step.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
out=$root/docs/screenshots

# The end-to-end case needs the tests' tools (at-spi among them).
"$root/scripts/install-deps.sh" --tests
if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --parallel "${KESTRELLE_JOBS:-$(nproc)}"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/kestrelle-screenshots.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

mkdir -p "$out"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    bash "$root/tests/e2e/screenshots_test.sh" "$prefix" "$out" || status=$?
case $status in
0) echo "make-screenshots: all pictures written to $out" ;;
77) echo "make-screenshots: some pictures are missing (see above); the others are in $out" ;;
*) echo "make-screenshots: failed" >&2; exit 1 ;;
esac
