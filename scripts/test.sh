#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything in build/ with warnings as
# errors and runs every test with ctest, then builds the tests again in
# build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# them there. Both suites run even when the first fails; the exit status is
# non-zero when any build or any test failed.
#
# Then the test programs whose code runs on threads of its own are built
# with ThreadSanitizer in build-tsan/ and run (scripts/tsan.sh). Last, each
# fuzz target runs for a minute (scripts/fuzz.sh, built with clang in
# build-fuzz/).
#
# KESTRELLE_JOBS sets the build parallelism (default: the cores, fewer when
# memory is short); KESTRELLE_SKIP_ASAN=1 leaves out the sanitizer run,
# KESTRELLE_SKIP_TSAN=1 the ThreadSanitizer run,
# KESTRELLE_SKIP_PACKAGE=1 the build of the Debian package;
# KESTRELLE_SKIP_FUZZ=1 leaves out the fuzzing, KESTRELLE_FUZZ_SECONDS sets
# how long each target runs (default 60).
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# The program's packages and the tests' (scripts/packages.txt and
# scripts/test-packages.txt).
"$root/scripts/install-deps.sh" --tests || exit 1
# The real desktops of tests/desktops/ (scripts/desktop-packages.txt, about
# a minute; it says so before it starts, and skipped tests say why when they
# cannot be had).
"$root/scripts/install-desktops.sh"

cores=$(nproc)
# A Qt translation unit takes up to about 1 GB with the sanitizers on; keep
# the compilers from pushing a small machine into swap.
available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || echo 0)
by_memory=$((available_kb / (1024 * 1024)))
jobs=${KESTRELLE_JOBS:-$cores}
if [[ -z "${KESTRELLE_JOBS:-}" ]] && ((by_memory >= 1 && by_memory < jobs)); then
    jobs=$by_memory
fi
((jobs >= 1)) || jobs=1

export QT_QPA_PLATFORM=offscreen
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    export XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/kestrelle-runtime-$(id -u)"
    mkdir -p "$XDG_RUNTIME_DIR"
fi
chmod 700 "$XDG_RUNTIME_DIR" 2>/dev/null || true

failures=()

# configure_and_build DIR CMAKE-OPTIONS...
configure_and_build() {
    local dir=$1
    shift
    local generator=()
    [[ -f "$dir/CMakeCache.txt" ]] || generator=(-G Ninja)
    echo "== configure $dir"
    mkdir -p "$dir"
    cmake -S "$root" -B "$dir" "${generator[@]}" "$@" >"$dir/configure.log" 2>&1 || {
        cat "$dir/configure.log"
        return 1
    }
    echo "== build $dir ($jobs jobs)"
    cmake --build "$dir" --parallel "$jobs"
}

run_tests() {
    local dir=$1
    echo "== ctest $dir"
    ctest --test-dir "$dir" --output-on-failure --no-tests=error --timeout 600 -j "$cores"
}

# The Debian package is built and started once, from the normal build's
# tests (KESTRELLE_SKIP_PACKAGE=1 leaves it out).
package_test=ON
[[ "${KESTRELLE_SKIP_PACKAGE:-0}" == 1 ]] && package_test=OFF
# The benchmarks are asked for by name: a build/ that scripts/start.sh
# made has them off.
if configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRELLE_WERROR=ON -DKESTRELLE_TESTS=ON \
    -DKESTRELLE_BENCH=ON -DKESTRELLE_PACKAGE_TEST=$package_test; then
    run_tests build || failures+=("tests in build/")
else
    failures+=("build of build/")
fi

if [[ "${KESTRELLE_SKIP_ASAN:-0}" != 1 ]]; then
    # Leak checking stays on: a widget test with the classic font and style
    # reports no leak of Qt's own under LeakSanitizer here. Memory errors and
    # undefined behaviour stop the test at once. Options already set win.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    if configure_and_build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRELLE_SANITIZE=ON \
        -DKESTRELLE_BENCH=OFF -DKESTRELLE_WERROR=OFF -DKESTRELLE_TESTS=ON; then
        run_tests build-asan || failures+=("tests in build-asan/")
    else
        failures+=("build of build-asan/")
    fi
fi

if [[ "${KESTRELLE_SKIP_TSAN:-0}" != 1 ]]; then
    KESTRELLE_JOBS=$jobs "$root/scripts/tsan.sh" || failures+=("ThreadSanitizer run")
fi

if [[ "${KESTRELLE_SKIP_FUZZ:-0}" != 1 ]]; then
    KESTRELLE_JOBS=$jobs "$root/scripts/fuzz.sh" "${KESTRELLE_FUZZ_SECONDS:-60}" || failures+=("fuzzing")
fi

if ((${#failures[@]})); then
    echo "test: FAILED: $(printf '%s; ' "${failures[@]}")"
    exit 1
fi
echo "test: all builds and tests passed"
