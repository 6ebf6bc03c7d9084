#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The About window as a user opens it: the "About" icon shows it centred on
# the screen with the product, the version, the operating mode and whether
# the processor has a maths coprocessor; it does not hold up the main window;
# a second click leaves it where the user moved it; OK closes it, and the
# next click opens it centred again; Esc closes it too. A screen reader
# meets it as a dialog.
#
# Usage: about_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case

cp "$samples/aurora.bmp" "$drive/"
start_program "$drive"
about_title='^About$'
screen_w=1024
screen_h=768

about_open() {
    local id
    id=$(program_window "$about_title")
    [[ -n $id ]] && xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= ' ||
        { echo "the About window did not appear"; return 1; }
}
about_closed() { [[ -z $(program_window "$about_title") ]] || { echo "the About window is still open"; return 1; }; }
# The About window's frame, centred on the screen to the pixel.
centred() {
    local x y w h l r t b
    read -r x y w h < <(client_geometry "$about")
    read -r l r t b < <(frame_extents "$about")
    local left=$((x - l)) top=$((y - t)) outer_w=$((w + l + r)) outer_h=$((h + t + b))
    local want_left=$(((screen_w - outer_w) / 2)) want_top=$(((screen_h - outer_h) / 2))
    ((left - want_left <= 1 && want_left - left <= 1 && top - want_top <= 1 && want_top - top <= 1)) ||
        { echo "the About window's frame is at $left,$top, not centred at $want_left,$want_top"; return 1; }
}
# The texts of the About window's labels, one a line, in the order of the tree.
about_texts() {
    a11y_dump || return 1
    awk -F'\t' '$1 == "About" && $3 == "label" && $4 != "" && $9 ~ /S/ { print $4 }' "$work/a11y.tsv"
}

step "the caption label does nothing; the About icon opens the window, centred"
click_in "$main" 228 232  # the label, client 208,224 41 x 17
sleep 0.5
about_closed || fail "a click on the caption label opened the About window"
click_in "$main" 228 208  # the icon above it, client 208,192 41 x 33
expect_within 300 about_open
about=$(program_window "$about_title")
read -r _ _ aw ah < <(client_geometry "$about")
[[ "$aw x $ah" == "393 x 212" ]] || fail "the About window's client area is ${aw}x$ah, not 393x212"
expect_within 100 centred

step "what it says"
if grep -qw fpu /proc/cpuinfo; then coprocessor=Present; else coprocessor="Not Present"; fi
texts=$(about_texts)
for want in "Version 4.0" "386 Enhanced Mode" "Math Co-Processor:" "$coprocessor"; do
    grep -qxF "$want" <<<"$texts" || fail "the About window lacks \"$want\"; it says: $texts"
done
grep -q '^Kestrelle' <<<"$texts" || fail "the About window does not name the product; it says: $texts"

step "the user moves it"
read -r x y _ < <(client_geometry "$about")
read -r l r t b < <(frame_extents "$about")
pointer_to $((x + 60)) $((y - t / 2))  # on its title bar
xdotool mousedown 1
# Off the main window, so that its controls stay in sight.
for i in 1 2 3 4 5; do pointer_to $((x + 60 + 50 * i)) $((y - t / 2 + 30 * i)); done
xdotool mouseup 1
moved() {
    local nx ny
    read -r nx ny _ < <(client_geometry "$about")
    ((nx == x + 250 && ny == y + 150)) ||
        { echo "the About window is at $nx,$ny after the drag, not $((x + 250)),$((y + 150))"; return 1; }
}
expect_within 100 moved

step "the main window stays usable while it is open"
viewer_corner_is() {
    client_image "$viewer" "$shots/viewer.png"
    local got
    got=$(pixel "$shots/viewer.png" 0 0)
    [[ $got == "$1" ]] || { echo "the viewer's top-left pixel is $got, not $1"; return 1; }
}
click_object "check box" Tile "Kestrelle 4.0 (tm)"
expect_within 300 viewer_corner_is '#000000'  # centred on black: no WIN.INI colour
about_open || fail "the About window closed when the main window was used"


step "About again brings it to the front where the user put it"
on_top_of_stack() {
    local top
    top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*, //; s/.* //')
    (( top == about )) || { echo "the About window is not in front (the front window is $top)"; return 1; }
}
on_top_of_stack >/dev/null && fail "the About window was already in front: the check proves nothing"
click_in "$main" 228 208
expect_within 100 on_top_of_stack
moved || fail "a second click on About moved the window: $(moved)"
[[ $(program_window "$about_title") == "$about" ]] || fail "a second click on About opened another window"

step "OK closes it; About opens it centred again"
press_button OK
expect_within 100 about_closed
click_in "$main" 228 208
expect_within 300 about_open
about=$(program_window "$about_title")
expect_within 100 centred

step "a screen reader meets a dialog; Esc closes it"
a11y_dump || fail "the accessible tree cannot be read"
awk -F'\t' '$1 == "About" && $2 == 0 && $3 == "dialog" { found = 1 } END { exit !found }' "$work/a11y.tsv" ||
    fail "the About window is not a dialog to a screen reader"
activate "$about"
keys Escape
expect_within 100 about_closed
running || fail "the program ended"
echo PASS
