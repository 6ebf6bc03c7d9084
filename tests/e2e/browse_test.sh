#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Choosing and shaping a picture as a user does: a click on a file previews
# it; "Tile" off centres it on the WIN.INI desktop colour, on again tiles it;
# a drag in the viewer stretches it, the tiles follow the stretched size, and
# "Change Kestrelle" installs it at that size; a click on the same file
# brings back its natural size; a drag with Shift held keeps the picture's
# proportions.
#
# Usage: browse_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case

# blocks.bmp: 40 x 30, four blocks of 20 x 15 in red, blue / yellow, green.
mkdir -p "$drive/pics"
cp "$samples/aurora.bmp" "$drive/pics/"
convert -size 40x30 xc:'#ff0000' \
    -fill '#0000ff' -draw 'rectangle 20,0 39,14' \
    -fill '#ffff00' -draw 'rectangle 0,15 19,29' \
    -fill '#00a000' -draw 'rectangle 20,15 39,29' \
    -type TrueColor BMP3:"$drive/pics/blocks.bmp" || fail "cannot make the test picture"
printf '[colors]\r\nBackground=0 128 128\r\n' >"$windir/WIN.INI"
start_program "$drive/pics"
read -r vx vy vw vh < <(client_geometry "$viewer")
main_name="Kestrelle 4.0 (tm)"

# viewer_is FILE: the viewer shows exactly the picture FILE.
viewer_is() {
    client_image "$viewer" "$shots/viewer.png"
    local n
    n=$(differing "$shots/viewer.png" "$1")
    [[ $n == 0 ]] || { echo "the viewer differs from $(basename "$1") in $n pixels"; return 1; }
}

# The desktop models the viewer should show for blocks.bmp at its natural
# size: tiled with the frame round the first tile, and centred on the
# desktop colour at (338/2 - 40/2, 152/2 - 30/2) = (149, 61) with the frame
# one pixel outside.
convert -size "${vw}x${vh}" tile:"$drive/pics/blocks.bmp" -fill black \
    -draw 'line 40,0 40,30' -draw 'line 0,30 40,30' "$shots/tiled.png"
convert -size "${vw}x${vh}" xc:'#008080' -fill black -draw 'rectangle 148,60 189,91' \
    "$drive/pics/blocks.bmp" -geometry +149+61 -composite "$shots/centred.png"

step "a click on a file previews it"
expect_within 300 a11y_find "list item" "aurora.bmp" "$main_name"
click_object "list item" "blocks.bmp" "$main_name"
expect_within 300 viewer_is "$shots/tiled.png"

step "Tile off: the picture centred on the desktop colour"
click_object "check box" "Tile" "$main_name"
expect_within 300 viewer_is "$shots/centred.png"

step "Tile on again: tiled"
click_object "check box" "Tile" "$main_name"
expect_within 300 viewer_is "$shots/tiled.png"

step "a drag to 200,110 stretches the picture"
# The picture's box sits at -1,-1: its client area starts at the viewer's
# 0,0. Released at 200,110, the box is 200 x 110 with its frame, so the
# picture shows 198 x 108 and is repeated every 198 x 108 pixels.
drag_in "$viewer" 20 15 200 110
stretched_shows() {
    client_image "$viewer" "$shots/viewer.png"
    local x y want got
    # The frame at the stretched box's right and bottom edges.
    for xy in 198,0 198,107 0,108 197,108; do
        got=$(pixel "$shots/viewer.png" "${xy%,*}" "${xy#*,}")
        [[ $got == '#000000' ]] || { echo "no frame at $xy after the stretch (it is $got)"; return 1; }
    done
    # Well inside each block of the stretched picture, and of the second
    # tile across and the second tile down.
    for spot in "50 27 #FF0000" "150 27 #0000FF" "50 80 #FFFF00" "150 80 #00A000" \
        "250 27 #FF0000" "335 80 #00A000" "50 135 #FF0000" "150 150 #0000FF"; do
        read -r x y want <<<"$spot"
        got=$(pixel "$shots/viewer.png" "$x" "$y")
        [[ $got == "$want" ]] || { echo "stretched: viewer pixel $x,$y is $got, want $want"; return 1; }
    done
}
expect_within 300 stretched_shows

step "Change Kestrelle installs the stretched picture"
rm -f "$windir/RIZOZIRE.BMP"
press_button "Change Kestrelle"
installed() {
    [[ -f $windir/RIZOZIRE.BMP ]] || { echo "no RIZOZIRE.BMP in the Windows directory"; return 1; }
    local size
    size=$(size_of "$windir/RIZOZIRE.BMP")
    [[ $size == "$1" ]] || { echo "RIZOZIRE.BMP is $size, the viewer shows $1"; return 1; }
}
expect_within 300 installed 198x108
# What was installed is what the viewer shows: the first tile pixel for
# pixel, and the second tile across from its second column on (its first
# lies under the frame).
client_image "$viewer" "$shots/viewer.png"
crop "$shots/viewer.png" 198x108+0+0 "$shots/first-tile.png"
n=$(differing "$shots/first-tile.png" "$windir/RIZOZIRE.BMP")
[[ $n == 0 ]] || fail "RIZOZIRE.BMP differs from the viewer's picture in $n pixels"
crop "$shots/viewer.png" 139x108+199+0 "$shots/second-tile.png"
crop "$windir/RIZOZIRE.BMP" 139x108+1+0 "$shots/installed-part.png"
n=$(differing "$shots/second-tile.png" "$shots/installed-part.png")
[[ $n == 0 ]] || fail "the second tile differs from the installed picture in $n pixels"

step "a click on the same file again undoes the stretch"
click_object "list item" "blocks.bmp" "$main_name"
expect_within 300 viewer_is "$shots/tiled.png"

step "a drag with Shift held keeps the proportions"
# To 200,110 with the picture's 4 : 3 kept: 147 x 110 with the frame.
drag_in "$viewer" 30 20 200 110 shift
proportional_frame() {
    client_image "$viewer" "$shots/viewer.png"
    local got
    got=$(pixel "$shots/viewer.png" 145 50)
    [[ $got == '#000000' ]] || { echo "no frame at column 145 after the drag with Shift (it is $got)"; return 1; }
}
expect_within 300 proportional_frame
rm -f "$windir/RIZOZIRE.BMP"
press_button "Change Kestrelle"
expect_within 300 installed 145x108
echo PASS
