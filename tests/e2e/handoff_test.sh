#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Handing a picture to the paint program. A double click on an icon asks
# whether to paste it into a new picture, naming the file in capitals: No
# leaves the clipboard alone and starts nothing, Yes puts the icon on the
# clipboard, as another program reads it, and starts the paint program
# empty. A double click on a bitmap shown at its natural size starts the
# paint program on the file. A bitmap stretched in the viewer, handed over
# from the viewer, is offered through the clipboard: Yes puts the stretched
# picture there. A double click whose first press shrinks the picture from
# under the pointer is no double click on the viewer. The paint program is a stand-in on PATH that notes what it
# was started with.
#
# Usage: handoff_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case xclip
main_name="Kestrelle 4.0 (tm)"

mkdir -p "$drive/pics"
convert -size 40x30 xc:'#ff0000' \
    -fill '#0000ff' -draw 'rectangle 20,0 39,14' \
    -fill '#ffff00' -draw 'rectangle 0,15 19,29' \
    -fill '#00a000' -draw 'rectangle 20,15 39,29' \
    -type TrueColor BMP3:"$drive/pics/blocks.bmp" || fail "cannot make the test picture"
cp "$samples/sun.ico" "$drive/pics/"
use_paint_standin
start_program "$drive/pics" PATH="$paint_path" -KESTRELLE_PBRUSH
read -r _ _ vw vh < <(client_geometry "$viewer")

# The clipboard as another program reads it.
clipboard_text() { xclip -selection clipboard -o 2>/dev/null; }
clipboard_picture() {  # TYPE FILE
    xclip -selection clipboard -t "$1" -o >"$2" 2>/dev/null && [[ -s $2 ]]
}
# Something of the user's own on the clipboard, served by xclip until
# another program takes the clipboard.
put_text_on_clipboard() {
    printf '%s' "$1" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
    pids+=($!)
    clipboard_holds() { [[ $(clipboard_text) == "$1" ]] || { echo "xclip did not take the clipboard"; return 1; }; }
    expect_within 100 clipboard_holds "$1"
}
viewer_corner() {
    client_image "$viewer" "$shots/viewer.png"
    pixel "$shots/viewer.png" 0 0
}
# A click on Tile, and the viewer showing its change: the program has dealt
# with everything before it.
barrier() {
    local before
    before=$(viewer_corner)
    click_object "check box" Tile "$main_name"
    changed() { [[ $(viewer_corner) != "$before" ]] || { echo "the viewer did not change after Tile"; return 1; }; }
    expect_within 300 changed
}
# The open question's text, each paragraph on a line of its own.
read_question() {
    read_message
    question=$(sed 's/\\[rn]/\n/g' <<<"$message" | sed '/^$/d')
}

step "an icon, answered No: nothing is started, the clipboard is left alone"
expect_within 300 a11y_find "list item" sun.ico "$main_name"
put_text_on_clipboard "the user's own text"
click_object "list item" sun.ico "$main_name"
double_click_object "list item" sun.ico "$main_name"
want=$'SUN.ICO This image is not a .BMP file and can\'t be directly changed in Paintbrush.\nDo you want to start Paintbrush with the image in the clipboard ready for pasting to create a new file?'
read_question
[[ $question == "$want" ]] || fail "the question reads: $message"
answer_message No
barrier
barrier  # and Tile on again
[[ ! -e $paint_record ]] || fail "No started the paint program with: $(paint_arguments)"
[[ $(clipboard_text) == "the user's own text" ]] || fail "No changed the clipboard to: $(clipboard_text)"

step "an icon, answered Yes: the icon on the clipboard, the paint program started empty"
double_click_object "list item" sun.ico "$main_name"
read_question
[[ $question == "$want" ]] || fail "the question reads: $message"
answer_message Yes
expect_within 300 paint_started_with  # no argument
# The picture at its natural size, as the viewer shows it in its first tile.
client_image "$viewer" "$shots/viewer.png"
crop "$shots/viewer.png" 32x32+0+0 "$shots/icon-shown.png"
clipboard_picture image/png "$shots/clipboard.png" || fail "the clipboard holds no picture"
[[ $(size_of "$shots/clipboard.png") == 32x32 ]] || fail "the clipboard holds a $(size_of "$shots/clipboard.png") picture"
convert "$shots/clipboard.png" -background '#c0c0c0' -flatten "$shots/clipboard-flat.png"
n=$(differing "$shots/clipboard-flat.png" "$shots/icon-shown.png")
[[ $n == 0 ]] || fail "the clipboard's icon differs from the one shown in $n pixels"

step "a bitmap at its natural size: the paint program started on the file"
rm -f "$paint_record"
click_object "list item" blocks.bmp "$main_name"
double_click_object "list item" blocks.bmp "$main_name"
expect_within 300 paint_started_with "$drive/pics/blocks.bmp"
[[ -z $(program_window "$message_title") ]] || fail "a question came up for a bitmap at its natural size"

step "a double click on the picture in the viewer: its first press shrinks the picture, its second lands beside it"
rm -f "$paint_record"
# Tiled, the box at -1,-1 over the picture's 40 x 30: the first press at
# 15,10 stretches it to 15 x 10, and the second press falls on the viewer
# beside it. The two presses land on different things: no hand-off.
double_click_in "$viewer" 15 10
shrunk() {
    client_image "$viewer" "$shots/viewer.png"
    [[ $(pixel "$shots/viewer.png" 13 5) == '#000000' ]] || { echo "the viewer shows no 15 x 10 box yet"; return 1; }
}
expect_within 300 shrunk
# Tile, clicked and seen to take effect twice, proves the program has dealt
# with the second press; a question would hold the main window up.
tile_takes_effect() {
    local before
    before=$(viewer_corner)
    click_object "check box" Tile "$main_name"
    changed() {
        [[ -z $(program_window "$message_title") ]] || { echo "the double click asked a question"; return 2; }
        [[ $(viewer_corner) != "$before" ]] || { echo "the viewer did not change after Tile"; return 1; }
    }
    expect_within 300 changed
}
tile_takes_effect
tile_takes_effect
[[ ! -e $paint_record ]] || fail "the double click across the shrinking picture started the paint program"
# Chosen again, the picture is back at its natural size.
click_object "list item" blocks.bmp "$main_name"
back_to_natural() {
    client_image "$viewer" "$shots/viewer.png"
    [[ $(pixels "$shots/viewer.png" 13,5 40,5 | tr '\n' ' ') == '#FF0000 #000000 ' ]] ||
        { echo "blocks.bmp is not back at 40 x 30"; return 1; }
}
expect_within 300 back_to_natural

step "a stretched bitmap, handed over from the viewer and answered Yes: the stretched picture on the clipboard"
rm -f "$paint_record"
# Tiled, the box at -1,-1: released at 200,110 it shows 198 x 108 pixels.
drag_in "$viewer" 20 15 200 110
stretched() {
    client_image "$viewer" "$shots/viewer.png"
    [[ $(pixel "$shots/viewer.png" 198 50) == '#000000' ]] || { echo "the viewer shows no stretched box yet"; return 1; }
}
expect_within 300 stretched
crop "$shots/viewer.png" 198x108+0+0 "$shots/stretched-shown.png"
# A double click on the viewer outside the picture's box.
double_click_in "$viewer" 300 140
read_question
[[ $question == "Do you want to start Paintbrush with the scaled image in the clipboard ready for pasting to create a new file?" ]] ||
    fail "the question reads: $message"
answer_message Yes
expect_within 300 paint_started_with
for type in image/png image/bmp; do
    clipboard_picture "$type" "$shots/clipboard.${type#image/}" || fail "the clipboard holds no $type"
    n=$(differing "$shots/clipboard.${type#image/}" "$shots/stretched-shown.png")
    [[ $n == 0 ]] || fail "the clipboard's $type differs from the stretched picture in $n pixels"
done

step "the program ends: with no clipboard manager, the clipboard empties"
press_button Exit
expect_ended "Exit"
clipboard_empty() {
    ! xclip -selection clipboard -t TARGETS -o >/dev/null 2>&1 || { echo "the clipboard still holds the picture"; return 1; }
}
expect_within 100 clipboard_empty

step "a bitmap whose name a shell would take apart: one argument, no shell"
new_fixture
odd="-my pic; \$(touch oops) 'q\".bmp"
mkdir -p "$drive/My Pics"
cp "$drive/../../fixture1/c/pics/blocks.bmp" "$drive/My Pics/$odd"
rm -f "$paint_record"
start_program "$drive/My Pics" PATH="$paint_path" -KESTRELLE_PBRUSH
expect_within 300 a11y_find "list item" "$odd" "$main_name"
double_click_object "list item" "$odd" "$main_name"
expect_within 300 paint_started_with "$drive/My Pics/$odd"
[[ ! -e $drive/My\ Pics/oops && ! -e $drive/oops ]] || fail "a shell ran a part of the file name"
echo PASS
