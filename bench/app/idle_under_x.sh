#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the program costs while the user does nothing, and how soon it acts
# when the user comes back: on a private Xvfb with openbox, started in
# samples/ as a user would, the main window active.
#
#  - idle: processor time of all its threads over SECONDS, as a share of one
#    core, and wake-ups (context switches of all its threads) per second;
#    the same again while another application is active;
#  - coming back: from the first message of the X server the program reads
#    after the main window is activated again to the program reading its
#    folder anew (the activation check refreshing File1), seen with strace;
#    needs strace, else skipped.
#
# Usage: bench/app/idle_under_x.sh [path/to/kestrelle] [seconds]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "${1:-$here/build/app/kestrelle}")
seconds=${2:-10}
source "$here/scripts/private-x-session.sh"
require_tools Xvfb openbox xdotool xwininfo xmessage
require_program "$program"
start_x_session
export KESTRELLE_WINDIR=$work/windows QT_QPA_PLATFORM=xcb
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SWAYSOCK WAYLAND_DISPLAY

(cd "$here/samples" && exec "$program") >"$work/kestrelle.log" 2>&1 &
app=$!
pids+=($app)
wait_for 100 sh -c "xdotool search --onlyvisible --name 'Kestrelle 4.0'" || fail "the main window never showed"
main=$(xdotool search --onlyvisible --name 'Kestrelle 4.0' | head -1)
xdotool windowactivate "$main" 2>/dev/null
sleep 1

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
switches() {
    cat /proc/"$app"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n }'
}
measure() {
    local label=$1 c0 s0 t0 c1 s1 t1
    c0=$(cpu_ticks) s0=$(switches) t0=$(date +%s%N)
    sleep "$seconds"
    c1=$(cpu_ticks) s1=$(switches) t1=$(date +%s%N)
    awk -v c="$((c1 - c0))" -v s="$((s1 - s0))" -v ns="$((t1 - t0))" -v hz="$ticks" -v label="$label" 'BEGIN {
        secs = ns / 1e9
        printf "%s: %.3f %% of one core, %.1f wake-ups/s over %.1f s\n", label, 100 * c / hz / secs, s / secs, secs
    }'
}
measure "idle, the program active"

xmessage -name other "another application" &
other=$!
pids+=($other)
wait_for 50 sh -c "xdotool search --onlyvisible --name other" || fail "the other application never showed"
sleep 0.5
measure "idle, another application active"

if command -v strace >/dev/null 2>&1; then
    for run in 1 2 3 4 5; do
        xdotool windowactivate "$(xdotool search --onlyvisible --name other | head -1)" 2>/dev/null
        sleep 0.3
        strace -p "$app" -f -e trace=openat,recvmsg -ttt -o "$work/strace.$run" 2>/dev/null &
        tracer=$!
        sleep 0.5
        before=$(date +%s.%N)
        xdotool windowactivate --sync "$main" 2>/dev/null
        sleep 0.3
        kill "$tracer" 2>/dev/null
        wait "$tracer" 2>/dev/null
        first=$(grep -h 'openat.*samples' "$work/strace.$run"* | awk '{ print $2 }' | sort -n | head -1)
        heard=$(grep -h 'recvmsg' "$work/strace.$run"* | grep -v 'EAGAIN' |
            awk -v a="$before" '$2 > a { print $2 }' | sort -n | head -1)
        if [[ -n $first && -n $heard ]]; then
            awk -v a="$before" -v h="$heard" -v b="$first" -v run="$run" 'BEGIN {
                printf "coming back, run %d: X server heard %.1f ms after asking, folder read %.1f ms after that\n",
                    run, (h - a) * 1000, (b - h) * 1000 }'
        else
            echo "coming back, run $run: no read of the folder seen"
        fi
    done
else
    echo "coming back: strace is not installed, not measured"
fi
