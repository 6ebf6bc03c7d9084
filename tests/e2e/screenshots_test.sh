#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The pictures of the README, taken from the installed program on a private
# X server: the main window with the viewer, a picture centred on the
# desktop colour and one tiled; the catalogue; the About window. Each is
# taken once the screen shows what it should (the viewer checked against
# its model), cut to the windows with their frames, and written to OUTDIR.
# scripts/make-screenshots.sh runs this with OUTDIR=docs/screenshots.
#
# Usage: screenshots_test.sh INSTALL-PREFIX [OUTDIR]

source "$(dirname "$0")/lib.sh"
outdir=$(mkdir -p "${2:-$work/screenshots}" && cd "${2:-$work/screenshots}" && pwd)
begin_case
main_name="Kestrelle 4.0 (tm)"

# A drive with the samples in a folder of their own, and a few more folders
# for the catalogue.
mkdir -p "$drive/samples" "$drive/holiday/beach" "$drive/icons"
cp "$samples"/* "$drive/samples/"
cp "$samples/aurora.bmp" "$drive/holiday/dusk.bmp"
cp "$samples/waves.dib" "$drive/holiday/beach/waves.dib"
cp "$samples/sun.ico" "$drive/icons/sun.ico"
printf '[colors]\r\nBackground=0 128 128\r\n' >"$windir/WIN.INI"
start_program "$drive/samples"
read -r vx vy vw vh < <(client_geometry "$viewer")

# The rectangle "WxH+X+Y" the given windows cover with their frames.
frames_of() {
    local left=100000 top=100000 right=0 bottom=0 w x y cw ch l r t b
    for w in "$@"; do
        read -r x y cw ch < <(client_geometry "$w")
        read -r l r t b < <(frame_extents "$w")
        ((x - l < left)) && left=$((x - l))
        ((y - t < top)) && top=$((y - t))
        ((x + cw + r > right)) && right=$((x + cw + r))
        ((y + ch + b > bottom)) && bottom=$((y + ch + b))
    done
    echo "$((right - left))x$((bottom - top))+$left+$top"
}
# shoot NAME WINDOW...: the screen cut to the windows, as OUTDIR/NAME.png.
shoot() {
    local name=$1
    shift
    capture "$shots/screen.png"
    # Without the time stamps ImageMagick adds, so that the same screen gives
    # the same file.
    convert "$shots/screen.png" -crop "$(frames_of "$@")" +repage -strip "$outdir/$name.png" ||
        fail "cannot write $outdir/$name.png"
    echo "wrote $outdir/$name.png ($(size_of "$outdir/$name.png"))"
}
viewer_is() {
    client_image "$viewer" "$shots/viewer.png"
    local n
    n=$(differing "$shots/viewer.png" "$1")
    [[ $n == 0 ]] || { echo "the viewer differs from $(basename "$1") in $n pixels"; return 1; }
}

step "the main window with mosaic.bmp tiled"
expect_within 300 a11y_find "list item" mosaic.bmp "$main_name"
click_object "list item" mosaic.bmp "$main_name"
convert -size "${vw}x${vh}" tile:"$samples/mosaic.bmp" -fill black \
    -draw 'line 64,0 64,48' -draw 'line 0,48 64,48' "$shots/mosaic-tiled.png"
expect_within 300 viewer_is "$shots/mosaic-tiled.png"
# Away from the windows, so that no pointer or hover shows.
pointer_to 900 700
shoot main-tiled "$main" "$viewer"

step "the main window with aurora.bmp centred on the desktop colour"
click_object "list item" aurora.bmp "$main_name"
click_object "check box" Tile "$main_name"
# Centred by the Tile box: the frame one pixel outside the picture at
# (169 - 60, 76 - 40).
convert -size "${vw}x${vh}" xc:'#008080' -fill black -draw 'rectangle 108,35 229,116' \
    "$samples/aurora.bmp" -geometry +109+36 -composite "$shots/aurora-centred.png"
expect_within 300 viewer_is "$shots/aurora-centred.png"
pointer_to 900 700
shoot main-centred "$main" "$viewer"

step "the About window"
about_open() { [[ -n $(program_window '^About$') ]] || { echo "the About window did not open"; return 1; }; }
click_in "$main" 228 208  # the About icon
expect_within 300 about_open
about=$(program_window '^About$')
expect_within 300 a11y_find "push button" OK About
pointer_to 900 700
shoot about "$about"
press_button OK

step "the catalogue of the drive"
click_object "check box" "Show all usable images on C" "$main_name"
read -r mx my _ < <(client_geometry "$main")
catalogue_shown() {
    local now
    now=$(list_entries "$main_name" | sed -n "s/^$((mx + 200)),$((my + 5)) //p")
    [[ $now == *dusk.bmp*waves.dib* ]] || { echo "the list shows: $now"; return 1; }
}
expect_within 300 catalogue_shown
pointer_to 900 700
shoot catalogue "$main" "$viewer"
echo PASS
