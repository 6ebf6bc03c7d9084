#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a user sees when something cannot be read. A file that is not a
# picture, or a bitmap cut short, shows "Can't load that picture." with an OK
# button, and the viewer keeps the picture it showed. A drive whose folder is
# gone shows "Error reading drive " and the drive, and after OK the drive,
# folder and file lists are back as they were.
#
# Usage: errors_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case

mkdir -p "$drive/pics"
cp "$samples/aurora.bmp" "$drive/pics/"
head -c 3000 /dev/urandom >"$drive/pics/noise.bmp"
head -c 1000 "$samples/aurora.bmp" >"$drive/pics/short.bmp"
drives="c=$drive;d=$work/floppy"  # d: has no folder behind it
start_program "$drive/pics"
main_name="Kestrelle 4.0 (tm)"
read -r vx vy vw vh < <(client_geometry "$viewer")

convert -size "${vw}x${vh}" tile:"$drive/pics/aurora.bmp" -fill black \
    -draw 'line 120,0 120,80' -draw 'line 0,80 120,80' "$shots/aurora-tiled.png"
viewer_is() {
    client_image "$viewer" "$shots/viewer.png"
    local n
    n=$(differing "$shots/viewer.png" "$1")
    [[ $n == 0 ]] || { echo "the viewer differs from $(basename "$1") in $n pixels"; return 1; }
}
expect_within 300 viewer_is "$shots/aurora-tiled.png"

# The buttons of the open message box, one name a line.
message_buttons() {
    TITLE=$message_caption awk -F'\t' '$1 == ENVIRON["TITLE"] && $3 == "push button" && $9 ~ /S/ { print $4 }' "$work/a11y.tsv"
}

for bad in noise.bmp short.bmp; do
    step "$bad: the message, then the viewer as it was"
    click_object "list item" "$bad" "$main_name"
    read_message
    [[ $message == "Can't load that picture." ]] || fail "$bad: the message says: $message"
    [[ $(message_buttons) == OK ]] || fail "$bad: the message offers: $(message_buttons | tr '\n' ' ')"
    answer_message OK
    expect_within 300 viewer_is "$shots/aurora-tiled.png"
done

step "a drive that cannot be read"
before=$(list_entries "$main_name")
[[ $(shown_drive) == "c: [c]" ]] || fail "the drive list shows $(shown_drive), not c: [c]"
choose_drive "d: [floppy]"
read_message
[[ $message == "Error reading drive d: [floppy]" ]] || fail "the message says: $message"
[[ $(message_buttons) == OK ]] || fail "the message offers: $(message_buttons | tr '\n' ' ')"
answer_message OK
lists_back() {
    local now
    now=$(list_entries "$main_name")
    [[ $now == "$before" ]] || { echo "the lists show"$'\n'"$now"$'\n'"instead of"$'\n'"$before"; return 1; }
}
expect_within 100 lists_back
[[ $(shown_drive) == "c: [c]" ]] || fail "after the error the drive list shows $(shown_drive), not c: [c]"
running || fail "the program ended"
echo PASS
