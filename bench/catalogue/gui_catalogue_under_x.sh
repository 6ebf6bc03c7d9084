#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The catalogue as the window fills it, against kestrelle-catalogue and the
# minimal single-threaded walker, on one, two and three processors.
#
# For each generated tree (make_tree.py; a folder "0first" holding one
# green 2 x 2 bitmap is added, so the catalogue's first entry, previewed when
# the walk ends, is known, and a hidden folder ".start" holding a blue one,
# which no walk enters, for the program to start in) and each set of
# processors (CORES, a space-separated list of taskset lists; the program,
# the tool and the walker are pinned to it, the X server, openbox and the
# probe to PROBE_CORE), RUNS rounds of, in turn:
#   - the window: Kestrelle started in c:\.start on a private Xvfb with
#     openbox, then a click on "Show all usable images on C" through XTEST,
#     timed until the viewer shows the green picture: the walk has ended,
#     the first entry is selected and previewed and the list drawn
#     (bench/app/preview_probe reads a pixel every half millisecond);
#   - kestrelle-catalogue over the tree, the whole process;
#   - minimal_walker over the tree, the whole process.
# Prints the medians and the ratios window / tool and tool / walker.
#
# Usage: bench/catalogue/gui_catalogue_under_x.sh [BUILD-DIR] [SCRATCH-DIR] [RUNS] [FOLDERS:FILES...]
#   default trees 1200:18000 20000:300000 70000:1080000, kept in
#   SCRATCH-DIR/kestrelle-catalogue-trees (KEEP_TREES=0 removes them at the
#   end); CORES defaults to "12 12,13 12,13,14", PROBE_CORE to 14.
# Run it alone: flock /work/bench.lock bench/catalogue/gui_catalogue_under_x.sh ...
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$here/build}")
scratch=$(realpath "${2:-${TMPDIR:-/tmp}}")
runs=${3:-7}
shift $(($# < 3 ? $# : 3))
sizes=("$@")
((${#sizes[@]})) || sizes=(1200:18000 20000:300000 70000:1080000)
core_sets=(${CORES:-12 12,13 12,13,14})
probe_core=${PROBE_CORE:-14}
program=$build/app/kestrelle
catalogue=$build/app/kestrelle-catalogue
walker=$build/bench/catalogue/minimal_walker
probe=$build/bench/app/preview_probe
source "$here/scripts/private-x-session.sh"
require_tools Xvfb openbox xdotool xwininfo python3 taskset
for tool in "$program" "$catalogue" "$walker" "$probe"; do [[ -x $tool ]] || fail "build $tool first"; done
trees=$scratch/kestrelle-catalogue-trees
mkdir -p "$trees"
[[ ${KEEP_TREES:-1} == 0 ]] && trap 'rm -rf "$trees"; cleanup' EXIT

start_x_session
# The X server, the window manager and this script off the measured cores.
for pid in "${pids[@]}" $$; do taskset -apc "$probe_core" "$pid" >/dev/null 2>&1; done

bitmap() {  # bitmap FILE B G R: a 2 x 2 24-bit bitmap of one colour
    python3 - "$@" <<'PY'
import struct, sys
path, b, g, r = sys.argv[1], *(int(v) for v in sys.argv[2:])
row = bytes([b, g, r]) * 2 + b"\0\0"
info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(row) * 2, 2835, 2835, 0, 0)
with open(path, "wb") as f:
    f.write(struct.pack("<2sIHHI", b"BM", 14 + 40 + len(row) * 2, 0, 0, 54) + info + row * 2)
PY
}

ms() {  # ms CORES COMMAND...: wall milliseconds of a whole process, output thrown away
    local cores=$1 start end
    shift
    start=$(date +%s%N)
    taskset -c "$cores" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# window CORES TREE: one timed tick in a fresh program, in milliseconds.
window() {
    local cores=$1 tree=$2 app main viewer mx my ms
    (cd "$tree/.start" && KESTRELLE_DRIVES="c=$tree" KESTRELLE_WINDIR="$work/windows" QT_QPA_PLATFORM=xcb \
        exec taskset -c "$cores" "$program") >>"$work/kestrelle.log" 2>&1 &
    app=$!
    viewer=$(window_of "$app" "Image Preview Viewer") || fail "the viewer never showed"
    main=$(window_of "$app" "Kestrelle 4.0") || fail "the main window never showed"
    sleep 1
    read -r mx my < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
    # "Show all usable images on C": 8, 248, 161 x 16 pixels in the client area.
    ms=$("$probe" click $((mx + 40)) $((my + 256)) "$viewer" 20,20=00FF00 120000)
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    echo "${ms%%.*}"
}

for size in "${sizes[@]}"; do
    folders=${size%%:*} files=${size##*:}
    tree=$trees/tree-$folders-$files
    if [[ ! -d $tree/0first ]]; then
        rm -rf "$tree"
        python3 "$here/bench/catalogue/make_tree.py" "$tree" "$folders" "$files" >/dev/null || fail "cannot make $tree"
        mkdir -p "$tree/0first" "$tree/.start"
        bitmap "$tree/0first/0000.bmp" 0 255 0
        bitmap "$tree/.start/start.bmp" 255 0 0
    fi
    "$catalogue" "$tree" 2>/dev/null | cmp -s - <("$walker" "$tree") || fail "kestrelle-catalogue and the walker differ on $tree"
    count=$(find "$tree" -type f | wc -l)
    for cores in "${core_sets[@]}"; do
        w="" k="" m=""
        window "$cores" "$tree" >/dev/null  # warm
        ms "$cores" "$catalogue" "$tree" >/dev/null
        ms "$cores" "$walker" "$tree" >/dev/null
        for run in $(seq "$runs"); do
            w+="$(window "$cores" "$tree") "
            k+="$(ms "$cores" "$catalogue" "$tree") "
            m+="$(ms "$cores" "$walker" "$tree") "
        done
        wm=$(echo "$w" | median) km=$(echo "$k" | median) mm=$(echo "$m" | median)
        awk -v f="$count" -v c="$cores" -v w="$wm" -v k="$km" -v m="$mm" -v ws="$w" -v ks="$k" -v ms="$m" 'BEGIN {
            printf "%d files, cores %s: window %d ms, kestrelle-catalogue %d ms, walker %d ms; window / tool %.2f (goal 1.2), tool / walker %.2f\n", f, c, w, k, m, w / k, k / m
            printf "    window: %s\n    tool:   %s\n    walker: %s\n", ws, ks, ms }'
    done
done
