#!/usr/bin/env bash
# End to end on a private X server (Xvfb with openbox): the two windows as a
# user meets them. The main window's client is 338 x 268 and the viewer's
# 338 x 152, the viewer's frame directly under the main window's; minimising
# the viewer takes both windows away and restoring the main window brings
# both back; Float and Sink change the main window's stacking state; Exit ends
# the program; a Windows version older than 3.1 shows only its message.
#
# Usage: windows_test.sh path/to/kestrelle
# Exit 0 pass, 1 fail, 77 skipped (a tool is missing).

set -u
program=$(realpath "${1:?usage: windows_test.sh path/to/kestrelle}")
samples=$(cd "$(dirname "$0")/../../samples" && pwd)

source "$(dirname "$0")/../../scripts/private-x-session.sh"
require_tools Xvfb openbox xdotool xwininfo xprop
start_x_session

mkdir -p "$work/drive/pics" "$work/windows" "$work/runtime"
chmod 700 "$work/runtime"
cp "$samples/aurora.bmp" "$work/drive/pics/"
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SWAYSOCK WAYLAND_DISPLAY
export KESTRELLE_DRIVES="c=$work/drive" KESTRELLE_WINDIR="$work/windows" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb

start() {
    (cd "$work/drive/pics" && exec "$program") >"$work/kestrelle.log" 2>&1 &
    app=$!
    pids+=($app)
}
window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"; }
# client geometry: x y width height of a window's client area
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
# the frame widths the window manager put around a window: left right top bottom
extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }

# --- the two windows
start
wait_for 100 sh -c "xdotool search --onlyvisible --name 'Image Preview Viewer'" || fail "the viewer never showed"
wait_for 50 sh -c "xdotool search --onlyvisible --name 'Kestrelle 4.0'" || fail "the main window never showed"
main=$(window "Kestrelle 4.0")
viewer=$(window "Image Preview Viewer")
sleep 0.5
read -r mx my mw mh < <(geometry "$main")
read -r vx vy vw vh < <(geometry "$viewer")
[[ "$mw x $mh" == "338 x 268" ]] || fail "main window client is $mw x $mh, not 338 x 268"
[[ $vh == 152 ]] || fail "viewer client is $vh high, not 152"
read -r ml mr mt mb < <(extents "$main")
read -r vl vr vt vb < <(extents "$viewer")
main_frame_bottom=$((my + mh + mb))
viewer_frame_top=$((vy - vt))
((viewer_frame_top == main_frame_bottom - 1)) ||
    fail "viewer frame top $viewer_frame_top, main frame bottom $main_frame_bottom: not 1 pixel over"
(((vx - vl) == (mx - ml))) || fail "the viewer's left edge is not the main window's"
echo "ok: main client 338 x 268, viewer client 152 high, directly under the main window"

# --- minimising the viewer takes both away; restoring the main window brings both
xdotool windowminimize "$viewer"
wait_for 30 sh -c "! xwininfo -id $viewer | grep -q IsViewable && ! xwininfo -id $main | grep -q IsViewable" ||
    fail "minimising the viewer left a window on screen"
xdotool windowactivate "$main" 2>/dev/null || xdotool windowmap "$main"
wait_for 30 sh -c "xwininfo -id $viewer | grep -q IsViewable && xwininfo -id $main | grep -q IsViewable" ||
    fail "restoring the main window did not bring both windows back"
echo "ok: the two windows minimise as one"

# --- Float and Sink (icons at client 288,192 and 248,192, 41 x 33)
# The window manager may still be putting the restored window back in place:
# wait until it stands still.
settled() {
    local before after
    before=$(geometry "$main")
    sleep 0.3
    after=$(geometry "$main")
    [[ $before == "$after" ]]
}
wait_for 30 settled || fail "the main window did not settle after being restored"
read -r mx my mw mh < <(geometry "$main")
above() { xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
xdotool mousemove $((mx + 308)) $((my + 208)) click 1
wait_for 20 above || fail "Float did not keep the main window on top"
xdotool mousemove $((mx + 268)) $((my + 208)) click 1
wait_for 20 sh -c "! xprop -id $main _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" || fail "Sink did not return the main window to the normal order"
echo "ok: Float and Sink"

# --- Exit (client 120,192 81 x 49)
xdotool mousemove $((mx + 160)) $((my + 216)) click 1
wait_for 30 sh -c "! kill -0 $app" || fail "Exit did not end the program"
wait "$app"
status=$?
((status == 0)) || fail "the program ended with status $status"
echo "ok: Exit ends the program"

# --- an older Windows: only the message, then the end
KESTRELLE_WINVER=3.0 start
wait_for 100 sh -c "xdotool search --onlyvisible --name 'Kestrelle Changer 4.0'" || fail "no message for Windows 3.0"
[[ -z $(window "Kestrelle 4.0 (tm)") && -z $(window "Image Preview Viewer") ]] || fail "a window showed besides the message"
box=$(window "Kestrelle Changer 4.0")
xdotool windowfocus "$box" key Return
wait_for 30 sh -c "! kill -0 $app" || fail "the program did not end after the message"
echo "ok: Windows 3.0 is refused with its message alone"
echo "PASS"
