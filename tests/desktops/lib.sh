# Sourced by run.sh: a private session for one desktop, and the checks.
#
# Everything lives in a scratch folder: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
# XDG_CACHE_HOME, XDG_RUNTIME_DIR and the Windows directory, so that no
# desktop component writes into the real ~/.config. Each X desktop gets its
# own Xvfb on a display number nobody holds and its own session bus; every
# process started here is ended on exit.

skip() {
    echo "SKIP: $*"
    exit 77
}

fail() {
    echo "FAIL: $*"
    local log
    for log in "$work"/*.log; do
        [[ -s $log ]] || continue
        echo "--- $(basename "$log")"
        tail -n 30 "$log"
    done
    exit 1
}

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/install-desktops.sh installs it)"
    done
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

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrelle-desktop.XXXXXX")
# sway runs as an unprivileged user, and its swaybg reads the bitmap here.
chmod 755 "$work"
pids=()
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        local n=0
        while kill -0 "${pids[i]}" 2>/dev/null && ((n++ < 30)); do sleep 0.1; done
        kill -9 "${pids[i]}" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The test command runs Qt programs offscreen; the desktops' own Qt
# programs must draw on the private X server.
unset QT_QPA_PLATFORM
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP \
    DESKTOP_SESSION HYPRLAND_INSTANCE_SIGNATURE XDG_SESSION_TYPE KESTRELLE_DRIVES
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/runtime
export KESTRELLE_WINDIR=$work/windows
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$KESTRELLE_WINDIR" "$HOME/Desktop"
chmod 700 "$XDG_RUNTIME_DIR"
chmod 755 "$HOME" "$KESTRELLE_WINDIR"

# A process to end on exit.
track() { pids+=("$1"); }

start_xvfb() {
    local n
    for n in $(seq $((100 + RANDOM % 300)) 499); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        track $!
        if wait_for 50 xwininfo -display ":$n" -root; then
            export DISPLAY=:$n
            return 0
        fi
        kill "${pids[-1]}" 2>/dev/null
        unset 'pids[-1]'
    done
    fail "no X server could be started"
}

start_openbox() {
    openbox --sm-disable --startup "touch $work/openbox.ready" >"$work/openbox.log" 2>&1 &
    track $!
    wait_for 50 test -e "$work/openbox.ready" || fail "openbox did not start"
}

start_session_bus() {
    local line
    line=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || fail "dbus-daemon did not start"
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$line")
    track "$(sed -n 2p <<<"$line")"
}

# Whether a program owns the name on the session bus.
bus_name_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q "boolean true"
}

# Two odd-sized pictures whose pixels differ.
make_pictures() {
    convert -size 37x23 -seed 7 plasma:red-blue "BMP3:$work/first.bmp" || fail "convert cannot draw"
    convert -size 29x17 -seed 11 plasma:yellow-green "BMP3:$work/second.bmp"
}

install_wallpaper() {  # PICTURE TILED "R G B"
    "$tool" install "$@" >"$work/install.log" 2>&1 || fail "the install of $1 (tiled $2, colour $3) failed: $(cat "$work/install.log")"
}

# screenshot NAME: the screen as the X server shows it, kept in $shots.
screenshot() {
    import -display "$DISPLAY" -window root "$shots/$desktop-$1.png" 2>"$work/import.log"
}

# expect_screen NAME PICTURE TILED "R G B" [X Y W H]: waits up to 10 s for
# the desktop to show it, keeping the last screenshot.
expect_screen() {
    local name=$1
    shift
    local tries=50
    while ((tries-- > 0)); do
        if screenshot "$name" && "$tool" check "$shots/$desktop-$name.png" "$@" >"$work/check.log" 2>&1; then
            echo "ok: $desktop $name"
            return 0
        fi
        sleep 0.2
    done
    fail "$desktop $name: the screen does not show it (screenshot $shots/$desktop-$name.png): $(cat "$work/check.log")"
}

# The three cases every desktop must pass: tiled from the top left, centred
# on the colour, and a second picture after a first.
standard_cases() {  # [X Y W H]
    install_wallpaper "$work/first.bmp" 1 "10 20 30"
    expect_screen tiled "$work/first.bmp" 1 "10 20 30" "$@"
    install_wallpaper "$work/first.bmp" 0 "200 100 50"
    expect_screen centred "$work/first.bmp" 0 "200 100 50" "$@"
    install_wallpaper "$work/second.bmp" 0 "200 100 50"
    expect_screen second "$work/second.bmp" 0 "200 100 50" "$@"
}
