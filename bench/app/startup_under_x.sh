#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up of the whole program as a user sees it: from starting the process
# to both windows mapped, on a private Xvfb with openbox, in samples/.
# Usage: bench/app/startup_under_x.sh [path/to/kestrelle] [runs]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "${1:-$here/build/app/kestrelle}")
runs=${2:-10}
source "$here/scripts/private-x-session.sh"
require_tools Xvfb openbox xdotool xwininfo xprop
require_program "$program"
start_x_session
export KESTRELLE_WINDIR=$work/windows

shown() {
    xdotool search --onlyvisible --name "Image Preview Viewer" >/dev/null 2>&1 &&
        xdotool search --onlyvisible --name "Kestrelle 4.0" >/dev/null 2>&1
}
total=0
for run in $(seq "$runs"); do
    start=$(date +%s%N)
    (cd "$here/samples" && exec "$program") >"$work/kestrelle.log" 2>&1 &
    pid=$!
    deadline=$(($(date +%s) + 20))
    until shown; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended before its windows showed"
        (($(date +%s) < deadline)) || fail "no windows after 20 s"
        sleep 0.002
    done
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    total=$((total + ms))
    echo "run $run: $ms ms"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done
echo "mean: $((total / runs)) ms to both windows shown"
