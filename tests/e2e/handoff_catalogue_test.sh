#!/usr/bin/env bash
# End to end on a private X server (Xvfb with openbox), the program started
# as a user would with a stand-in paint program (KESTRELLE_PBRUSH) that
# writes down the arguments it was given:
#  - a double click on a picture that is not a bitmap file, answered Yes,
#    puts that picture on the clipboard, which xclip reads (its pixels), and
#    starts the paint program with no argument; after Exit the clipboard is
#    empty (no clipboard manager runs here);
#  - a double click on a bitmap shown at its natural size starts the paint
#    program with the file's host path as one argument, blanks, quotes, ';'
#    and a leading '-' and all;
#  - ticking "Show all usable images on C" over a fixture drive lists its
#    pictures with the folder numbers of a breadth-first walk: a double click
#    on each of two entries of one name hands over that entry's own file; and
#    kestrelle-catalogue prints the listing a breadth-first walk expects.
#
# Usage: handoff_catalogue_test.sh path/to/kestrelle path/to/kestrelle-catalogue
# Exit 0 pass, 1 fail, 77 skipped (a tool is missing).

set -u
program=$(realpath "${1:?usage: handoff_catalogue_test.sh kestrelle kestrelle-catalogue}")
catalogue=$(realpath "${2:?usage: handoff_catalogue_test.sh kestrelle kestrelle-catalogue}")

source "$(dirname "$0")/../../scripts/private-x-session.sh"
require_tools Xvfb openbox xdotool xwininfo xclip convert compare import python3
start_x_session

mkdir -p "$work/windows" "$work/runtime" "$work/bin"
chmod 700 "$work/runtime"
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION SWAYSOCK WAYLAND_DISPLAY
export KESTRELLE_WINDIR="$work/windows" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
cat >"$work/bin/paint" <<PAINT
#!/bin/sh
# The stand-in paint program: its argument count, then each argument on a line.
{ echo "\$#"; for a in "\$@"; do printf '%s\n' "\$a"; done; } > "$work/paint.args"
PAINT
chmod +x "$work/bin/paint"
export KESTRELLE_PBRUSH="$work/bin/paint"

# A picture of odd size with no two neighbours alike, as a bitmap file.
picture() { convert -size "$2" xc: -fx "rand()" -depth 8 -type TrueColor "BMP3:$1"; }

start_in() {  # start_in DRIVE FOLDER
    export KESTRELLE_DRIVES="c=$1"
    rm -f "$work/paint.args"
    (cd "$2" && exec "$program") >"$work/kestrelle.log" 2>&1 &
    app=$!
    pids+=($app)
    wait_for 100 sh -c "xdotool search --onlyvisible --name 'Image Preview Viewer'" || fail "the viewer never showed"
    wait_for 50 sh -c "xdotool search --onlyvisible --name 'Kestrelle 4.0'" || fail "the main window never showed"
    main=$(xdotool search --onlyvisible --name 'Kestrelle 4.0' | head -1)
    xdotool windowactivate --sync "$main" 2>/dev/null
    sleep 0.3
}
stop() {
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
}
# File1 and List1 share a place: client 200,5, 122 wide; the first row's middle.
first_row=(230 13)
double_click() { xdotool mousemove --window "$main" "$1" "$2" click --repeat 2 --delay 60 1; }
answer_yes() {
    wait_for 50 sh -c "xdotool search --onlyvisible --name 'Kestrelle Changer 4.0'" || fail "no question was asked"
    local box
    box=$(xdotool search --onlyvisible --name 'Kestrelle Changer 4.0' | head -1)
    xdotool windowfocus "$box" key Return
}
paint_args() { wait_for 50 test -s "$work/paint.args" && cat "$work/paint.args"; }

# --- a non-bitmap file, answered Yes: its pixels on the clipboard, the paint program alone
drive1="$work/one"
mkdir -p "$drive1/pics"
picture "$drive1/pics/shot.rle" 37x23
start_in "$drive1" "$drive1/pics"
double_click "${first_row[@]}"
answer_yes
args=$(paint_args) || fail "the paint program was not started"
[[ $args == 0 ]] || fail "the paint program got arguments: $args"
xclip -selection clipboard -t TARGETS -o >"$work/targets" 2>/dev/null || fail "nothing on the clipboard"
for type in image/png image/bmp; do
    grep -qx "$type" "$work/targets" || fail "the clipboard offers no $type"
    xclip -selection clipboard -t "$type" -o >"$work/pasted" || fail "xclip could not read $type"
    differ=$(compare -metric AE "$work/pasted" "$drive1/pics/shot.rle" null: 2>&1)
    [[ $differ == 0 ]] || fail "the clipboard's $type differs from the picture in $differ pixels"
done
echo "ok: Yes on a non-bitmap file puts its pixels on the clipboard (png, bmp) and starts the paint program alone"
main_window=$main
xdotool mousemove --window "$main_window" 140 230 click 1  # Exit
wait_for 50 sh -c "! kill -0 $app" || fail "Exit did not end the program"
if xclip -selection clipboard -t TARGETS -o >/dev/null 2>&1; then
    fail "the clipboard still holds the picture after the program ended"
fi
echo "ok: with no clipboard manager the clipboard empties when the program ends"

# --- a bitmap at natural size: its host path as one argument
drive2="$work/two"
odd="-my pic; \$(touch oops) 'q\".bmp"
mkdir -p "$drive2/My Pics"
picture "$drive2/My Pics/$odd" 20x10
start_in "$drive2" "$drive2/My Pics"
double_click "${first_row[@]}"
args=$(paint_args) || fail "the paint program was not started"
expected=$(printf '1\n%s' "$drive2/My Pics/$odd")
[[ $args == "$expected" ]] || fail "the paint program got: $args (wanted: $expected)"
[[ ! -e "$drive2/My Pics/oops" && ! -e oops ]] || fail "a shell ran the file name"
echo "ok: a bitmap at natural size starts the paint program on its host path, as one argument"
stop

# --- the catalogue over a fixture drive
drive3="$work/three"
mkdir -p "$drive3/a/deep" "$drive3/b" "$drive3/pics"
picture "$drive3/a/sky.bmp" 11x3
picture "$drive3/b/sky.bmp" 13x5
picture "$drive3/a/deep/z.ico.bmp" 4x4
picture "$drive3/b/old.dib" 5x4
picture "$drive3/pics/p.bmp" 6x6
printf 'sky.bmp\t\t2\nsky.bmp\t\t3\nold.dib\t\t3\np.bmp\t\t4\nz.ico.bmp\t\t5\n' | LC_ALL=C sort >"$work/entries"
printf '\nc:\\\nc:\\a\nc:\\b\nc:\\pics\nc:\\a\\deep\n' >>"$work/entries"
"$catalogue" "$drive3" >"$work/catalogue.out" 2>"$work/catalogue.err" || fail "kestrelle-catalogue failed: $(cat "$work/catalogue.err")"
diff "$work/entries" "$work/catalogue.out" >"$work/catalogue.diff" || fail "kestrelle-catalogue: $(cat "$work/catalogue.diff")"
echo "ok: kestrelle-catalogue lists the fixture drive breadth first"

start_in "$drive3" "$drive3/pics"
xdotool mousemove --window "$main" 20 256 click 1  # Show all usable images on C
sleep 0.5
# After the walk the first entry is selected: its highlight gives the rows'
# height. Entries: old.dib, p.bmp, sky.bmp (c:\a), sky.bmp (c:\b), z.ico.bmp.
import -window root "$work/screen.png"
read -r wx wy < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
rows=$(convert "$work/screen.png" -crop "1x190+$((wx + 230))+$((wy + 5))" +repage txt:- |
    awk -F'[ ,:]+' '/#000080/ { print $2 }' | sort -n | sed -n '1p;$p' | tr '\n' ' ')
read -r top bottom <<<"$rows"
[[ -n ${top:-} && -n ${bottom:-} ]] || fail "no highlighted row in the catalogue"
height=$((bottom - top + 1))
row_middle() { echo $((5 + top + $1 * height + height / 2)); }
for row in 2 3; do
    rm -f "$work/paint.args"
    double_click 230 "$(row_middle $row)"
    args=$(paint_args) || fail "the paint program was not started from entry $row"
    folder=$([[ $row == 2 ]] && echo a || echo b)
    [[ $args == "$(printf '1\n%s' "$drive3/$folder/sky.bmp")" ]] || fail "entry $row handed over: $args"
done
echo "ok: the catalogue hands each of two same-named entries over from its own folder"
stop
echo "PASS"
