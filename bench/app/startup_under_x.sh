#!/usr/bin/env bash
# Start-up of the whole program as a user sees it: from starting the process
# to both windows mapped, on a private Xvfb with openbox, in samples/.
# Usage: bench/app/startup_under_x.sh [path/to/kestrelle] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "${1:-$here/build/app/kestrelle}")
runs=${2:-10}
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
work=$(mktemp -d)
display=""
for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$wm" "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
sleep 0.5
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
sleep 0.5
total=0
for run in $(seq "$runs"); do
    start=$(date +%s%N)
    (cd "$here/samples" && DISPLAY=$display KESTRELLE_WINDIR=$work exec "$program" >/dev/null 2>&1) &
    pid=$!
    deadline=$(( $(date +%s) + 20 ))
    until DISPLAY=$display xdotool search --onlyvisible --name "Image Preview Viewer" >/dev/null 2>&1 &&
          DISPLAY=$display xdotool search --onlyvisible --name "Kestrelle 4.0" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || { echo "the program ended before its windows showed" >&2; exit 1; }
        [ "$(date +%s)" -lt "$deadline" ] || { echo "no windows after 20 s" >&2; exit 1; }
        sleep 0.002
    done
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    total=$(( total + ms ))
    echo "run $run: $ms ms"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done
echo "mean: $(( total / runs )) ms to both windows shown"
