#!/usr/bin/env bash
# End to end on plain X (Xvfb with openbox, no desktop environment), where
# the root window's picture ends with the X server: "Change Kestrelle"
# writes the login entry; on a new X server, as at the next login, the
# entry's own command line puts the picture back on the root window without
# a window; "kestrelle --restore --forget" removes the entry; where the
# entry cannot be written, "Change Kestrelle" still changes the wallpaper and
# says why it will not come back. The program runs with its default drives
# and Windows directory under a private HOME.
#
# Usage: restore_x11_test.sh path/to/kestrelle
# Exit 0 pass, 1 fail, 77 skipped (a tool is missing).

set -u
program=$(realpath "${1:?usage: restore_x11_test.sh path/to/kestrelle}")

source "$(dirname "$0")/../../scripts/private-x-session.sh"
require_tools Xvfb openbox xdotool xwd convert
start_x_session

home=$work/home
entry=$home/.config/autostart/kestrelle-restore.desktop
winini=$home/.local/share/kestrelle/windows/WIN.INI
mkdir -p "$home/pics" "$work/runtime"
chmod 700 "$work/runtime"
picture=$home/pics/blocks.bmp
convert -size 40x30 xc:'#ff0000' \
    -fill '#0000ff' -draw 'rectangle 20,0 39,14' \
    -fill '#ffff00' -draw 'rectangle 0,15 19,29' \
    -fill '#00a000' -draw 'rectangle 20,15 39,29' \
    -type TrueColor BMP3:"$picture" || fail "cannot make the test picture"

# The session as a user's plain X login has it.
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SWAYSOCK WAYLAND_DISPLAY \
    XDG_CONFIG_HOME XDG_DATA_HOME KESTRELLE_DRIVES KESTRELLE_WINDIR QT_QPA_PLATFORM
export HOME=$home XDG_RUNTIME_DIR=$work/runtime

(cd "$home/pics" && exec "$program") >"$work/kestrelle.log" 2>&1 &
pids+=($!)
program_pid=${pids[-1]}
main=$(window_of "$program_pid" '^Kestrelle 4\.0') || fail "the main window did not appear"
sleep 0.5

# "Change Kestrelle" (client 8,192 107 x 49), Tile on as at start.
xdotool mousemove --window "$main" 20 200 click 1 || fail "cannot click Change Kestrelle"
wait_for 50 test -f "$entry" || fail "no login entry at $entry after Change Kestrelle"
tr -d '\r' <"$winini" | grep -qx 'TileWallPaper=1' || fail "WIN.INI lacks TileWallPaper=1: $(cat "$winini")"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ $exec_line == *" --restore" ]] || fail "the login entry runs '$exec_line', not --restore"
if command -v desktop-file-validate >/dev/null 2>&1; then
    report=$(desktop-file-validate "$entry" 2>&1) || fail "the login entry is not valid: $report"
    [[ -z $report ]] || fail "desktop-file-validate on the login entry: $report"
fi
echo "ok: Change Kestrelle wrote the login entry ($exec_line)"
kill "$program_pid"
wait "$program_pid" 2>/dev/null

# --- the next login: a new X server, its root window without the picture
start_x_session
pixel() {
    convert "$work/root.png" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1
}
capture() { xwd -root -silent -display "$DISPLAY" | convert xwd:- -depth 8 "$work/root.png"; }
capture || fail "cannot read the new root window"
[[ $(pixel 0 0) != '#FF0000' || $(pixel 20 0) != '#0000FF' ]] || fail "the new X server shows the picture already"

# The login: the session's own XDG autostart runner where it is installed
# (openbox-session runs it with the environment OPENBOX), only over the
# user's entries; otherwise the entry's command line as a shell reads it.
mkdir -p "$work/no-system-entries"
export XDG_CONFIG_DIRS=$work/no-system-entries
runner=$(ls /usr/lib/*/openbox-xdg-autostart /usr/lib/openbox/openbox-xdg-autostart 2>/dev/null | head -n 1)
if [[ -n $runner ]] && /usr/bin/python3 -c 'import xdg' 2>/dev/null; then
    listing=$("$runner" --list GNOME)
    [[ $listing == *"[ ] Kestrelle wallpaper"*"Excluded by: NotShowIn"* ]] ||
        fail "a GNOME login would run the entry: $listing"
    listing=$("$runner" --list OPENBOX)
    [[ $listing == *"[*] Kestrelle wallpaper"* ]] || fail "an openbox login would not run the entry: $listing"
    "$runner" OPENBOX >"$work/restore.out" 2>"$work/restore.err" || fail "the autostart runner failed"
    how="openbox's XDG autostart runner"
else
    eval "set -- $exec_line"
    "$@" >"$work/restore.out" 2>"$work/restore.err"
    status=$?
    ((status == 0)) || fail "the login entry's command ended with $status: $(cat "$work/restore.err")"
    how="the entry's command line"
fi
# Tiled from the top-left: the picture's four blocks, again 40 pixels on.
tiled_root() {
    capture || return 1
    local spot x y want
    for spot in "0 0 #FF0000" "20 0 #0000FF" "0 15 #FFFF00" "39 29 #00A000" "40 0 #FF0000" "1003 758 #FF0000" \
        "1020 760 #0000FF" "1000 765 #FFFF00"; do
        read -r x y want <<<"$spot"
        [[ $(pixel "$x" "$y") == "$want" ]] || return 1
    done
}
wait_for 100 tiled_root || fail "after the login entry ran, root pixel 0,0 is $(pixel 0 0) and 20,0 is $(pixel 20 0)"
sleep 0.3
[[ ! -s $work/restore.out && ! -s $work/restore.err ]] ||
    fail "restoring printed: $(cat "$work/restore.out" "$work/restore.err")"
echo "ok: $how put the picture back on a new X server"

# --- forgetting: the entry goes, and only once
out=$("$program" --restore --forget) || fail "--restore --forget failed"
[[ $out == "Removed $entry: the wallpaper is no longer set again at login." ]] || fail "--forget said: $out"
[[ ! -e $entry ]] || fail "the login entry is still there after --forget"
out=$("$program" --restore --forget) || fail "--restore --forget failed without an entry"
[[ $out == "There is no login entry to remove ($entry)." ]] || fail "a second --forget said: $out"
echo "ok: --restore --forget removed the login entry"

# --- a login entry that cannot be written: the change stands, and says so
rm -rf "$home/.config/autostart"
touch "$home/.config/autostart"
(cd "$home/pics" && exec "$program") >"$work/kestrelle.log" 2>&1 &
pids+=($!)
program_pid=${pids[-1]}
main=$(window_of "$program_pid" '^Kestrelle 4\.0') || fail "the main window did not appear again"
sleep 0.5
xdotool mousemove --window "$main" 190 256 click 1 || fail "cannot click Tile"  # client 184,248 43 x 16
sleep 0.3
xdotool mousemove --window "$main" 20 200 click 1 || fail "cannot click Change Kestrelle"
wait_for 50 sh -c "tr -d '\r' <'$winini' | grep -qx 'TileWallPaper=0'" || fail "WIN.INI lacks TileWallPaper=0"
wait_for 20 grep -q "will not be set again at the next login" "$work/kestrelle.log" ||
    fail "the program did not say that the login entry could not be written"
# With the program gone (its windows off the screen), the root window shows
# the picture centred on black, as WIN.INI names no colour: its top-left
# block at the centre, black in the corners.
kill "$program_pid"
wait "$program_pid" 2>/dev/null
centred_root() {
    capture || return 1
    [[ $(pixel 492 369) == '#FF0000' && $(pixel 531 398) == '#00A000' && $(pixel 0 0) == '#000000' &&
        $(pixel 1023 767) == '#000000' ]]
}
wait_for 50 centred_root || fail "the centred picture is not on the root window: $(pixel 492 369) at the centre"
echo "ok: with no place for the login entry the wallpaper still changed, and the program said why it will not return"
echo PASS
