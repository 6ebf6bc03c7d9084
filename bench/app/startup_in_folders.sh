#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up in big folders, as a user sees it: from starting the process to
# both windows mapped with the first picture previewed, on a private Xvfb
# with openbox, in a folder of 10 pictures and in folders of 5,000 and
# 50,000, the runs of the three taken in turn. Beside them, the floor of the
# listing: one readdir pass and a sort of the folder's names (python's
# os.listdir and sorted, in the same run). A start in a big folder is within
# its goal when it is no slower than the start in 10 pictures plus that
# listing.
#
# Usage: bench/app/startup_in_folders.sh [path/to/kestrelle] [runs]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "${1:-$here/build/app/kestrelle}")
runs=${2:-7}
source "$here/scripts/private-x-session.sh"
require_tools Xvfb openbox xdotool xwininfo python3
require_program "$program"
start_x_session
export KESTRELLE_WINDIR=$work/windows QT_QPA_PLATFORM=xcb
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SWAYSOCK WAYLAND_DISPLAY

sizes=(10 5000 50000)
for n in "${sizes[@]}"; do
    mkdir -p "$work/drive/f$n"
    python3 - "$here/samples/aurora.bmp" "$work/drive/f$n" "$n" <<'PY'
import os, sys
picture = open(sys.argv[1], "rb").read()
for i in range(int(sys.argv[3])):
    with open(os.path.join(sys.argv[2], "IMG_%06d.BMP" % i), "wb") as f:
        f.write(picture)
PY
done
export KESTRELLE_DRIVES="c=$work/drive"

shown() {
    xdotool search --onlyvisible --name "Image Preview Viewer" >/dev/null 2>&1 &&
        xdotool search --onlyvisible --name "Kestrelle 4.0" >/dev/null 2>&1
}
start_once() {  # start_once FOLDER -> milliseconds to both windows shown
    local start end pid deadline
    start=$(date +%s%N)
    (cd "$1" && exec "$program") >"$work/kestrelle.log" 2>&1 &
    pid=$!
    deadline=$(($(date +%s) + 30))
    until shown; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended before its windows showed"
        (($(date +%s) < deadline)) || fail "no windows after 30 s"
        sleep 0.002
    done
    end=$(date +%s%N)
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo $(((end - start) / 1000000))
}
listing_once() {
    python3 -c 'import os, sys, time
t = time.perf_counter(); names = sorted(os.listdir(sys.argv[1])); print(round((time.perf_counter() - t) * 1000, 1))' "$1"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A starts lists
for run in $(seq "$runs"); do
    for n in "${sizes[@]}"; do
        starts[$n]+="$(start_once "$work/drive/f$n") "
        lists[$n]+="$(listing_once "$work/drive/f$n") "
    done
done
base=$(echo "${starts[10]}" | tr ' ' '\n' | grep . | median)
for n in "${sizes[@]}"; do
    s=$(echo "${starts[$n]}" | tr ' ' '\n' | grep . | median)
    l=$(echo "${lists[$n]}" | tr ' ' '\n' | grep . | median)
    echo "start in $n pictures: $s ms (median of $runs); listing floor $l ms; goal $base + $l ms"
done
