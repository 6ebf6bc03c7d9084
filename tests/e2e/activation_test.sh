#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Leaving for another program and coming back. While the user is away the
# desktop colour in WIN.INI changes and the folder gains a file; back in the
# program, the viewer shows the new colour round the picture and the file
# list shows the new file with the same file still selected. Away again, the
# selected file is deleted; back again, the first file is selected and
# previewed.
#
# Usage: activation_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case xlogo
main_name="Kestrelle 4.0 (tm)"

mkdir -p "$drive/pics"
cp "$samples/aurora.bmp" "$samples/mosaic.bmp" "$drive/pics/"
printf '[colors]\r\nBackground=0 128 128\r\n' >"$windir/WIN.INI"
start_program "$drive/pics"
read -r mx my _ < <(client_geometry "$main")

# Another program to go to.
xlogo -geometry 200x200+600+400 >>"$work/xlogo.log" 2>&1 &
pids+=($!)
other_window() { xdotool search --onlyvisible --name '^xlogo$' 2>/dev/null | head -n 1; }
other_mapped() { [[ -n $(other_window) ]] || { echo "xlogo did not appear"; return 1; }; }
expect_within 300 other_mapped
other=$(other_window)

file_entries() { list_entries "$main_name" | sed -n "s/^$((mx + 200)),$((my + 5)) //p"; }
# viewer_colour_at X Y COLOUR: what the viewer shows at one point.
viewer_colour_at() {
    client_image "$viewer" "$shots/viewer.png"
    local got
    got=$(pixel "$shots/viewer.png" "$1" "$2")
    [[ $got == "$3" ]] || { echo "the viewer shows $got at $1,$2, not $3"; return 1; }
}
active_is() {
    local now
    now=$(xdotool getactivewindow 2>/dev/null)
    [[ $now == "$1" ]] || { echo "the active window is $now, not $1"; return 1; }
}
# Away until the program has seen it: a leave and return quicker than the
# program gets to run (on a loaded machine) is not the user's.
leave() {
    activate "$other"
    expect_within 100 active_is "$other"
    caught_up "$main"
}
come_back() {
    activate "$main"
    expect_within 100 active_is "$main"
}

step "the picture centred on the WIN.INI colour"
expect_within 300 a11y_find "check box" Tile "$main_name"
click_object "check box" Tile "$main_name"
expect_within 300 viewer_colour_at 5 5 '#008080'

step "away: WIN.INI's colour changes and the folder gains a file; back: both show"
leave
printf '[colors]\r\nBackground=128 0 0\r\n' >"$windir/WIN.INI"
cp "$samples/mosaic.bmp" "$drive/pics/new.bmp"
come_back
refreshed() {
    viewer_colour_at 5 5 '#800000' || return 1
    local now
    now=$(file_entries)
    [[ $now == $'*aurora.bmp\nmosaic.bmp\nnew.bmp' ]] || { echo "the file list shows: $now"; return 1; }
}
expect_within 300 refreshed

step "away: the selected file is deleted; back: the first file is selected and previewed"
click_object "list item" mosaic.bmp "$main_name"
read -r _ _ vw vh < <(client_geometry "$viewer")
# Centred on 128 0 0: a picture chosen in the file list puts its framed
# box's corner at (169 - w/2, 76 - h/2), so the picture itself is one pixel
# further in.
convert -size "${vw}x${vh}" xc:'#800000' -fill black -draw 'rectangle 137,52 202,101' \
    "$samples/mosaic.bmp" -geometry +138+53 -composite "$shots/mosaic-centred.png"
convert -size "${vw}x${vh}" xc:'#800000' -fill black -draw 'rectangle 109,36 230,117' \
    "$samples/aurora.bmp" -geometry +110+37 -composite "$shots/aurora-centred.png"
viewer_is() {
    client_image "$viewer" "$shots/viewer.png"
    local n
    n=$(differing "$shots/viewer.png" "$1")
    [[ $n == 0 ]] || { echo "the viewer differs from $(basename "$1") in $n pixels"; return 1; }
}
expect_within 300 viewer_is "$shots/mosaic-centred.png"
leave
rm "$drive/pics/mosaic.bmp"
come_back
first_again() {
    local now
    now=$(file_entries)
    [[ $now == $'*aurora.bmp\nnew.bmp' ]] || { echo "the file list shows: $now"; return 1; }
    viewer_is "$shots/aurora-centred.png"
}
expect_within 300 first_again
echo PASS
