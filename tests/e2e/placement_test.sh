#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The placement menu on a plain X server with a window manager and two
# monitors of different sizes (1024x768 and 1280x1024 side by side). A
# screen reader hears the menu open and its items; each scaled placement is
# chosen from it (the right button on "Tile", the menu key, Shift+F10) and
# installed with "Change Kestrelle": WIN.INI records it beside TileWallPaper
# and the root window shows, beside the program's windows, what the
# reference composition of the conformance tool shows. The screen then
# changes under the running program, which composes the wallpaper again;
# Centre goes back to the classic placement; the menu's last item turns
# today's picture formats on and off, listed at once.
#
# Usage: placement_test.sh INSTALL-PREFIX CONFORMANCE-TOOL

export XVFB_LARGEST=2304x1024
source "$(dirname "$0")/lib.sh"
tool=${2:?usage: placement_test.sh INSTALL-PREFIX CONFORMANCE-TOOL}
[[ -x $tool ]] || fail "$tool is not the conformance tool (build kestrelle_desktop_tool)"
begin_case xrandr
screen_mode 2304 1024 &&
    xrandr --setmonitor L 1024/270x768/200+0+0 screen >/dev/null &&
    xrandr --setmonitor R 1280/340x1024/270+1024+0 none >/dev/null ||
    fail "two monitors cannot be made"
two=1024x768+0+0,1280x1024+1024+0

# Flat blocks, a white one in the red, in proportions no monitor here has.
mkdir -p "$drive/pics"
blocks=$drive/pics/blocks.bmp
convert -size 640x400 xc:'#ff0000' -fill '#0000ff' -draw 'rectangle 320,0 639,199' \
    -fill '#ffff00' -draw 'rectangle 0,200 319,399' -fill '#00a000' -draw 'rectangle 320,200 639,399' \
    -fill '#ffffff' -draw 'rectangle 60,60 139,119' -type TrueColor BMP3:"$blocks" || fail "cannot make the picture"
printf '[colors]\r\nBackground=0 128 128\r\n' >"$windir/WIN.INI"
start_program "$drive/pics"
main_name="Kestrelle 4.0 (tm)"

step "A screen reader hears the menu: its name and the item it moves to"
expect_within 300 a11y_find "check box" "Tile" "$main_name"
"$python" - "$app" >"$work/events.log" 2>&1 <<'PY' &
import sys
import pyatspi
from gi.repository import GLib
pid = int(sys.argv[1])
def heard(event):
    try:
        source = event.source
        if source.get_process_id() != pid:
            return
        parent = source.parent
        print(event.type, "|", source.getRoleName(), "|", source.name, "|", parent.name if parent else "", flush=True)
    except Exception:
        pass
pyatspi.Registry.registerEventListener(heard, "focus:", "object:state-changed:showing")
GLib.timeout_add(3000, pyatspi.Registry.stop)
pyatspi.Registry.start()
PY
listener=$!
pids+=("$listener")
sleep 1
activate "$main"
keys shift+F10
sleep 0.5
keys Down Down
sleep 0.3
keys Escape
wait "$listener"
grep -q "| popup menu | Wallpaper placement |" "$work/events.log" ||
    fail "no menu named for a screen reader: $(cat "$work/events.log")"
grep -q "^focus: | menu item | Tile | Wallpaper placement$" "$work/events.log" ||
    fail "the menu's items are not heard: $(cat "$work/events.log")"

# choose LETTER HOW: the placement menu opened with the right button on
# "Tile" (right), the menu key (menu) or Shift+F10 (shift), the item chosen
# by its underlined letter.
choose() {
    case $2 in
    right)
        local x y w h flags
        read -r x y w h flags < <(a11y_find "check box" "Tile" "$main_name") || fail "no Tile check box"
        pointer_to $((x + w / 2)) $((y + h / 2))
        xdotool click 3 || fail "cannot click the right button"
        ;;
    menu) activate "$main" && keys Menu ;;
    shift) activate "$viewer" && keys shift+F10 ;;
    esac
    sleep 0.4
    keys "$1"
}

winini_has() { tr -d "\r" <"$windir/WIN.INI" | grep -qFx "$1"; }
recorded() {  # STYLE TILE
    winini_has "WallpaperStyle=$1" || { echo "WIN.INI lacks WallpaperStyle=$1: $(cat "$windir/WIN.INI")"; return 1; }
    winini_has "TileWallPaper=$2" || { echo "WIN.INI lacks TileWallPaper=$2"; return 1; }
    winini_has 'Wallpaper=w:\RIZOZIRE.BMP' || { echo "WIN.INI does not record the wallpaper"; return 1; }
}
# The root window beside the program's windows (which lie left of x 480)
# against the reference composition.
root_shows() {  # PLACEMENT [--monitors LAYOUT]
    local placement=$1
    shift
    capture "$shots/root.png"
    local width
    width=$(identify -format '%w' "$shots/root.png")
    "$tool" check "$shots/root.png" "$blocks" "$placement" "0 128 128" 480 0 $((width - 480)) 1024 "$@" 2>&1
}

for row in "i fit 6 right" "f fill 10 menu" "s stretch 2 shift" "p span 22 right"; do
    read -r letter placement style how <<<"$row"
    step "$placement from the menu ($how), installed on two monitors"
    choose "$letter" "$how"
    press_button "Change Kestrelle"
    expect_within 300 recorded "$style" 0
    expect_within 100 root_shows "$placement" --monitors "$two"
done

step "The screen changes under the running program: the span composed again for it"
xrandr --delmonitor R >/dev/null && xrandr --delmonitor L >/dev/null && screen_mode 1280 1024 ||
    fail "the screen cannot change"
expect_within 100 root_shows span

step "Centre from the menu: the classic placement, recorded as such"
choose c right
press_button "Change Kestrelle"
expect_within 300 recorded 0 0
expect_within 100 root_shows centre

step "Today's picture formats, turned on and off from the menu, listed at once"
convert -size 30x20 xc:'#123456' "$drive/pics/photo.png" || fail "cannot make a PNG"
in_files() { a11y_find "list item" "$1" "$main_name" >/dev/null; }
not_in_files() { ! in_files "$1" || { echo "$1 is still listed"; return 1; }; }
choose r right
expect_within 100 in_files photo.png
winini_has "ExtraPictures=*.png;*.jpg;*.jpeg;*.webp;*.gif;*.tif;*.tiff" || fail "WIN.INI: $(cat "$windir/WIN.INI")"
choose r right
expect_within 100 not_in_files photo.png
grep -q "Kestrelle" "$windir/WIN.INI" && fail "WIN.INI keeps the entry: $(cat "$windir/WIN.INI")"
echo PASS
