#!/usr/bin/env bash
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
    text=$(message_text)
    [[ $text == "Can't load that picture." ]] || fail "$bad: the message says: $text"
    [[ $(message_buttons) == OK ]] || fail "$bad: the message offers: $(message_buttons | tr '\n' ' ')"
    answer_message OK
    expect_within 300 viewer_is "$shots/aurora-tiled.png"
done

step "a drive that cannot be read"
before=$(list_entries "$main_name")
combo() { a11y_find "combo box" "$1" "$main_name"; }
expect_within 100 combo "c: [c]"
click_object "combo box" "c: [c]" "$main_name"
# The drop-down list of drives.
dropped() {
    a11y_dump || return 1
    awk -F'\t' '$3 == "list item" && $4 == "d: [floppy]" && $9 ~ /S/ && $7 > 0 { found = 1 } END { exit !found }' \
        "$work/a11y.tsv" || { echo "the drive list did not drop down"; return 1; }
}
expect_within 100 dropped
read -r x y w h < <(awk -F'\t' '$3 == "list item" && $4 == "d: [floppy]" && $9 ~ /S/ { print $5, $6, $7, $8; exit }' \
    "$work/a11y.tsv")
click_at $((x + 20)) $((y + h / 2))
text=$(message_text)
[[ $text == "Error reading drive d: [floppy]" ]] || fail "the message says: $text"
[[ $(message_buttons) == OK ]] || fail "the message offers: $(message_buttons | tr '\n' ' ')"
answer_message OK
lists_back() {
    combo "c: [c]" >/dev/null || { echo "the drive list does not show c: again"; return 1; }
    local now
    now=$(list_entries "$main_name")
    [[ $now == "$before" ]] || { echo "the lists show"$'\n'"$now"$'\n'"instead of"$'\n'"$before"; return 1; }
}
expect_within 100 lists_back
running || fail "the program ended"
echo PASS
