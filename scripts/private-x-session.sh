# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the end-to-end tests and the start-up benchmark: a sealed-off
# session of their own. The caller's desktop stays out of reach (no DISPLAY,
# WAYLAND_DISPLAY or session bus of the caller's; HOME and the XDG folders are
# fresh folders under the scratch folder), a private X server (Xvfb on a
# display number nobody holds, -noreset so a root-window picture stays) with
# openbox, a private session bus, and everything they started ended on exit.
#
#   require_tools TOOL...   exit 77 (skipped) when one is missing
#   start_x_session         sets DISPLAY and DBUS_SESSION_BUS_ADDRESS; $work is
#                           the scratch folder, $home the private HOME,
#                           $xvfb_pid and $openbox_pid their processes. The
#                           screen is 1024x768; with XVFB_LARGEST=WxH its
#                           output can take modes up to that size (screen_mode
#                           sets one), starting at 1024x768 all the same
#   screen_mode W H         the screen at W x H, its one output showing all of
#                           it (the mode made on first use)
#   fail MESSAGE            prints it, keeps a screenshot, the program's
#                           output and the files in $work/evidence (see
#                           keep_evidence), exits 1
#   wait_for TENTHS CMD...  polls CMD until it succeeds, for TENTHS tenths of
#                           a second at the most
#   window_of PID PATTERN   waits up to 10 s for a visible window whose name
#                           matches and prints its id; fails (status 1) when
#                           it does not show or PID ends first
#   pids+=($!)              a process to end on exit
#
# KESTRELLE_TEST_ARTIFACTS (set by the build for every test) names the folder
# where a failing test leaves its evidence; KESTRELLE_TEST_NAME (default: the
# script's name) the subfolder.

require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrelle-e2e.XXXXXX")
pids=()
# The processes that the session's buses started on demand (the
# accessibility bus and its registry, dconf, xfconfd...) are nobody's
# children here. They carry the session's HOME, a folder of this run's
# own: the ones still running (grep itself has ended by then).
session_leftovers() {
    local file pid
    [[ -n $work && $session_home == "$work/home" ]] || return 0
    for file in $(grep -lsxzF "HOME=$session_home" /proc/[0-9]*/environ); do
        pid=${file#/proc/}
        pid=${pid%/environ}
        [[ $pid != "$$" && $pid != "$BASHPID" && -e /proc/$pid ]] && echo "$pid"
    done
}
cleanup() {
    local pid left tries=50
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    # They end when their bus does, in their own time: waited for, so that
    # none of them is still there when the next test starts, with this
    # session's display number given to that test's X server.
    left=$(session_leftovers)
    # shellcheck disable=SC2086 # one pid a word
    [[ -n $left ]] && kill $left 2>/dev/null
    while [[ -n $left ]] && ((tries-- > 0)); do
        sleep 0.1
        left=$(session_leftovers)
    done
    # shellcheck disable=SC2086
    [[ -n $left ]] && kill -KILL $left 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The caller's session, sealed off.
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET DBUS_SESSION_BUS_ADDRESS XAUTHORITY SESSION_MANAGER \
    XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP XDG_SESSION_TYPE DESKTOP_SESSION SWAYSOCK I3SOCK \
    HYPRLAND_INSTANCE_SIGNATURE KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID AT_SPI_BUS_ADDRESS
home=$work/home
session_home=$home  # what the clean-up looks for, whatever a test does with $home
mkdir -p "$home/.config" "$home/.local/share" "$home/.local/state" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_STATE_HOME=$home/.local/state XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/runtime

evidence_dir() {
    local base=${KESTRELLE_TEST_ARTIFACTS:-${TMPDIR:-/tmp}/kestrelle-test-artifacts}
    echo "$base/${KESTRELLE_TEST_NAME:-$(basename "$0" .sh)}"
}

# Keeps a screenshot of the screen and the program's output for a failure
# report, and prints where they are.
keep_evidence() {
    local dir
    dir=$(evidence_dir)
    mkdir -p "$dir" || return 0
    if [[ -n ${DISPLAY:-} ]] && command -v xwd >/dev/null && command -v convert >/dev/null; then
        if xwd -root -silent -display "$DISPLAY" 2>/dev/null | convert xwd:- "$dir/screen.png" 2>/dev/null; then
            echo "screenshot of the failure: $dir/screen.png"
        fi
    fi
    if [[ -f $work/kestrelle.log ]]; then
        cp "$work/kestrelle.log" "$dir/kestrelle.log" && echo "the program's output: $dir/kestrelle.log"
    fi
    # Whatever else the test laid by to explain a failure (the pictures it
    # compared, say).
    if [[ -d $work/evidence ]] && cp -r "$work/evidence/." "$dir/" 2>/dev/null; then
        echo "what the test compared: $dir/ ($(ls "$work/evidence" | tr '\n' ' '))"
    fi
    # What the session's own parts said: the bus (and what it started on
    # demand, the accessibility bus among them), the X server, openbox, and
    # the last reading of the accessible tree.
    local file kept=()
    for file in bus.log xvfb.log openbox.log a11y.err a11y.tsv; do
        [[ -s $work/$file ]] && mkdir -p "$dir/session" && cp "$work/$file" "$dir/session/" && kept+=("$file")
    done
    ((${#kept[@]})) && echo "the session's logs: $dir/session/ (${kept[*]})"
    return 0
}

fail() {
    echo "FAIL: $*"
    keep_evidence
    if [[ -f $work/kestrelle.log ]]; then
        echo "--- program output"
        cat "$work/kestrelle.log"
    fi
    exit 1
}

# require_program PATH: fails unless PATH is the program itself, an
# executable file (not the build folder).
require_program() {
    [[ -f $1 && -x $1 ]] || fail "$1 is not the program (give the path to build/app/kestrelle)"
}

wait_for() {
    local tries=$1
    shift
    while ((tries-- > 0)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

window_of() {
    local pid=$1 pattern=$2 id tries=100
    while ((tries-- > 0)); do
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
        [[ -n $id ]] && { echo "$id"; return 0; }
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# The bus, the X server and the window manager each get 30 s to come up: on
# a machine busy with a parallel build, 10 s was once too few for openbox.

# A session bus of the test's own: Qt's X11 platform talks to one, and with
# none libdbus tries to start one through the X server.
start_session_bus() {
    command -v dbus-daemon >/dev/null 2>&1 || return 0
    local address
    # A second session (a test's "next login") must not read the first one's
    # address, display or readiness mark. Nor may its bus inherit the first
    # one's DISPLAY: what the bus starts (the accessibility registry) would
    # connect to that server, or, once it is gone, to whichever test's
    # server got its number next.
    rm -f "$work/bus.address" "$work/openbox.ready" "$work/display"
    unset DISPLAY
    dbus-daemon --session --nofork --nopidfile --print-address=1 >"$work/bus.address" 2>"$work/bus.log" &
    pids+=($!)
    wait_for 300 test -s "$work/bus.address" || fail "the private session bus did not start"
    address=$(head -n 1 "$work/bus.address")
    export DBUS_SESSION_BUS_ADDRESS=$address
}

screen_mode() {
    local mode=$1x$2
    if ! xrandr | grep -q "^ *$mode "; then
        xrandr --newmode "$mode" 0 "$1" 0 0 0 "$2" 0 0 0 >/dev/null 2>&1
        xrandr --addmode screen "$mode" >/dev/null 2>&1 || return 1
    fi
    # A window manager that manages the outputs itself (mutter) may be
    # setting them at the same moment, and the server then refuses one of
    # the two: asked again a moment later.
    local tries=20
    until xrandr --output screen --mode "$mode" --fb "$mode" >>"$work/xrandr.log" 2>&1; do
        ((--tries > 0)) || return 1
        sleep 0.2
    done
}

start_x_session() {
    local display
    start_session_bus
    # Xvfb picks a display number nobody holds and tells it through a file
    # descriptor once it listens; choosing a number here and probing it
    # raced with other tests doing the same, which then shared one server.
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${XVFB_LARGEST:-1024x768}x24" -nolisten tcp -noreset 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    pids+=($xvfb_pid)
    wait_for 300 test -s "$work/display" || fail "no X server could be started: $(tail -n 3 "$work/xvfb.log")"
    display=:$(head -n 1 "$work/display")
    export DISPLAY=$display
    wait_for 300 xwininfo -root || fail "the X server on $display does not answer"
    [[ -z ${XVFB_LARGEST:-} ]] || screen_mode 1024 768 || fail "the screen cannot be set to 1024x768"
    # openbox runs its --startup command once it is ready to manage windows;
    # a window mapped before then may stay unmanaged.
    openbox --sm-disable --startup "touch $work/openbox.ready" >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    pids+=($openbox_pid)
    wait_for 300 test -e "$work/openbox.ready" || fail "openbox did not start: $(tail -n 3 "$work/openbox.log")"
}
