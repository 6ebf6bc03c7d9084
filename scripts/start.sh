#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running the program needs and is missing
# (scripts/packages.txt), builds Kestrelle and starts it in the folder
# samples/. With a display (DISPLAY or WAYLAND_DISPLAY) the program simply
# runs on it. Without one, a virtual X display (Xvfb) and the openbox window
# manager are started, the program is started on them in the background, a
# screenshot is saved once its windows are up, and scripts/stop.sh ends all
# three.
#
# Settings: KESTRELLE_WINVER, KESTRELLE_DRIVES and KESTRELLE_WINDIR reach the
# program unchanged. KESTRELLE_PROGRAM runs another executable instead of the
# built one (no build); KESTRELLE_SKIP_DEPS=1 skips the package step;
# KESTRELLE_START_TIMEOUT is how many seconds to wait for the windows (20).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
run="$build/run"
samples="$root/samples"

say() { echo "start: $*"; }
fail() {
    echo "start: $*" >&2
    exit 1
}

# The packages to build and run the program (scripts/packages.txt), not the
# tests' ones.
"$root/scripts/install-deps.sh"

if [[ -n "${KESTRELLE_PROGRAM:-}" ]]; then
    program=$(command -v "$KESTRELLE_PROGRAM") || fail "no program $KESTRELLE_PROGRAM"
else
    # A first build of the program alone: the tests and benchmarks need
    # packages of their own (scripts/test.sh installs them and turns them on).
    if [[ ! -f "$build/CMakeCache.txt" ]]; then
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRELLE_TESTS=OFF \
            -DKESTRELLE_BENCH=OFF >/dev/null
    else
        cmake -S "$root" -B "$build" >/dev/null
    fi
    cmake --build "$build" --target kestrelle
    program="$build/app/kestrelle"
fi
[[ -x "$program" ]] || fail "$program was not built"

# Qt wants a private runtime folder; make one when the session has none.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    export XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/kestrelle-runtime-$(id -u)"
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
fi

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    cd "$samples"
    exec "$program"
fi

say "no DISPLAY or WAYLAND_DISPLAY: starting a virtual X display (Xvfb) with openbox"
mkdir -p "$run"
"$root/scripts/stop.sh" --quiet

# The first display number from 99 on that no X server holds.
display=99
while [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; do
    display=$((display + 1))
done
echo ":$display" >"$run/display"

# Each helper runs in a session of its own so that it outlives this script
# and the terminal; its pid goes to the run folder for stop.sh.
detach() {
    local name=$1
    shift
    setsid "$@" </dev/null >"$run/$name.log" 2>&1 &
    echo $! >"$run/$name.pid"
}

wait_for() {
    local what=$1 seconds=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
    say "$what is up"
}

detach xvfb Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset
export DISPLAY=":$display"
wait_for "X display $DISPLAY" 10 xdpyinfo || fail "Xvfb did not start; see $run/xvfb.log"

# openbox runs its --startup command once it has set itself up. A window
# mapped earlier can stay unmapped until some later event wakes openbox, so
# wait for the mark that command leaves.
rm -f "$run/openbox.ready"
detach openbox openbox --sm-disable --startup "touch $(printf %q "$run/openbox.ready")"
wait_for "window manager" 10 test -e "$run/openbox.ready" ||
    fail "openbox did not start; see $run/openbox.log"

readlink -f "$program" >"$run/kestrelle.exe"
cd "$samples"
detach kestrelle "$program"
pid=$(cat "$run/kestrelle.pid")

# Up means: at least one window of the program is mapped and the number of its
# mapped windows has stayed the same for half a second.
timeout=${KESTRELLE_START_TIMEOUT:-20}
deadline=$((SECONDS + timeout))
last=-1
stable=0
while :; do
    if ! kill -0 "$pid" 2>/dev/null; then
        tail -n 20 "$run/kestrelle.log" >&2 || true
        fail "the program ended during start-up; log: $run/kestrelle.log"
    fi
    count=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l) || count=0
    if ((count > 0 && count == last)); then
        stable=$((stable + 1))
        ((stable >= 5)) && break
    else
        stable=0
    fi
    last=$count
    ((SECONDS < deadline)) ||
        fail "no window of the program appeared within ${timeout}s; log: $run/kestrelle.log; stop: $root/scripts/stop.sh"
    sleep 0.1
done
say "$count window(s) mapped:"
for window in $(xdotool search --onlyvisible --pid "$pid"); do
    echo "    \"$(xdotool getwindowname "$window")\""
done

shot="$run/screenshot-$(date +%Y%m%d-%H%M%S).png"
import -window root "$shot"
say "screenshot saved to $shot"
say "the program runs on the virtual display $DISPLAY (pid $pid), log: $run/kestrelle.log"
say "look again:  DISPLAY=$DISPLAY import -window root screen.png"
say "stop it:     $root/scripts/stop.sh"
