#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The main window with the keyboard alone. Tab visits every control a person
# can see, in the window's tab order, and nothing else, and Shift+Tab goes
# back; the arrow keys move in the file list (previewing each picture; in a
# list with nothing selected the first Down selects the first entry), in
# the folder list (Enter then opens the folder) and in the drive list; Enter
# elsewhere is the "Change Kestrelle" button; Space on a focused icon button
# clicks it. Where the keyboard is watched is where a screen reader sees the
# focus (at-spi); what the keys did is seen on the screen and on disk.
#
# Usage: keyboard_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case
main_name="Kestrelle 4.0 (tm)"

# The visible controls that take the focus, in tab order, by the top-left
# corner of each in the client area (in pixels).
tab_order=(Dir1 File1 Drive1 TileChecked ShowAllFiles Command1 ResizableChecked Command3 Picture3 Picture4 Picture5)
declare -A control_at=(
    [8,36]=Dir1 [200,5]=File1 [8,5]=Drive1 [184,248]=TileChecked [8,248]=ShowAllFiles [8,192]=Command1
    [248,248]=ResizableChecked [120,192]=Command3 [288,192]=Picture3 [248,192]=Picture4 [208,192]=Picture5)

fresh_start() {
    new_fixture
    mkdir -p "$drive/pics/deep" "$drive/pics/more" "$drive/../d"
    cp "$samples/aurora.bmp" "$samples/mosaic.bmp" "$drive/pics/"
    cp "$samples/mosaic.bmp" "$drive/pics/deep/inside.bmp"
    drives="c=$drive;d=$(realpath "$drive/../d")"
    start_program "$drive/pics"
    read -r mx my _ < <(client_geometry "$main")
    expect_within 300 a11y_find "list item" "aurora.bmp" "$main_name"
}

# The control that has the keyboard focus: its name from the table above, or
# "hidden <role> at x,y" for one a person cannot see.
focused_control() {
    a11y_dump || { echo "nothing on the accessibility bus"; return 1; }
    local line
    line=$(WINDOW=$main_name awk -F'\t' '$1 == ENVIRON["WINDOW"] && $2 == 1 && $9 ~ /F/ {
        print $5, $6, ($9 ~ /W/ ? "seen" : "hidden"), $3; exit }' "$work/a11y.tsv")
    [[ -n $line ]] || { echo "no control of the main window has the focus"; return 1; }
    local x y seen role
    read -r x y seen role <<<"$line"
    local key="$((x - mx)),$((y - my))"
    if [[ $seen == seen && -n ${control_at[$key]:-} ]]; then
        echo "${control_at[$key]}"
    else
        echo "$seen $role at $key"
    fi
}
focus_is() {
    local now
    now=$(focused_control)
    [[ $now == "$1" ]] || { echo "the focus is on $now, not on $1"; return 1; }
}
# Tab until the focus is on a control (at most once round the window).
tab_to() {
    local i
    for i in $(seq 20); do
        [[ $(focused_control) == "$1" ]] && return 0
        keys Tab
    done
    fail "Tab never reaches $1"
}
entries_of() {  # the entries of the list at a client position
    list_entries "$main_name" | sed -n "s/^$((mx + $1)),$((my + $2)) //p"
}
file_entries() { entries_of 200 5; }
folder_entries() { entries_of 8 36; }
viewer_is() {
    client_image "$viewer" "$shots/viewer.png"
    local n
    n=$(differing "$shots/viewer.png" "$1")
    [[ $n == 0 ]] || { echo "the viewer differs from $(basename "$1") in $n pixels"; return 1; }
}

step "Tab visits the visible controls in tab order, and only those"
fresh_start
expect_within 100 focus_is Dir1
visited=()
hidden=()
for i in $(seq 20); do
    keys Tab
    now=$(focused_control) || fail "$now"
    [[ $now == Dir1 ]] && break
    if [[ $now == hidden* ]]; then hidden+=("$now"); else visited+=("$now"); fi
done
[[ $now == Dir1 ]] || fail "Tab does not come back to the folder list; it visited: ${visited[*]} ${hidden[*]}"
[[ "Dir1 ${visited[*]}" == "${tab_order[*]}" ]] ||
    fail "Tab visits: Dir1 ${visited[*]}; the tab order is ${tab_order[*]}"
((${#hidden[@]} == 0)) || fail "Tab also stops on ${#hidden[@]} controls a person cannot see (${hidden[*]})"
keys shift+Tab
expect_within 100 focus_is Picture5
keys shift+Tab
expect_within 100 focus_is Picture4

step "the arrow keys in the file list preview each picture"
fresh_start
read -r _ _ vw vh < <(client_geometry "$viewer")
for picture in aurora mosaic; do
    convert -size "${vw}x${vh}" tile:"$samples/$picture.bmp" "$shots/$picture-tiled.png"
done
convert "$shots/mosaic-tiled.png" -fill black -draw 'line 64,0 64,48' -draw 'line 0,48 64,48' "$shots/mosaic.png"
convert "$shots/aurora-tiled.png" -fill black -draw 'line 120,0 120,80' -draw 'line 0,80 120,80' "$shots/aurora.png"
expect_within 300 viewer_is "$shots/aurora.png"
tab_to File1
keys Down
second_selected() {
    [[ $(file_entries) == $'aurora.bmp\n*mosaic.bmp' ]] || { echo "the file list shows $(file_entries)"; return 1; }
}
expect_within 100 second_selected
expect_within 300 viewer_is "$shots/mosaic.png"
keys Up
expect_within 300 viewer_is "$shots/aurora.png"

step "the arrow keys in the folder list move the highlight; Enter opens the folder"
fresh_start
tab_to Dir1
files_before=$(file_entries)
keys Down
highlighted() {
    local now
    now=$(folder_entries)
    grep -qx '\*deep' <<<"$now" || { echo "the folder list shows: $now"; return 1; }
}
expect_within 100 highlighted
[[ $(file_entries) == "$files_before" ]] || fail "Down in the folder list opened the folder: the file list shows $(file_entries)"
keys Return
opened() {
    local now
    now=$(file_entries)
    [[ $now == 'inside.bmp' ]] || { echo "after Enter the file list shows: $now"; return 1; }
}
expect_within 100 opened
[[ ! -e $windir/RIZOZIRE.BMP ]] || fail "Enter in the folder list also installed the wallpaper"
# The file list of the folder just opened has nothing selected: the first
# Down there selects and previews its first file.
tab_to File1
keys Down
first_selected() {
    [[ $(file_entries) == '*inside.bmp' ]] || { echo "after Down the file list shows: $(file_entries)"; return 1; }
}
expect_within 100 first_selected
expect_within 300 viewer_is "$shots/mosaic.png"

step "the arrow keys in the drive list choose the next drive"
fresh_start
tab_to Drive1
keys Down
on_drive_d() { [[ $(folder_entries) == '*d:\' ]] || { echo "the folder list shows $(folder_entries)"; return 1; }; }
expect_within 100 on_drive_d
keys Up
on_drive_c() {
    [[ $(folder_entries) == *$'\n*pics\n'* ]] || { echo "the folder list shows $(folder_entries)"; return 1; }
}
expect_within 100 on_drive_c

step "Enter on the Tile box is the Change Kestrelle button"
fresh_start
tab_to TileChecked
keys Return
installed() { [[ -f $windir/RIZOZIRE.BMP ]] || { echo "Enter installed no RIZOZIRE.BMP"; return 1; }; }
expect_within 300 installed
[[ $(size_of "$windir/RIZOZIRE.BMP") == 120x80 ]] || fail "Enter installed a $(size_of "$windir/RIZOZIRE.BMP") bitmap"

step "Space on the focused About icon opens the About window"
fresh_start
tab_to Picture5
keys space
about_exists() { [[ -n $(xdotool search --all --pid "$app" --name '^About$' 2>/dev/null) ]]; }
# A second key after Space: once the focus has moved on, Space has been
# dealt with, and an About window it opened exists by then.
keys Tab
space_handled() {
    about_exists && return 0
    [[ $(focused_control) == Dir1 ]] || { echo "the focus stayed on $(focused_control) after Space and Tab"; return 1; }
}
expect_within 100 space_handled
about_exists || fail "Space on the focused About icon did not open the About window"
echo PASS
