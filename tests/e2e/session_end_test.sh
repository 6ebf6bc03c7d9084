#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The session ends under the program, as at a logout: its X server goes away
# while the program runs. Whatever the program is doing then (waiting for the
# user, showing a message box, walking a drive for the catalogue), it ends
# with an exit status of its own, never killed by a signal (a crash, and a
# core dump at every logout). Each moment gets an X server of its own.
#
# Usage: session_end_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case

main_name="Kestrelle 4.0 (tm)"

# Ends the X server and waits for the program to end by itself.
end_the_session() {
    local moment=$1
    kill "$xvfb_pid"
    expect_ended "$moment"
    ((status < 128)) || fail "$moment: the program was killed by signal $((status - 128)) when the X server ended"
    echo "ok: $moment: exit status $status"
}

step "waiting for the user"
mkdir -p "$drive/pics"
cp "$samples/aurora.bmp" "$samples/mosaic.bmp" "$drive/pics/"
start_program "$drive/pics"
# The classic face is drawn once both windows show the picture.
client_image "$viewer" "$shots/viewer.png"
end_the_session "waiting for the user"

step "a message box open"
start_x_session
new_fixture
start_program "$drive"  # no picture in it: "Change Kestrelle" says so
expect_within 300 a11y_find "push button" "Change Kestrelle" "$main_name"
press_button "Change Kestrelle"
read_message
[[ $message == "No picture is chosen."* ]] || fail "the message says: $message"
end_the_session "a message box open"

step "walking a drive for the catalogue"
start_x_session
new_fixture
# Enough folders that the walk is still going when the server ends.
for a in $(seq 1 100); do
    mkdir -p "$drive/f$a/g"{1..100}
    cp "$samples/aurora.bmp" "$drive/f$a/g1/"
done
start_program "$drive"
expect_within 300 a11y_find "check box" "Show all usable images on C" "$main_name"
click_object "check box" "Show all usable images on C" "$main_name"
end_the_session "walking a drive for the catalogue"

echo PASS
