#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the test programs whose code runs on threads of its own with
# ThreadSanitizer, in build-tsan/, and runs them:
#
#   files_tests              the folder listings, the start folder read
#                            ahead and the walk's reading ahead
#   picture_load_file_test   a large picture's memory faulted in by a thread
#                            while it is decoded
#   picture_off_thread_test  work done off the user-interface thread
#   preview_loading_tests    a picture loaded for the preview on a thread
#   main_window_tests        the browser's and the catalogue's reads
#
#   scripts/tsan.sh
#
# They run on Qt's offscreen platform: no display or session bus is needed.
# A race, a lock taken in two orders or a thread left running that the tool
# finds in our code fails the run; tests/support/tsan.supp leaves out Qt's
# own uninstrumented code, each entry with its reason. The report of each
# program is in build-tsan/tsan-PROGRAM.log.
#
# KESTRELLE_JOBS sets the build parallelism (default: the cores).
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-tsan"
jobs=${KESTRELLE_JOBS:-$(nproc)}
programs=(
    tests/files/files_tests
    tests/picture/picture_load_file_test
    tests/picture/picture_off_thread_test
    tests/preview/preview_loading_tests
    tests/main_window/main_window_tests
)

generator=()
[[ -f "$build/CMakeCache.txt" ]] || generator=(-G Ninja)
mkdir -p "$build"
echo "== configure $build"
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRELLE_TSAN=ON \
    -DKESTRELLE_TESTS=ON -DKESTRELLE_BENCH=OFF -DKESTRELLE_WERROR=OFF >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log"
    exit 1
}
targets=()
for program in "${programs[@]}"; do targets+=("$(basename "$program")"); done
echo "== build ${targets[*]} ($jobs jobs)"
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}" || exit 1

export QT_QPA_PLATFORM=offscreen
# Qt's own event dispatcher rather than glib's: each of Qt's pooled threads
# would otherwise bring a glib main context, whose allocator is as
# uninstrumented as Qt.
export QT_NO_GLIB=1
export TSAN_OPTIONS="suppressions=$root/tests/support/tsan.supp:second_deadlock_stack=1:exitcode=66:${TSAN_OPTIONS:-}"
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    export XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/kestrelle-runtime-$(id -u)"
    mkdir -p "$XDG_RUNTIME_DIR"
fi
chmod 700 "$XDG_RUNTIME_DIR" 2>/dev/null || true

failed=()
for program in "${programs[@]}"; do
    name=$(basename "$program")
    log="$build/tsan-$name.log"
    start=$SECONDS
    (cd "$build/$(dirname "$program")" && "./$name" --gtest_brief=1) >"$log" 2>&1
    status=$?
    reports=$(grep -c '^WARNING: ThreadSanitizer' "$log")
    echo "== $name: status $status, $reports report(s), $((SECONDS - start))s"
    if ((status != 0 || reports != 0)); then
        grep -E '^(SUMMARY: ThreadSanitizer|\[  FAILED  \])' "$log" | sort | uniq -c | head -n 20 | sed 's/^/   /'
        failed+=("$name")
    fi
done

if ((${#failed[@]})); then
    echo "tsan: FAILED: ${failed[*]} (reports in $build/tsan-*.log)"
    exit 1
fi
echo "tsan: no race in ${targets[*]}"
