#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plain X (openbox, no desktop environment), where the root window's picture
# ends with the X server. "Change Kestrelle" writes the login entry; on a new
# X server, as at the next login, the entry's own command line puts the
# picture back on the root window without a window; "kestrelle --restore
# --forget" removes the entry; where the entry cannot be written, "Change
# Kestrelle" still changes the wallpaper, and its message says why it will
# not come back.
# The program runs with its default drives and Windows directory under the
# private HOME, as a user's login has them.
#
# Usage: restore_x11_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case

# The session as a user's plain X login has it: the settings' own defaults.
unset XDG_CONFIG_HOME XDG_DATA_HOME
entry=$HOME/.config/autostart/kestrelle-restore.desktop
winini=$HOME/.local/share/kestrelle/windows/WIN.INI
mkdir -p "$HOME/pics"
picture=$HOME/pics/blocks.bmp
convert -size 40x30 xc:'#ff0000' \
    -fill '#0000ff' -draw 'rectangle 20,0 39,14' \
    -fill '#ffff00' -draw 'rectangle 0,15 19,29' \
    -fill '#00a000' -draw 'rectangle 20,15 39,29' \
    -type TrueColor BMP3:"$picture" || fail "cannot make the test picture"

step "Change Kestrelle writes the login entry"
start_program "$HOME/pics" -KESTRELLE_DRIVES -KESTRELLE_WINDIR
# The picture is previewed before the button is pressed.
convert -size 338x152 tile:"$picture" -fill black -draw 'line 40,0 40,30' -draw 'line 0,30 40,30' \
    "$shots/tiled.png"
viewer_is_tiled() {
    client_image "$viewer" "$shots/viewer.png"
    local n
    n=$(differing "$shots/viewer.png" "$shots/tiled.png")
    [[ $n == 0 ]] || { echo "the viewer differs from blocks.bmp tiled in $n pixels"; return 1; }
}
expect_within 300 viewer_is_tiled
press_button "Change Kestrelle"
entry_written() { [[ -f $entry ]] || { echo "no login entry at $entry after Change Kestrelle"; return 1; }; }
expect_within 300 entry_written
tr -d '\r' <"$winini" | grep -qx 'TileWallPaper=1' || fail "WIN.INI lacks TileWallPaper=1: $(cat "$winini")"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ $exec_line == *" --restore" ]] || fail "the login entry runs '$exec_line', not --restore"
if command -v desktop-file-validate >/dev/null 2>&1; then
    report=$(desktop-file-validate "$entry" 2>&1) || fail "the login entry is not valid: $report"
    [[ -z $report ]] || fail "desktop-file-validate on the login entry: $report"
fi
press_button Exit
expect_ended "Exit"

step "the next login: a new X server, and the entry puts the picture back"
start_x_session
# blocks.bmp tiled from the top-left, without any window over it.
tiled_root() {
    capture "$shots/root.png"
    local -a got
    mapfile -t got < <(pixels "$shots/root.png" 0,0 20,0 0,15 39,29 40,0 1003,758 1020,760 1000,765)
    [[ "${got[*]}" == "#FF0000 #0000FF #FFFF00 #00A000 #FF0000 #FF0000 #0000FF #FFFF00" ]] ||
        { echo "the root window shows ${got[*]} at the picture's spots"; return 1; }
}
tiled_root >/dev/null && fail "the new X server shows the picture already"
# The login: the session's own XDG autostart runner where it is installed
# (openbox-session runs it with the environment OPENBOX), only over the
# user's entries; otherwise the entry's command line as a shell reads it.
mkdir -p "$work/no-system-entries"
export XDG_CONFIG_DIRS=$work/no-system-entries
runner=$(ls /usr/lib/*/openbox-xdg-autostart /usr/lib/openbox/openbox-xdg-autostart 2>/dev/null | head -n 1)
if [[ -n $runner ]] && "$python" -c 'import xdg' 2>/dev/null; then
    listing=$("$python" "$runner" --list GNOME)
    [[ $listing == *"[ ] Kestrelle wallpaper"*"Excluded by: NotShowIn"* ]] ||
        fail "a GNOME login would run the entry: $listing"
    listing=$("$python" "$runner" --list OPENBOX)
    [[ $listing == *"[*] Kestrelle wallpaper"* ]] || fail "an openbox login would not run the entry: $listing"
    "$python" "$runner" OPENBOX >"$work/restore.out" 2>"$work/restore.err" || fail "the autostart runner failed"
    how="openbox's XDG autostart runner"
else
    eval "set -- $exec_line"
    "$@" >"$work/restore.out" 2>"$work/restore.err" || fail "the login entry's command failed: $(cat "$work/restore.err")"
    how="the entry's command line"
fi
expect_within 300 tiled_root
# The runner starts the entry's command and leaves it: wait until it ends.
restoring() {
    local cmdline
    for cmdline in /proc/[0-9]*/cmdline; do
        [[ $(tr '\0' ' ' <"$cmdline" 2>/dev/null) == "$program --restore " ]] &&
            { echo "kestrelle --restore is still running"; return 1; }
    done
    return 0
}
expect_within 300 restoring
[[ ! -s $work/restore.out && ! -s $work/restore.err ]] ||
    fail "restoring printed: $(cat "$work/restore.out" "$work/restore.err")"
[[ -z $(xdotool search --onlyvisible --name . 2>/dev/null) ]] || fail "restoring showed a window"
echo "ok: $how put the picture back"

step "--restore --forget removes the entry, and only once"
out=$("$program" --restore --forget) || fail "--restore --forget failed"
[[ $out == "Removed $entry: the wallpaper is no longer set again at login." ]] || fail "--forget said: $out"
[[ ! -e $entry ]] || fail "the login entry is still there after --forget"
out=$("$program" --restore --forget) || fail "--restore --forget failed without an entry"
[[ $out == "There is no login entry to remove ($entry)." ]] || fail "a second --forget said: $out"

step "a login entry that cannot be written: the wallpaper still changes, and the program says why"
rm -rf "$HOME/.config/autostart"
touch "$HOME/.config/autostart"
start_program "$HOME/pics" -KESTRELLE_DRIVES -KESTRELLE_WINDIR
expect_within 300 viewer_is_tiled
click_object "check box" Tile "Kestrelle 4.0 (tm)"
press_button "Change Kestrelle"
centred_in_winini() { tr -d '\r' <"$winini" | grep -qx 'TileWallPaper=0' || { echo "WIN.INI lacks TileWallPaper=0"; return 1; }; }
expect_within 300 centred_in_winini
read_message
expected="The wallpaper is set, but it will not come back at the next login: can't create the folder $HOME/.config/autostart: Not a directory."
[[ $message == "$expected" ]] || fail "the message says: $message"
answer_message OK
press_button Exit
expect_ended "Exit"
# With the program's windows gone, the root window shows the picture centred
# on black, as WIN.INI names no colour: its top-left block at the centre,
# black in the corners.
centred_root() {
    capture "$shots/root.png"
    local -a got
    mapfile -t got < <(pixels "$shots/root.png" 492,369 531,398 0,0 1023,767)
    [[ "${got[*]}" == "#FF0000 #00A000 #000000 #000000" ]] ||
        { echo "the root window shows ${got[*]} at the centre and in the corners"; return 1; }
}
expect_within 300 centred_root
echo PASS
