#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The catalogue of a whole drive. Ticking "Show all usable images on C" puts
# a list of every picture of drive c: in the file list's place, DIB files
# too, in the order of their names, and greys the folder list; a click on an
# entry previews it from its own folder (two files of one name are two
# entries, which a screen reader tells apart by their folders), and the
# folder list follows; a double click hands the entry's
# own file to the paint program. Unticking brings the file list back with the
# last picture selected; ticking again shows the same catalogue without a new
# walk of the drive. kestrelle-catalogue, installed with the program, prints
# the same walk: the entries in order, then the folders by number.
#
# Usage: catalogue_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case
main_name="Kestrelle 4.0 (tm)"

# The drive, walked breadth first: c:\ is folder 1, alpha 2, beta 3 and
# alpha\inner 4.
mkdir -p "$drive/alpha/inner" "$drive/beta"
cp "$samples/aurora.bmp" "$drive/top.bmp"
cp "$samples/mosaic.bmp" "$drive/alpha/a1.bmp"
convert -size 30x20 xc:'#ff0000' -type TrueColor BMP3:"$drive/alpha/same.bmp"
convert -size 30x20 xc:'#0000ff' -type TrueColor BMP3:"$drive/beta/same.bmp"
cp "$samples/sun.ico" "$drive/alpha/inner/deep.ico"
cp "$samples/waves.dib" "$drive/beta/pic.dib"
echo "not a picture" >"$drive/beta/notes.txt"

use_paint_standin
start_program "$drive" PATH="$paint_path" -KESTRELLE_PBRUSH
read -r mx my _ < <(client_geometry "$main")
read -r _ _ vw vh < <(client_geometry "$viewer")

list_at() { list_entries "$main_name" | sed -n "s/^$((mx + $1)),$((my + $2)) //p"; }
catalogue() { list_at 200 5; }  # List1 stands where File1 does
folder_entries() { list_at 8 36; }
folder_list_enabled() {
    a11y_dump || return 2
    local flags
    flags=$(awk -F'\t' -v x=$((mx + 8)) -v y=$((my + 36)) '$3 == "list" && $5 == x && $6 == y { print $9; exit }' \
        "$work/a11y.tsv")
    [[ $flags == *E* ]]
}
viewer_is() {
    client_image "$viewer" "$shots/viewer.png"
    local n
    n=$(differing "$shots/viewer.png" "$1")
    [[ $n == 0 ]] || { echo "the viewer differs from $(basename "$1") in $n pixels"; return 1; }
}
# tiled PICTURE W H: the viewer's model of a picture tiled with the frame
# round its first tile.
tiled() {
    convert -size "${vw}x${vh}" tile:"$1" -fill black -draw "line $2,0 $2,$3" -draw "line 0,$3 $2,$3" \
        "$shots/$(basename "$1").png"
    echo "$shots/$(basename "$1").png"
}

step "ticking the box shows the catalogue of the drive"
expect_within 300 viewer_is "$(tiled "$drive/top.bmp" 120 80)"
files_before=$(catalogue)
click_object "check box" "Show all usable images on C" "$main_name"
walked() {
    local now
    now=$(catalogue)
    [[ $now != "$files_before" && -n $now ]] || { echo "the list shows: $now"; return 1; }
}
expect_within 300 walked
want=$'*a1.bmp in c:\\alpha\ndeep.ico in c:\\alpha\\inner\npic.dib in c:\\beta\nsame.bmp in c:\\alpha\nsame.bmp in c:\\beta\ntop.bmp in c:\\'
all_listed() {
    local now
    now=$(catalogue)
    [[ $now == "$want" ]] || { echo "the catalogue shows"$'\n'"$now"$'\n'"instead of"$'\n'"$want"; return 1; }
}
expect_within 300 all_listed
# The first entry is selected and previewed: alpha\a1.bmp, 64 x 48.
expect_within 300 viewer_is "$(tiled "$drive/alpha/a1.bmp" 64 48)"
folder_list_enabled && fail "the folder list is still enabled with the catalogue shown"

step "a click on each same.bmp previews it from its own folder; the folder list follows"
same_entry() {  # the screen point of the same.bmp entry in folder $1, by the name a screen reader reads
    a11y_dump
    NAME="same.bmp in c:\\$1" awk -F'\t' -v x=$((mx + 200)) -v y=$((my + 5)) '
        $3 == "list" { inlist = ($5 == x && $6 == y) ; next }
        inlist && $3 == "list item" && $4 == ENVIRON["NAME"] { print int($5 + $7 / 2), int($6 + $8 / 2); exit }' \
        "$work/a11y.tsv"
}
read -r sx sy < <(same_entry alpha) || fail "no entry same.bmp in c:\\alpha"
click_at "$sx" "$sy"
expect_within 300 viewer_is "$(tiled "$drive/alpha/same.bmp" 30 20)"
follows() {
    local now
    now=$(folder_entries)
    grep -qx "\*$1" <<<"$now" || { echo "the folder list shows: $now"; return 1; }
}
expect_within 100 follows alpha
cp "$drive/beta/same.bmp" "$shots/blue.bmp"
read -r sx sy < <(same_entry beta) || fail "no entry same.bmp in c:\\beta"
click_at "$sx" "$sy"
expect_within 300 viewer_is "$(tiled "$shots/blue.bmp" 30 20)"
expect_within 100 follows beta

step "a double click on each same.bmp hands its own file to the paint program"
for n in 1 2; do
    folder=$( ((n == 1)) && echo alpha || echo beta)
    rm -f "$paint_record"
    read -r sx sy < <(same_entry "$folder")
    pointer_to "$sx" "$sy"
    xdotool click --repeat 2 --delay 60 1
    expect_within 300 paint_started_with "$drive/$folder/same.bmp"
done

step "unticking brings the file list back on the last picture's folder"
click_object "check box" "Show all usable images on C" "$main_name"
back() {
    local now
    now=$(catalogue)
    [[ $now == '*same.bmp' ]] || { echo "the file list shows: $now (a .dib is not listed there)"; return 1; }
    folder_list_enabled || { echo "the folder list is still disabled"; return 1; }
}
expect_within 300 back

step "ticking again shows the same catalogue, without walking the drive again"
cp "$samples/aurora.bmp" "$drive/zz-new.bmp"
click_object "check box" "Show all usable images on C" "$main_name"
# The entry of the file selected in the file list is selected again.
want=$'a1.bmp in c:\\alpha\ndeep.ico in c:\\alpha\\inner\npic.dib in c:\\beta\nsame.bmp in c:\\alpha\n*same.bmp in c:\\beta\ntop.bmp in c:\\'
expect_within 300 all_listed
expect_within 300 viewer_is "$shots/blue.bmp.png"

step "kestrelle-catalogue prints the walk: the entries, then the folders by number"
rm "$drive/zz-new.bmp"
printf '%s\t\t%s\n' a1.bmp 2 deep.ico 4 pic.dib 3 same.bmp 2 same.bmp 3 top.bmp 1 >"$shots/walk.want"
printf '\n%s\n' 'c:\' >>"$shots/walk.want"
printf '%s\n' 'c:\alpha' 'c:\beta' 'c:\alpha\inner' >>"$shots/walk.want"
"$prefix/bin/kestrelle-catalogue" "$drive" >"$shots/walk.got" 2>"$shots/walk.err" ||
    fail "kestrelle-catalogue failed: $(cat "$shots/walk.err")"
diff "$shots/walk.want" "$shots/walk.got" >"$shots/walk.diff" || fail "kestrelle-catalogue printed: $(cat "$shots/walk.diff")"
echo PASS
