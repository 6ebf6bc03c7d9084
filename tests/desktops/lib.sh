# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by run.sh: a private session for one desktop, and the checks.
#
# The private X session of the end-to-end tests (scripts/private-x-session.sh:
# the caller's desktop sealed off, HOME and the XDG folders in a scratch
# folder, a private session bus, Xvfb and openbox), with the Windows
# directory in the scratch folder too, so that no desktop component writes
# into the real ~/.config.

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/private-x-session.sh"
# A screen whose one output can take 1280x1024 (the screen that grows) and
# 2304x1024 (two monitors side by side); it starts at 1024x768.
export XVFB_LARGEST=2304x1024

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

# Two odd-sized pictures whose pixels differ, and for the scaled placements
# a picture of flat blocks (a white one in the red, to tell the corners
# apart) in proportions no screen here has, which every scaler keeps exact
# away from the blocks' edges.
make_pictures() {
    convert -size 37x23 -seed 7 plasma:red-blue "BMP3:$work/first.bmp" || fail "convert cannot draw"
    convert -size 29x17 -seed 11 plasma:yellow-green "BMP3:$work/second.bmp"
    convert -size 640x400 xc:'#ff0000' -fill '#0000ff' -draw 'rectangle 320,0 639,199' \
        -fill '#ffff00' -draw 'rectangle 0,200 319,399' -fill '#00a000' -draw 'rectangle 320,200 639,399' \
        -fill '#ffffff' -draw 'rectangle 60,60 139,119' -type TrueColor "BMP3:$work/blocks.bmp"
}

# With held_installs=1 the tool stays after each install, as the program
# stays open, until the next install ends it (where the desktop is the
# program itself, plain X11, it is what composes the wallpaper again when
# the screen changes).
held_installs=0
held=
# Ends the tool that stays, once held installs are over.
end_held() {
    [[ -n $held ]] && kill "$held" 2>/dev/null && wait "$held" 2>/dev/null
    held=
}
install_wallpaper() {  # PICTURE PLACEMENT "R G B"
    if ((held_installs)); then
        [[ -n $held ]] && kill "$held" 2>/dev/null && wait "$held" 2>/dev/null
        "$tool" install "$@" --hold >"$work/install.log" 2>&1 &
        held=$!
        track "$held"
        wait_for 100 grep -q "^installed" "$work/install.log" ||
            fail "the install of $1 (placement $2, colour $3) failed: $(cat "$work/install.log")"
        return 0
    fi
    "$tool" install "$@" >"$work/install.log" 2>&1 ||
        fail "the install of $1 (placement $2, colour $3) failed: $(cat "$work/install.log")"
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

# expect_screen NAME PICTURE PLACEMENT "R G B" [X Y W H] [CHECK OPTIONS]:
# waits up to 10 s (screen_tries fifths of a second) for the desktop to
# show it, keeping the last screenshot.
expect_screen() {
    local name=$1
    shift
    local tries=${screen_tries:-50}
    while ((tries-- > 0)); do
        if screenshot "$name" && "$tool" check "$shots/$desktop-$name.png" "$@" >"$work/check.log" 2>&1; then
            echo "ok: $desktop $name"
            return 0
        fi
        sleep 0.2
    done
    fail "$desktop $name: the screen does not show it (screenshot $shots/$desktop-$name.png): $(cat "$work/check.log")"
}

# The picture a placement is checked with.
picture_for() {
    case $1 in
    fit | fill | stretch | span) echo "$work/blocks.bmp" ;;
    *) echo "$work/first.bmp" ;;
    esac
}

# Every placement, on the 1024x768 screen and again once the screen has
# grown to 1280x1024 (the desktop keeping it right by itself), then back.
#   placement_cases "AREA" "GROWN AREA" [TILES]
# The areas ("X Y W H", empty for the whole screen) are what the desktop
# leaves to its wallpaper at each size. TILES is "any-phase" for a desktop
# that has no tiling from the corner: the program gives it tiles on a
# canvas cut from its middle, which on a larger screen reach every edge but
# start where the middle puts them.
# The sizes the screen takes, and how it is set (a compositor sets its
# output's mode instead).
screen_small=(1024 768)
screen_grown=(1280 1024)
resize_screen() { screen_mode "$@"; }
# What the X server says the screen is now, for a failure's message.
screen_now() { xrandr 2>&1 | head -n 1; }

placement_cases() {
    local -a area=(${1:-}) grown=(${2:-})
    local tiles=${3:-} mode picture
    for mode in centre tile fit fill stretch span; do
        picture=$(picture_for "$mode")
        install_wallpaper "$picture" "$mode" "200 100 50"
        expect_screen "${case_prefix:-}$mode" "$picture" "$mode" "200 100 50" "${area[@]}"
        resize_screen "${screen_grown[@]}" || fail "the screen cannot grow to ${screen_grown[*]} ($(screen_now))"
        local -a phase=()
        [[ $mode == tile && $tiles == any-phase ]] && phase=(--any-phase)
        # The program composing again takes its turn after the screen's
        # change, and a loaded machine's software GL its time: 30 s.
        screen_tries=150 expect_screen "${case_prefix:-}$mode-grown" "$picture" "$mode" "200 100 50" "${grown[@]}" "${phase[@]}"
        resize_screen "${screen_small[@]}" || fail "the screen cannot go back to ${screen_small[*]} ($(screen_now))"
    done
}

# Two monitors of different sizes side by side on one 2304x1024 screen.
two_monitors_layout=1024x768+0+0,1280x1024+1024+0
two_monitors() {
    screen_mode 2304 1024 &&
        xrandr --setmonitor L 1024/270x768/200+0+0 screen >/dev/null 2>&1 &&
        xrandr --setmonitor R 1280/340x1024/270+1024+0 none >/dev/null 2>&1
}
one_monitor() {
    xrandr --delmonitor R >/dev/null 2>&1
    xrandr --delmonitor L >/dev/null 2>&1
    screen_mode 1024 768
}

# Every placement on two monitors of different sizes (each checked on the
# monitors alone), then back to one.
#   two_monitor_cases ["AREA"]
two_monitor_cases() {
    local -a area=(${1:-})
    local mode picture
    two_monitors || fail "two monitors cannot be made"
    for mode in centre tile fit fill stretch span; do
        picture=$(picture_for "$mode")
        install_wallpaper "$picture" "$mode" "10 20 30"
        expect_screen "two-$mode" "$picture" "$mode" "10 20 30" "${area[@]}" --monitors "$two_monitors_layout"
    done
    one_monitor || fail "the screen cannot go back to one monitor"
}

# Xvfb has one output: the second monitor xrandr --setmonitor makes has
# none, and GTK 3 (and mutter) take only monitors with an output, so their
# desktops here see one monitor whatever is set.
no_two_monitors() {
    echo "ok: $desktop two monitors not checked: $1 sees one monitor on Xvfb, whose second monitor has no output"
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
