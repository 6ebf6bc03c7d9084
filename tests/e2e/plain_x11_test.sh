#!/usr/bin/env bash
# End to end on a private X server: Xvfb with openbox and no desktop
# environment. The program starts in a folder holding one picture, previews
# it, and "Change Kestrelle" installs it; the root window must then show it
# tiled from the top-left, and after "Tile" is cleared and the button clicked
# again, centred on the WIN.INI desktop colour.
#
# Usage: plain_x11_test.sh path/to/kestrelle
# Exit 0 pass, 1 fail, 77 skipped (a tool is missing).

set -u
program=$(realpath "${1:?usage: plain_x11_test.sh path/to/kestrelle}")

source "$(dirname "$0")/../../scripts/private-x-session.sh"
require_tools Xvfb openbox xdotool xwd xwininfo convert compare identify
start_x_session
screen_w=1024
screen_h=768

# --- a drive with one picture of our own: four blocks of colour, 40 × 30
drive=$work/drive
windir=$work/windows
mkdir -p "$drive/pics" "$windir" "$work/runtime"
chmod 700 "$work/runtime"
picture=$drive/pics/blocks.bmp
convert -size 40x30 xc:'#ff0000' \
    -fill '#0000ff' -draw 'rectangle 20,0 39,14' \
    -fill '#ffff00' -draw 'rectangle 0,15 19,29' \
    -fill '#00a000' -draw 'rectangle 20,15 39,29' \
    -type TrueColor BMP3:"$picture" || fail "cannot make the test picture"
printf '[colors]\r\nBackground=0 128 128\r\n' >"$windir/WIN.INI"

# --- the program, started as a user would in that folder
(
    cd "$drive/pics" || exit 1
    unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SWAYSOCK WAYLAND_DISPLAY
    export KESTRELLE_DRIVES="c=$drive" KESTRELLE_WINDIR="$windir" HOME="$drive" \
        XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
    exec "$program"
) >"$work/kestrelle.log" 2>&1 &
pids+=($!)
program_pid=${pids[-1]}

main=
for _ in $(seq 100); do
    main=$(xdotool search --onlyvisible --name '^Kestrelle 4\.0' 2>/dev/null | head -n 1)
    [[ -n $main ]] && break
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended at start"
    sleep 0.1
done
[[ -n $main ]] || fail "the main window did not appear"
viewer=$(xdotool search --onlyvisible --name '^Image Preview Viewer' 2>/dev/null | head -n 1)
[[ -n $viewer ]] || fail "the viewer did not appear"
sleep 0.5

# Clicks at a point of the main window's client area.
click_at() {
    xdotool mousemove --window "$main" "$1" "$2" click 1 || fail "cannot click at $1,$2"
    sleep 0.3
}

# The root window as the X server shows it, as text lines "x,y: ... #RRGGBB".
capture() {
    xwd -root -silent -display "$DISPLAY" | convert xwd:- -depth 8 "$work/root.png" ||
        fail "cannot read the root window"
}
pixel() {
    convert "$work/root.png" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1
}

# The screen rectangles the program's windows (with their frames) cover.
covered=()
measure_windows() {
    covered=()
    local w x y width height
    for w in "$main" "$viewer"; do
        eval "$(xdotool getwindowgeometry --shell "$w" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
        x=$X y=$Y width=$WIDTH height=$HEIGHT
        # Leave room for the frame the window manager draws around it.
        covered+=("$((x - 12)) $((y - 40)) $((x + width + 12)) $((y + height + 12))")
    done
    echo "the program's windows cover: ${covered[*]}"
}
is_covered() {
    local r left top right bottom
    for r in "${covered[@]}"; do
        read -r left top right bottom <<<"$r"
        ((($1 >= left && $1 < right && $2 >= top && $2 < bottom))) && return 0
    done
    return 1
}

colour_of_block() {  # the picture's colour at (x, y) inside it
    if (($2 < 15)); then
        (($1 < 20)) && echo '#FF0000' || echo '#0000FF'
    else
        (($1 < 20)) && echo '#FFFF00' || echo '#00A000'
    fi
}

winini_has() { tr -d '\r' <"$windir/WIN.INI" | grep -qx "$1"; }

check_installed() {
    local tile=$1
    wait_for 50 winini_has "TileWallPaper=$tile" || fail "WIN.INI lacks TileWallPaper=$tile: $(cat "$windir/WIN.INI")"
    winini_has 'Wallpaper=w:\\RIZOZIRE.BMP' || fail "WIN.INI does not record the wallpaper: $(cat "$windir/WIN.INI")"
    [[ -f $windir/RIZOZIRE.BMP ]] || fail "no RIZOZIRE.BMP in the Windows directory"
    local size
    size=$(identify -format '%wx%h' "$windir/RIZOZIRE.BMP") || fail "RIZOZIRE.BMP is not a bitmap"
    [[ $size == 40x30 ]] || fail "RIZOZIRE.BMP is $size, the viewer shows 40x30"
    local differing
    differing=$(compare -metric AE "$picture" "$windir/RIZOZIRE.BMP" null: 2>&1)
    [[ $differing == 0 ]] || fail "RIZOZIRE.BMP differs from the picture in $differing pixels"
}

# Runs a check of the root window's pixels until it passes (the desktop is
# set just after WIN.INI is written), for up to two seconds.
check_root() {
    local tries=10 message
    while :; do
        capture
        message=$("$@") && { echo "$message"; return 0; }
        ((--tries > 0)) || fail "$message"
        sleep 0.2
    done
}

# Tiled from the top-left: every pixel outside the windows is the picture's
# pixel at (x mod 40, y mod 30).
tiled_root() {
    local x y want got checked=0
    for y in 0 7 22 29 30 52 367 383 600 767; do
        for x in 0 13 27 39 40 61 200 480 515 700 1023; do
            is_covered "$x" "$y" && continue
            want=$(colour_of_block $((x % 40)) $((y % 30)))
            got=$(pixel "$x" "$y")
            [[ $got == "$want" ]] || { echo "tiled: root pixel $x,$y is $got, want $want"; return 1; }
            checked=$((checked + 1))
        done
    done
    ((checked >= 20)) || { echo "tiled: only $checked root pixels lie outside the windows"; return 1; }
    echo "tiled: $checked root pixels match"
}

# Centred on the screen, on the desktop colour 0 128 128.
centred_root() {
    local left=$(((screen_w - 40) / 2)) top=$(((screen_h - 30) / 2))
    local dx dy x y want got checked=0
    for dy in -20 -1 0 7 14 15 22 29 30 50; do
        for dx in -30 -1 0 5 19 20 33 39 40 70; do
            x=$((left + dx)) y=$((top + dy))
            is_covered "$x" "$y" && continue
            if ((dx >= 0 && dx < 40 && dy >= 0 && dy < 30)); then
                want=$(colour_of_block "$dx" "$dy")
            else
                want='#008080'
            fi
            got=$(pixel "$x" "$y")
            [[ $got == "$want" ]] || { echo "centred: root pixel $x,$y is $got, want $want"; return 1; }
            checked=$((checked + 1))
        done
    done
    for x in 0 1023; do
        for y in 0 767; do
            is_covered "$x" "$y" && continue
            got=$(pixel "$x" "$y")
            [[ $got == '#008080' ]] || { echo "centred: root pixel $x,$y is $got, want #008080"; return 1; }
            checked=$((checked + 1))
        done
    done
    ((checked >= 40)) || { echo "centred: only $checked root pixels lie outside the windows"; return 1; }
    echo "centred: $checked root pixels match"
}

# --- first install: Tile is on at start
click_at 20 200  # inside "Change Kestrelle" (client 8,192 107 x 49)
check_installed 1
measure_windows
check_root tiled_root

# --- second install: Tile cleared, the picture centred on the WIN.INI colour
click_at 190 256  # inside "Tile" (client 184,248 43 x 16)
click_at 20 200
check_installed 0
measure_windows
check_root centred_root
echo PASS
