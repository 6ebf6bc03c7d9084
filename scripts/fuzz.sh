#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets of tests/fuzz/ with clang in build-fuzz/ and
# runs each in turn for SECONDS (default 60):
#
#   scripts/fuzz.sh [SECONDS]
#
# Each target starts from its seeds (tests/fuzz/seeds/, the shared picture
# corpus beside the repository, the inputs of tests/data/malformed/, and for
# qt_reader_fuzz the bombs in today's formats that make_crafted.py --seeds
# writes, with inputs of up to 2 MB) and
# keeps what it learns in build-fuzz/fuzz-corpus/TARGET/ for the next run. A
# crash, a hang (an input over 10 s), a leak or a run past 3 GB stops that
# target: its input is left in build-fuzz/fuzz-artifacts/TARGET/, the end of
# its log is printed and the exit status is non-zero. Fix the fault and keep
# the input under tests/data/malformed/ (or beside the test of its area).
#
# KESTRELLE_JOBS sets the build parallelism; KESTRELLE_FUZZ_WORKERS runs that
# many fuzzing processes for each target (default 1).
set -uo pipefail

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 1)); then
    echo "usage: scripts/fuzz.sh [SECONDS]" >&2
    exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-fuzz"
corpus="$root/../shared/corpus"
jobs=${KESTRELLE_JOBS:-$(nproc)}
workers=${KESTRELLE_FUZZ_WORKERS:-1}

if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

generator=()
[[ -f "$build/CMakeCache.txt" ]] || generator=(-G Ninja)
mkdir -p "$build"
echo "== configure $build"
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRELLE_FUZZ=ON -DKESTRELLE_TESTS=ON -DKESTRELLE_BENCH=OFF >"$build/configure.log" 2>&1 || {
    cat "$build/configure.log"
    exit 1
}
targets=(picture_fuzz qt_reader_fuzz metafile_fuzz path_fuzz ini_fuzz)
echo "== build ${targets[*]} ($jobs jobs)"
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}" || exit 1

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    export XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/kestrelle-runtime-$(id -u)"
    mkdir -p "$XDG_RUNTIME_DIR"
fi
chmod 700 "$XDG_RUNTIME_DIR" 2>/dev/null || true

# The seed folders of a target, those that exist.
seeds() {
    local folder
    for folder in "$@"; do [[ -d "$folder" ]] && echo "$folder"; done
}

failed=()
for target in "${targets[@]}"; do
    case $target in
        picture_fuzz)
            max_len=4096
            mapfile -t from < <(seeds "$root/tests/fuzz/seeds/picture" "$root/tests/data/malformed" \
                "$corpus/bmp" "$corpus/rle" "$corpus/ico" "$corpus/wmf") ;;
        qt_reader_fuzz)
            # Today's formats' bombs (text chunks by the hundred, scans by
            # the thousand, floating-point TIFF, GIF screens, large pictures
            # in few bytes, JPEG-compressed TIFF strips, huge tiles) are megabytes long: they are made afresh for
            # each run and the fuzzer may grow inputs to their size.
            max_len=$((2 << 20))
            bombs="$build/fuzz-seeds/today"
            rm -rf "$bombs" && mkdir -p "$bombs"
            python3 "$root/tests/data/malformed/make_crafted.py" --seeds "$bombs" || exit 1
            python3 "$root/tests/data/malformed/make_bombs.py" --seeds "$bombs" || exit 1
            mapfile -t from < <(seeds "$root/tests/fuzz/seeds/qt_reader" "$corpus/ref" "$bombs") ;;
        metafile_fuzz)
            max_len=4096
            mapfile -t from < <(seeds "$root/tests/fuzz/seeds/metafile" "$corpus/wmf") ;;
        path_fuzz)
            max_len=512
            mapfile -t from < <(seeds "$root/tests/fuzz/seeds/path") ;;
        ini_fuzz)
            max_len=4096
            mapfile -t from < <(seeds "$root/tests/fuzz/seeds/ini") ;;
    esac
    work="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-artifacts/$target"
    log="$build/fuzz-$target.log"
    mkdir -p "$work" "$artifacts"
    echo "== fuzz $target for ${seconds}s ($workers worker(s)), log in $log"
    parallel=()
    ((workers > 1)) && parallel=(-fork="$workers" -ignore_crashes=0)
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 -max_len="$max_len" \
        -artifact_prefix="$artifacts/" -print_final_stats=1 "${parallel[@]}" "$work" "${from[@]}" >"$log" 2>&1
    status=$?
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|^Done ' "$log" | sed 's/^/   /'
    if ((status != 0)); then
        echo "fuzz: $target FAILED (status $status); input(s) kept:"
        ls -1 "$artifacts" | sed 's/^/   /'
        tail -n 40 "$log"
        failed+=("$target")
    fi
done

if ((${#failed[@]})); then
    echo "fuzz: FAILED: ${failed[*]}"
    exit 1
fi
echo "fuzz: every target ran ${seconds}s without a crash, hang or leak"
