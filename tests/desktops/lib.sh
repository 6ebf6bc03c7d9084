# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by run.sh: a private session for one desktop, and the checks.
#
# The private X session of the end-to-end tests (scripts/private-x-session.sh:
# the caller's desktop sealed off, HOME and the XDG folders in a scratch
# folder, a private session bus, Xvfb and openbox), with the Windows
# directory in the scratch folder too, so that no desktop component writes
# into the real ~/.config.

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/private-x-session.sh"

skip() {
    echo "SKIP: $*"
    exit 77
}

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/install-desktops.sh installs it)"
    done
}

# The failure, the desktop's own logs and the screen at that moment.
fail() {
    echo "FAIL: $*"
    keep_evidence
    local log
    for log in "$work"/*.log; do
        [[ -s $log ]] || continue
        echo "--- $(basename "$log")"
        tail -n 30 "$log"
    done
    exit 1
}

# sway runs as an unprivileged user, and its swaybg reads the bitmap here.
chmod 755 "$work" "$home"
# The test command runs Qt programs offscreen; the desktops' own Qt
# programs must draw on the private X server.
unset QT_QPA_PLATFORM KESTRELLE_DRIVES
export KESTRELLE_WINDIR=$work/windows
mkdir -p "$KESTRELLE_WINDIR" "$HOME/Desktop"
chmod 755 "$KESTRELLE_WINDIR"

# A process to end on exit.
track() { pids+=("$1"); }

# The private session with the desktop's settings; services the bus starts
# on demand (xfconfd, dconf-service, Plasma's) see the display too.
start_desktop_session() {
    start_x_session
    export XDG_CURRENT_DESKTOP=$1
    dbus-update-activation-environment DISPLAY XDG_CURRENT_DESKTOP HOME XDG_CONFIG_HOME XDG_DATA_HOME \
        XDG_CACHE_HOME XDG_RUNTIME_DIR >"$work/activation.log" 2>&1 || fail "the session bus cannot be told the display"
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

# install_without_desktop PICTURE TILED "R G B": the install while the
# desktop's own component is not running. Not a success: the answer says
# the screen does not show it yet and the desktop will once it starts; the
# bitmap it names stays, and WIN.INI records it.
install_without_desktop() {
    "$tool" install "$@" >"$work/nodesktop.log" 2>&1 &&
        fail "an install with no $desktop desktop running was reported as a success"
    grep -q "is not running, so the screen does not show the new wallpaper yet" "$work/nodesktop.log" &&
        grep -q "shows it when the desktop starts" "$work/nodesktop.log" ||
        fail "without a desktop: $(cat "$work/nodesktop.log")"
    cmp -s "$1" "$KESTRELLE_WINDIR/RIZOZIRE.BMP" || fail "without a desktop: the bitmap the message names is not there"
    grep -q '^Wallpaper=.*\\RIZOZIRE.BMP' "$KESTRELLE_WINDIR/WIN.INI" ||
        fail "without a desktop: WIN.INI does not record the bitmap: $(cat "$KESTRELLE_WINDIR/WIN.INI")"
    echo "ok: $desktop with no desktop running: $(head -n 1 "$work/nodesktop.log")"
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
