#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The two windows under a window manager as a user handles them: minimising
# the viewer takes both windows away and restoring the main window brings
# both back; Float and Sink put the main window into and out of the
# always-on-top layer; Exit ends the program, and so does closing either
# window; a Windows version older than 3.1 shows only its message and ends.
#
# Usage: windows_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case

# A fresh program, its start-up over: the first picture is previewed with
# its frame, which is start-up's last visible step.
fresh_start() {
    new_fixture
    cp "$samples/aurora.bmp" "$drive/"
    start_program "$drive"
    expect_within 300 viewer_corner_is '#141EAA'  # aurora.bmp's top-left pixel
    expect_within 300 framed
}
framed() {
    client_image "$viewer" "$shots/viewer.png"
    [[ $(pixel "$shots/viewer.png" 120 40) == '#000000' ]] || { echo "the viewer shows no frame round the first picture"; return 1; }
}
viewer_corner_is() {
    client_image "$viewer" "$shots/viewer.png"
    local got
    got=$(pixel "$shots/viewer.png" 0 0)
    [[ $got == "$1" ]] || { echo "the viewer's top-left pixel is $got, not $1"; return 1; }
}
gone() { ! viewable "$1"; }
both_gone() { gone "$main" && gone "$viewer" || { echo "a window is still on the screen"; return 1; }; }
both_back() { viewable "$main" && viewable "$viewer" || { echo "the windows did not both come back"; return 1; }; }
above() { xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
on_top() { above || { echo "the main window is not always on top"; return 1; }; }
not_above() { ! above || { echo "the main window is always on top"; return 1; }; }
ended() { ! running || { echo "the program is still running"; return 1; }; }

step "minimising the viewer minimises both; restoring the main window brings both back"
fresh_start
placed_main=$(client_geometry "$main")
placed_viewer=$(client_geometry "$viewer")
xdotool windowminimize "$viewer"
expect_within 300 both_gone
xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN || fail "the main window is not minimised"
activate "$main"
expect_within 300 both_back
# Both come back in their normal state, where they were.
back_in_place() {
    local w
    for w in "$main" "$viewer"; do
        xprop -id "$w" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN && { echo "window $w is still minimised"; return 1; }
    done
    [[ $(client_geometry "$main") == "$placed_main" ]] ||
        { echo "the main window is at $(client_geometry "$main"), not at $placed_main"; return 1; }
    [[ $(client_geometry "$viewer") == "$placed_viewer" ]] ||
        { echo "the viewer is at $(client_geometry "$viewer"), not at $placed_viewer"; return 1; }
}
expect_within 300 back_in_place

step "Float and Sink"
# Only the icons react, not the caption labels under them. The click on
# "Tile" after the one on the label is the proof that the program has dealt
# with the label's click: once the viewer shows the change, it has.
click_in "$main" 308 232  # the Float label, client 288,224 41 x 17
click_object "check box" Tile
expect_within 300 viewer_corner_is '#000000'  # centred on black: no WIN.INI colour
not_above || fail "a click on the Float label changed the window order: $(not_above)"
click_in "$main" 308 208  # the Float icon, client 288,192 41 x 33
expect_within 100 on_top
click_in "$main" 268 208  # the Sink icon, client 248,192
expect_within 100 not_above

step "Exit ends the program"
press_button Exit
expect_ended "Exit"
((status == 0)) || fail "the program ended with status $status after Exit"

# The close button at the right end of a window's title bar (openbox draws
# one on the main window too).
click_close_button() {
    local x y w h l r t b
    read -r x y w h < <(client_geometry "$1")
    read -r l r t b < <(frame_extents "$1")
    click_at $((x + w - 8)) $((y - t / 2))
}

step "closing the main window ends the program"
fresh_start
click_close_button "$main"
expect_ended "closing the main window"
((status == 0)) || fail "the program ended with status $status after its main window was closed"

step "closing the viewer ends the program"
fresh_start
click_close_button "$viewer"
expect_ended "closing the viewer"
((status == 0)) || fail "the program ended with status $status after the viewer was closed"

step "an older Windows: only the message, then the end"
new_fixture
cp "$samples/aurora.bmp" "$drive/"
launch "$drive" KESTRELLE_WINVER=3.0
read_message
[[ $message == "This program requires Windows 3.1." ]] || fail "the refusal says: $message"
[[ -z $(program_window "$main_title") && -z $(program_window "$viewer_title") ]] || fail "a window showed besides the message"
answer_message OK
expect_ended "the refusal"
[[ -z $(ls "$windir") ]] || fail "the refused start wrote into the Windows directory: $(ls "$windir")"
echo PASS
