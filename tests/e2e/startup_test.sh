#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up as a user meets it: started in a folder of pictures, the program
# shows its main window and the viewer, each of its fixed size, the viewer's
# frame directly under the main window's, and the first picture of the folder
# previewed in the viewer, tiled (the "Tile" option is on at start) with the
# one-pixel frame round the first tile (so is "Resizable"). Qt's own options
# on the command line reach Qt: -display opens the windows on the display it
# names, with DISPLAY unset; -platform offscreen keeps them off the X server.
#
# Usage: startup_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case

mkdir -p "$drive/pics"
cp "$samples/aurora.bmp" "$samples/mosaic.bmp" "$drive/pics/"  # aurora.bmp sorts first
start_program "$drive/pics"

step "both windows, the program's own"
for w in "$main" "$viewer"; do
    xprop -id "$w" WM_CLASS | grep -q '"kestrelle", "kestrelle"' || fail "window $w has no WM_CLASS kestrelle"
    [[ $(xprop -id "$w" _NET_WM_PID | sed 's/.*= //') == "$app" ]] || fail "window $w names another process"
done
[[ $(xdotool getwindowname "$main") == "Kestrelle 4.0 (tm)" ]] || fail "the main window's title is wrong"
[[ $(xdotool getwindowname "$viewer") == "Image Preview Viewer" ]] || fail "the viewer's title is wrong"

step "geometry"
read -r mx my mw mh < <(client_geometry "$main")
read -r vx vy vw vh < <(client_geometry "$viewer")
[[ "$mx,$my $mw x $mh" == "109,30 338 x 268" ]] ||
    fail "the main window's client area is ${mw}x$mh at $mx,$my, not 338x268 at 109,30"
[[ "$vw x $vh" == "338 x 152" ]] || fail "the viewer's client area is ${vw}x$vh, not 338x152"
read -r ml mr mt mb < <(frame_extents "$main")
read -r vl vr vt vb < <(frame_extents "$viewer")
((vy - vt == my + mh + mb - 1)) ||
    fail "the viewer's frame starts at y $((vy - vt)), the main window's ends at $((my + mh + mb)): not 1 pixel over"
((vx - vl == mx - ml)) || fail "the viewer's left edge is not the main window's"
# Neither window can be resized: the smallest and largest sizes are its size.
for w in "$main" "$viewer"; do
    read -r cx cy cw ch < <(client_geometry "$w")
    hints=$(xprop -id "$w" WM_NORMAL_HINTS)
    grep -q "minimum size: $cw by $ch" <<<"$hints" && grep -q "maximum size: $cw by $ch" <<<"$hints" ||
        fail "window $w can be resized: $hints"
done

step "the first picture, previewed tiled with the frame round the first tile"
# The desktop model: aurora.bmp (120 x 80) repeated from the top-left
# corner; the picture box sits at -1,-1 with its black one-pixel frame, so
# column 120 and row 80 of the first tile are the frame.
convert -size "${vw}x${vh}" tile:"$drive/pics/aurora.bmp" -fill black \
    -draw 'line 120,0 120,80' -draw 'line 0,80 120,80' "$shots/expected.png"
viewer_shows_expected() {
    client_image "$viewer" "$shots/viewer.png"
    local n
    n=$(differing "$shots/viewer.png" "$shots/expected.png")
    [[ $n == 0 ]] || { echo "the viewer differs from aurora.bmp tiled in $n pixels"; return 1; }
}
expect_within 300 viewer_shows_expected

step "the file list shows the folder, its first file selected"
entries=$(list_entries "Kestrelle 4.0 (tm)" | sed -n "s/^$((mx + 200)),$((my + 5)) //p")
[[ $entries == $'*aurora.bmp\nmosaic.bmp' ]] || fail "the file list shows: $entries"

step "the option boxes as at start"
read -r _ _ _ _ flags < <(a11y_find "check box" "Tile") || fail "no Tile box"
[[ $flags == *C* ]] || fail "Tile is not checked at start"
read -r _ _ _ _ flags < <(a11y_find "check box" "Resizable") || fail "no Resizable box"
[[ $flags == *C* ]] || fail "Resizable is not checked at start"
read -r _ _ _ _ flags < <(a11y_find "check box" "Show all usable images on C") || fail "no catalogue box"
[[ $flags != *C* ]] || fail "the catalogue box is checked at start"

step "Qt's -display, with DISPLAY unset, and --platform xcb over QT_QPA_PLATFORM"
press_button "Exit"
expect_ended "Exit"
start_program "$drive/pics" -DISPLAY QT_QPA_PLATFORM=offscreen -- -display "$DISPLAY" --platform xcb
[[ $(xdotool getwindowname "$main") == "Kestrelle 4.0 (tm)" ]] || fail "no main window on $DISPLAY"
expect_within 300 viewer_shows_expected
press_button "Exit"
expect_ended "Exit"
((status == 0)) || fail "the program ended with status $status"

step "-platform offscreen: the program runs with no window on the X server"
launch "$drive/pics" -- -platform offscreen
sleep 3
running || fail "the program ended on Qt's offscreen platform: $(tail -n 3 "$work/kestrelle.log")"
[[ -z $(xdotool search --all --pid "$app" --name '' 2>/dev/null) ]] ||
    fail "-platform offscreen: the program made windows on the X server"
grep -q "cannot show the windows" "$work/kestrelle.log" && fail "the program said it cannot show its windows"
echo PASS
