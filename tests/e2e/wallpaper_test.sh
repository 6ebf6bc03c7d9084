#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "Change Kestrelle" on a plain X server with a window manager and no desktop
# environment. The program starts in a folder holding one picture and
# previews it; the button writes RIZOZIRE.BMP and WIN.INI, and the root
# window shows the picture tiled from the top-left. With "Tile" cleared the
# same button overwrites the same file and the root window shows the picture
# centred on the WIN.INI desktop colour.
#
# Usage: wallpaper_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case
screen_w=1024
screen_h=768

# blocks.bmp: 40 x 30, four blocks of 20 x 15 in red, blue / yellow, green.
mkdir -p "$drive/pics"
picture=$drive/pics/blocks.bmp
convert -size 40x30 xc:'#ff0000' \
    -fill '#0000ff' -draw 'rectangle 20,0 39,14' \
    -fill '#ffff00' -draw 'rectangle 0,15 19,29' \
    -fill '#00a000' -draw 'rectangle 20,15 39,29' \
    -type TrueColor BMP3:"$picture" || fail "cannot make the test picture"
printf '[colors]\r\nBackground=0 128 128\r\n' >"$windir/WIN.INI"
start_program "$drive/pics"
main_name="Kestrelle 4.0 (tm)"

# The screen rectangles the program's windows (with their frames) cover:
# "left top right bottom" each.
covered=()
measure_windows() {
    covered=()
    local w x y width height l r t b
    for w in "$main" "$viewer"; do
        read -r x y width height < <(client_geometry "$w")
        read -r l r t b < <(frame_extents "$w")
        covered+=("$((x - l)) $((y - t)) $((x + width + r)) $((y + height + b))")
    done
}

colour_of_block() {  # the picture's colour at (x, y) inside it
    if (($2 < 15)); then
        (($1 < 20)) && echo '#FF0000' || echo '#0000FF'
    else
        (($1 < 20)) && echo '#FFFF00' || echo '#00A000'
    fi
}

winini_has() { tr -d "\r" <"$windir/WIN.INI" | grep -qFx "$1"; }

installed() {
    local tile=$1 size differ
    winini_has "TileWallPaper=$tile" || { echo "WIN.INI lacks TileWallPaper=$tile: $(cat "$windir/WIN.INI")"; return 1; }
    winini_has 'Wallpaper=w:\RIZOZIRE.BMP' || { echo "WIN.INI does not record the wallpaper: $(cat "$windir/WIN.INI")"; return 1; }
    [[ -f $windir/RIZOZIRE.BMP ]] || { echo "no RIZOZIRE.BMP in the Windows directory"; return 1; }
    size=$(size_of "$windir/RIZOZIRE.BMP") || { echo "RIZOZIRE.BMP is not a bitmap"; return 1; }
    [[ $size == 40x30 ]] || { echo "RIZOZIRE.BMP is $size, the viewer shows 40x30"; return 1; }
    differ=$(differing "$picture" "$windir/RIZOZIRE.BMP")
    [[ $differ == 0 ]] || { echo "RIZOZIRE.BMP differs from the picture in $differ pixels"; return 1; }
}

# check_root POINTS WANTS: the root window's colour at each point (x,y)
# outside the program's windows is the wanted one; at least MIN of them.
check_root() {
    local what=$1 min=$2
    shift 2
    local -a points=() wants=() got
    local probe
    for probe in "$@"; do
        is_covered "${probe%% *}" && continue
        points+=("${probe%% *}")
        wants+=("${probe#* }")
    done
    ((${#points[@]} >= min)) || { echo "$what: only ${#points[@]} root pixels lie outside the windows"; return 2; }
    capture "$shots/root.png"
    mapfile -t got < <(pixels "$shots/root.png" "${points[@]}")
    local i
    for i in "${!points[@]}"; do
        [[ ${got[i]} == "${wants[i]}" ]] ||
            { echo "$what: root pixel ${points[i]} is ${got[i]}, want ${wants[i]}"; return 1; }
    done
}
is_covered() {
    local x=${1%,*} y=${1#*,} rect left top right bottom
    for rect in "${covered[@]}"; do
        read -r left top right bottom <<<"$rect"
        ((x >= left && x < right && y >= top && y < bottom)) && return 0
    done
    return 1
}

# Tiled from the top-left: every pixel outside the windows is the picture's
# pixel at (x mod 40, y mod 30).
tiled_root() {
    local x y specs=()
    for y in 0 7 22 29 30 52 367 383 600 767; do
        for x in 0 13 27 39 40 61 200 480 515 700 1023; do
            specs+=("$x,$y $(colour_of_block $((x % 40)) $((y % 30)))")
        done
    done
    check_root tiled 20 "${specs[@]}"
}

# Centred on the screen, on the desktop colour 0 128 128.
centred_root() {
    local left=$(((screen_w - 40) / 2)) top=$(((screen_h - 30) / 2))
    local dx dy x y specs=()
    for dy in -20 -1 0 7 14 15 22 29 30 50; do
        for dx in -30 -1 0 5 19 20 33 39 40 70; do
            if ((dx >= 0 && dx < 40 && dy >= 0 && dy < 30)); then
                specs+=("$((left + dx)),$((top + dy)) $(colour_of_block "$dx" "$dy")")
            else
                specs+=("$((left + dx)),$((top + dy)) #008080")
            fi
        done
    done
    for x in 0 1023; do
        for y in 0 767; do specs+=("$x,$y #008080"); done
    done
    check_root centred 40 "${specs[@]}"
}

step "Change Kestrelle with Tile on: RIZOZIRE.BMP, WIN.INI and the root window tiled"
expect_within 300 a11y_find "push button" "Change Kestrelle" "$main_name"
press_button "Change Kestrelle"
expect_within 300 installed 1
measure_windows
expect_within 100 tiled_root
first=$(stat -c %i "$windir/RIZOZIRE.BMP")

step "Tile cleared, Change Kestrelle again: the same file, the root window centred"
click_object "check box" "Tile" "$main_name"
press_button "Change Kestrelle"
expect_within 300 installed 0
measure_windows
expect_within 100 centred_root
[[ $(ls "$windir") == $'RIZOZIRE.BMP\nWIN.INI' ]] || fail "the Windows directory holds: $(ls "$windir")"
[[ $(stat -c %i "$windir/RIZOZIRE.BMP") != "$first" ]] || fail "RIZOZIRE.BMP was not replaced as a whole"
echo PASS
