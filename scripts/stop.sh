#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ends what scripts/start.sh started on a virtual display: the program, the
# window manager and Xvfb, in that order, through the pid files of build/run.
# A pid is only signalled while it still runs the program it was recorded for.
# --quiet says nothing when there is nothing to stop.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
run="$root/build/run"
quiet=0
[[ "${1:-}" == --quiet ]] && quiet=1

stopped=0
stop_one() {
    local name=$1 command=$2 file="$run/$1.pid"
    [[ -f "$file" ]] || return 0
    local pid
    pid=$(cat "$file")
    rm -f "$file"
    [[ "$pid" =~ ^[0-9]+$ ]] || return 0
    local exe
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || return 0
    [[ "$(basename "$exe")" == "$command" ]] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
    echo "stop: ended $name (pid $pid)"
    stopped=1
}

# start.sh records which executable it started.
program_name=kestrelle
[[ -f "$run/kestrelle.exe" ]] && program_name=$(basename "$(cat "$run/kestrelle.exe")")
stop_one kestrelle "$program_name"
stop_one openbox openbox
stop_one xvfb Xvfb
rm -f "$run/display" "$run/kestrelle.exe"

((stopped || quiet)) || echo "stop: nothing to stop"
exit 0
