# Sourced by the end-to-end tests and the start-up benchmark: a scratch
# folder, a private X server (Xvfb on a display number nobody holds,
# -noreset so a root-window picture stays) with openbox, and everything they
# started ended on exit.
#
#   require_tools TOOL...   exit 77 (skipped) when one is missing
#   start_x_session         sets DISPLAY; $work is the scratch folder
#   fail MESSAGE            prints it and the program's output, exits 1
#   wait_for TENTHS CMD...  polls CMD until it succeeds
#   pids+=($!)              a process to end on exit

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
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    if [[ -f $work/kestrelle.log ]]; then
        echo "--- program output"
        cat "$work/kestrelle.log"
    fi
    exit 1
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

start_x_session() {
    local n display=
    for n in $(seq $((100 + RANDOM % 300)) 499); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        pids+=($!)
        if wait_for 50 xwininfo -display ":$n" -root; then
            display=:$n
            break
        fi
        kill "${pids[-1]}" 2>/dev/null
        unset 'pids[-1]'
    done
    [[ -n $display ]] || fail "no X server could be started"
    export DISPLAY=$display
    # openbox runs its --startup command once it is ready to manage windows;
    # a window mapped before then may stay unmanaged.
    openbox --sm-disable --startup "touch $work/openbox.ready" >"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for 50 test -e "$work/openbox.ready" || fail "openbox did not start"
}
