# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by every end-to-end case. The installed program is started as a
# user starts it, on a private X session of the case's own (Xvfb, openbox and
# a session bus from scripts/private-x-session.sh), driven only with the real
# mouse and keyboard (xdotool), and checked only through what a person or
# another program can see: the windows and their properties, the pixels on
# the screen, the accessible tree a screen reader reads (at-spi), files on
# disk and the clipboard.
#
# A case runs as   CASE.sh PREFIX   with PREFIX the folder `cmake --install`
# put the program in. Exit status 0 pass, 1 fail, 77 skipped.
#
#   begin_case TOOL...      skips when a tool is missing; starts the X session
#                           and a fresh fixture
#   new_fixture             a fresh Windows directory ($windir) and drive c:
#                           ($drive); $drives is the drive map handed over
#   start_program [FOLDER] [VAR=VALUE|-VAR...] [-- ARGUMENT...]
#                           starts the program in FOLDER ($drive by default),
#                           with those settings and arguments, and waits for
#                           both windows: $app, $main, $viewer
#   expect_within TENTHS CHECK...
#                           runs CHECK until it succeeds; on time-out fails
#                           with what CHECK printed the last time
#   caught_up WIN           waits until the program has handled the events
#                           the X server sent it so far
#   click_in WIN X Y, double_click_in WIN X Y, drag_in WIN X0 Y0 X1 Y1 [KEY]
#                           real pointer input at a point of WIN's client area
#   client_image WIN FILE   what the screen shows of WIN's client area
#   a11y_find ROLE NAME     "x y w h flags" of a control a person can see
#   read_message            waits for a message box; $message is its text
#   press_button NAME       clicks a push button found by its name
#   choose_drive TEXT, shown_drive
#                           the drive list, opened with the mouse
#   use_paint_standin       a paint program on $paint_path that notes its
#                           arguments; paint_started_with ARG... checks them
#   not_yet REASON          notes a behaviour the program does not have yet;
#   end_case                then skips (77) naming each, else passes

e2e_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$e2e_lib/../../scripts/private-x-session.sh"

prefix=$(realpath "${1:?usage: $(basename "$0") INSTALL-PREFIX}")
program=$prefix/bin/kestrelle
samples=$(cd "$e2e_lib/../../samples" && pwd)
# Debian's own Python: the one the accessibility bindings are installed for.
python=/usr/bin/python3
[[ -x $program ]] || fail "no installed program at $program"

# The pictures a case compares go here; a failing case keeps them.
shots=$work/evidence
mkdir -p "$shots"
app=
main=
viewer=
fixture_count=0
main_title='^Kestrelle 4\.0 \(tm\)$'
viewer_title='^Image Preview Viewer$'
message_caption="Kestrelle Changer 4.0"  # the application title
message_title='^Kestrelle Changer 4\.0$'

# Behaviours still being built elsewhere: a part of a case that finds the
# program without one says so and the case goes on with its next part.
pending=()
not_yet() {
    echo "NOT YET: $*"
    pending+=("$*")
}
end_case() {
    if ((${#pending[@]})); then
        echo "SKIP: $(printf '%s; ' "${pending[@]}")"
        exit 77
    fi
    echo PASS
}

case_start=$(date +%s%N)
# A heading for the next part of a case, with the time since the case began.
step() {
    local tenths=$((($(date +%s%N) - case_start) / 100000000))
    printf '== %d.%ds %s\n' $((tenths / 10)) $((tenths % 10)) "$*"
}

begin_case() {
    require_tools Xvfb openbox xdotool xwininfo xprop xwd convert compare identify "$@"
    if ! "$python" -c 'import pyatspi' >/dev/null 2>&1; then
        echo "SKIP: the accessibility bindings (python3-pyatspi) are not installed"
        exit 77
    fi
    start_x_session
    new_fixture
}

new_fixture() {
    fixture_count=$((fixture_count + 1))
    local base=$work/fixture$fixture_count
    drive=$base/c
    windir=$base/windows
    mkdir -p "$drive" "$windir"
    drives="c=$drive"
}

# --- the program ---------------------------------------------------------

# Starts the program in a folder, as a user would from a terminal there.
# Extra VAR=VALUE arguments reach its environment; -VAR leaves VAR out;
# what follows "--" is the program's command line.
launch() {
    local folder=${1:-$drive}
    shift || true
    local settings=() arguments=()
    while (($#)); do
        if [[ $1 == -- ]]; then
            shift
            arguments=("$@")
            break
        fi
        settings+=("$1")
        shift
    done
    {
        echo "--- started in $folder${arguments[*]:+ with ${arguments[*]}}"
    } >>"$work/kestrelle.log"
    (
        cd "$folder" || exit 1
        export KESTRELLE_DRIVES="$drives" KESTRELLE_WINDIR="$windir" QT_QPA_PLATFORM=xcb \
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
        for assignment in "${settings[@]}"; do
            if [[ $assignment == -* ]]; then unset "${assignment#-}"; else export "${assignment?}"; fi
        done
        exec "$program" "${arguments[@]}"
    ) >>"$work/kestrelle.log" 2>&1 &
    app=$!
    pids+=("$app")
}

running() { kill -0 "$app" 2>/dev/null; }

# The id of the program's window whose title matches, when it is mapped.
program_window() { xdotool search --all --onlyvisible --pid "$app" --name "$1" 2>/dev/null | head -n 1; }

# A window the window manager has taken in: mapped, with its frame drawn.
managed() {
    local id
    id=$(program_window "$1")
    [[ -n $id ]] && xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '
}

both_windows_managed() {
    running || { echo "the program ended during start-up"; return 2; }
    managed "$main_title" && managed "$viewer_title" && return 0
    echo "the two windows did not both appear"
    return 1
}

start_program() {
    launch "$@"
    expect_within 300 both_windows_managed
    main=$(program_window "$main_title")
    viewer=$(program_window "$viewer_title")
}

# Waits for the program to end by itself; $status is its exit status.
expect_ended() {
    local what=$1
    wait_for 300 sh -c "! kill -0 $app" || fail "$what: the program is still running"
    wait "$app"
    status=$?
}

# --- the paint program ---------------------------------------------------

# A stand-in paint program, found on PATH under the name of the first paint
# program the program looks for: it notes its arguments, one a line, in
# $paint_record and ends. Start the program with PATH="$paint_path".
use_paint_standin() {
    paint_record=$work/paint.args
    mkdir -p "$work/bin"
    cat >"$work/bin/kolourpaint" <<STANDIN
#!/bin/sh
for argument in "\$@"; do printf '%s\n' "\$argument"; done >"$paint_record.part"
mv "$paint_record.part" "$paint_record"
STANDIN
    chmod +x "$work/bin/kolourpaint"
    paint_path=$work/bin:$PATH
}
paint_arguments() { cat "$paint_record" 2>/dev/null; }
# paint_started_with ARG...: the stand-in was started, with exactly these.
paint_started_with() {
    [[ -f $paint_record ]] || { echo "the paint program was not started"; return 1; }
    local want=
    (($# == 0)) || want=$(printf '%s\n' "$@")
    [[ $(paint_arguments) == "$want" ]] ||
        { echo "the paint program was started with: [$(paint_arguments)], not [$want]"; return 1; }
}

# --- waiting -------------------------------------------------------------

# expect_within TENTHS CHECK ARGS...: runs CHECK every tenth of a second
# until it succeeds, TENTHS times at the most. A check that returns 2 has
# seen something that will not change any more and fails at once. On a
# loaded machine each run of CHECK takes its time, so the tries last longer
# than TENTHS tenths; they stop at three times that, and a minute at least,
# so that a check that hangs fails with its evidence kept rather than at
# the test's time-out.
expect_within() {
    local tries=$1 message rc
    local ceiling=$((SECONDS + ($1 * 3 / 10 > 60 ? $1 * 3 / 10 : 60)))
    shift
    while :; do
        message=$("$@" 2>&1)
        rc=$?
        ((rc == 0)) && return 0
        ((rc == 2 || --tries <= 0 || SECONDS >= ceiling)) && fail "$message"
        sleep 0.1
    done
}

# caught_up WIN: waits (up to 30 s) until the program has handled every
# event the X server sent it until now: it answers a window manager's ping
# to WIN, which comes after them. A change the test made, such as another
# window becoming active, has then been seen by the program, however slowly
# it runs on a loaded machine, before the test changes it back.
caught_up() {
    [[ -x ${KESTRELLE_X_PING:-} ]] || fail "no x_ping to ping the program with (KESTRELLE_X_PING, set by the build)"
    "$KESTRELLE_X_PING" "$1" 30000 >"$work/ping.log" 2>&1 ||
        fail "the program did not answer a ping in 30 s: $(cat "$work/ping.log")"
}

# --- geometry and input --------------------------------------------------

# x y width height of a window's client area on the screen.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /^  Width:/ {w=$NF} /^  Height:/ {h=$NF} END {print x, y, w, h}'
}

# The frame widths the window manager put around a window: left right top bottom.
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }

to_screen() {  # WIN X Y -> screen x y
    local x y w h
    read -r x y w h < <(client_geometry "$1")
    echo $((x + $2)) $((y + $3))
}

# Moves the pointer and waits until it is there. (xdotool's --sync waits for
# the pointer to move, so it would wait in vain for a pointer already there.)
pointer_to() {
    [[ $1 =~ ^-?[0-9]+$ && $2 =~ ^-?[0-9]+$ ]] || fail "not a point on the screen: $1,$2"
    local X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell | grep -E '^[XY]=')"
    [[ $X == "$1" && $Y == "$2" ]] && return 0
    xdotool mousemove --sync "$1" "$2" || fail "cannot move the pointer to $1,$2"
}
click_at() {
    pointer_to "$1" "$2"
    xdotool click 1 || fail "cannot click at $1,$2"
}
click_in() {
    local sx sy
    read -r sx sy < <(to_screen "$@")
    click_at "$sx" "$sy"
}
double_click_in() {
    local sx sy
    read -r sx sy < <(to_screen "$@")
    pointer_to "$sx" "$sy"
    xdotool click --repeat 2 --delay 60 1 || fail "cannot double-click at $sx,$sy"
}

# drag_in WIN X0 Y0 X1 Y1 [KEY]: presses the left button at X0,Y0, moves to
# X1,Y1 in steps, releases there; KEY (shift, ctrl) is held throughout.
drag_in() {
    local win=$1 x0=$2 y0=$3 x1=$4 y1=$5 key=${6:-}
    local ox oy w h i
    read -r ox oy w h < <(client_geometry "$win")
    [[ -n $key ]] && xdotool keydown "$key"
    pointer_to $((ox + x0)) $((oy + y0))
    xdotool mousedown 1
    for i in 1 2 3 4 5 6 7 8; do
        pointer_to $((ox + x0 + (x1 - x0) * i / 8)) $((oy + y0 + (y1 - y0) * i / 8))
    done
    xdotool mouseup 1
    [[ -n $key ]] && xdotool keyup "$key"
    return 0
}

# Keys typed into the window that has the keyboard focus.
keys() { xdotool key --delay 30 "$@" || fail "cannot type $*"; }

# Brings a window to the front and gives it the focus, as a click on its
# title bar or a window list does.
activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"; }

# --- the screen ----------------------------------------------------------

capture() {
    local out=${1:-$work/screen.png}
    xwd -root -silent -display "$DISPLAY" | convert xwd:- -depth 8 "$out" || fail "cannot read the screen"
}

# client_image WIN FILE: what the screen shows of WIN's client area.
client_image() {
    local x y w h
    read -r x y w h < <(client_geometry "$1")
    xwd -root -silent -display "$DISPLAY" | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage -depth 8 "$2" ||
        fail "cannot read the screen"
}

# pixels FILE X,Y...: the colour at each point as #RRGGBB, one a line, in
# one reading of the file.
pixels() {
    local file=$1 format= point
    shift
    for point in "$@"; do format+="#%[hex:u.p{$point}]\n"; done
    convert "$file" -depth 8 -format "$format" info:
}
pixel() { pixels "$1" "$2,$3"; }

# The number of pixels in which two pictures of the same size differ.
differing() { compare -metric AE "$1" "$2" null: 2>&1; }

# crop FILE WxH+X+Y OUT
crop() { convert "$1" -crop "$2" +repage "$3"; }

# The size of a picture file as WxH.
size_of() { identify -format '%wx%h' "$1" 2>/dev/null; }

# --- what a screen reader sees --------------------------------------------

# The program's accessible tree (see atspi.py) into $work/a11y.tsv. A
# program that has just started takes a moment to join the accessibility bus:
# up to 30 s of the clock, however long each reading takes on a loaded
# machine, so that a check waiting on it still ends before the test's
# time-out.
a11y_dump() {
    local deadline=$((SECONDS + 30)) rc
    while :; do
        "$python" "$e2e_lib/atspi.py" "$app" >"$work/a11y.tsv" 2>"$work/a11y.err"
        rc=$?
        ((rc == 3 && SECONDS < deadline)) || return $rc
        running || return $rc
        sleep 0.1
    done
}

# a11y_find ROLE NAME [WINDOW]: "x y w h flags" of the first object of that
# role and name that lies inside its window; fails when there is none.
a11y_find() {
    a11y_dump || { echo "no accessible tree of the program (atspi.py: $(tail -n 3 "$work/a11y.err" | tr '\n' ' '))"; return 1; }
    ROLE=$1 NAME=$2 WINDOW=${3:-} awk -F'\t' '
        $3 == ENVIRON["ROLE"] && $4 == ENVIRON["NAME"] && $9 ~ /W/ &&
        (ENVIRON["WINDOW"] == "" || $1 == ENVIRON["WINDOW"]) { print $5, $6, $7, $8, $9; found = 1; exit }
        END { exit !found }' "$work/a11y.tsv" || { echo "no $1 \"$2\" on the screen"; return 1; }
}

click_object() {  # ROLE NAME [WINDOW]
    local found x y w h flags
    found=$(a11y_find "$@") || fail "no $1 \"$2\" on the screen"
    read -r x y w h flags <<<"$found"
    click_at $((x + w / 2)) $((y + h / 2))
}

double_click_object() {
    local found x y w h flags
    found=$(a11y_find "$@") || fail "no $1 \"$2\" on the screen"
    read -r x y w h flags <<<"$found"
    pointer_to $((x + w / 2)) $((y + h / 2))
    xdotool click --repeat 2 --delay 60 1 || fail "cannot double-click $1 \"$2\""
}

# The entries of the lists a person can see in a window, one a line: the
# list's left and top on the screen, a blank, a "*" when the entry is
# selected, then its name (without the blanks a folder list may indent it
# with).
list_entries() {
    a11y_dump || return 1
    WINDOW=$1 awk -F'\t' '$1 != ENVIRON["WINDOW"] { next }
        $3 == "list" { list = ($9 ~ /W/) ? $5 "," $6 : ""; next }
        $3 == "list item" && list != "" && $9 ~ /W/ {
            name = $4; sub(/^ +/, "", name); print list, ($9 ~ /L/ ? "*" : "") name; next }
        $2 <= 1 { list = "" }' "$work/a11y.tsv"
}

# --- the drive list --------------------------------------------------------

# A drop-down of the program's on the screen: a mapped window of its own
# that the window manager does not frame.
popup_shown() {
    local id
    for id in $(xdotool search --all --pid "$app" --onlyvisible --name '' 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
    done
    return 1
}
# The entries of the drive list's drop-down while it is open, a "*" before
# the selected one; nothing while it is closed.
drive_entries() {
    popup_shown || return 0
    a11y_dump || return 1
    awk -F'\t' '$2 == 1 { combo = ($3 == "combo box") }
        combo && $3 == "list item" && $9 ~ /W/ { print ($9 ~ /L/ ? "*" : "") $4 }' "$work/a11y.tsv"
}
drive_list_open() { [[ -n $(drive_entries) ]] || { echo "the drive list did not drop down"; return 1; }; }
drive_list_closed() { ! popup_shown || { echo "the drive list is still open"; return 1; }; }
# Opens the drive list with a click on it.
open_drive_list() {
    local x y w h flags
    read -r x y w h flags < <(a11y_dump && awk -F'\t' '$2 == 1 && $3 == "combo box" && $9 ~ /W/ {
        print $5, $6, $7, $8, $9; exit }' "$work/a11y.tsv") || fail "no drive list on the screen"
    [[ -n $x ]] || fail "no drive list on the screen"
    click_at $((x + w / 2)) $((y + h / 2))
    expect_within 100 drive_list_open
}
# choose_drive TEXT: opens the drive list and clicks the drive.
choose_drive() {
    open_drive_list
    local x y w h
    read -r x y w h < <(DRIVE=$1 awk -F'\t' '$2 == 1 { combo = ($3 == "combo box") }
        combo && $3 == "list item" && $4 == ENVIRON["DRIVE"] && $9 ~ /W/ { print $5, $6, $7, $8; exit }' \
        "$work/a11y.tsv")
    [[ -n $x ]] || fail "the drive list offers no $1: $(drive_entries | tr '\n' ' ')"
    click_at $((x + w / 2)) $((y + h / 2))
}
# The drive the drive list shows: the entry its drop-down has selected. The
# drop-down is closed again with Escape.
shown_drive() {
    open_drive_list
    local shown
    shown=$(drive_entries | sed -n 's/^\*//p')
    keys Escape
    expect_within 100 drive_list_closed
    echo "$shown"
}

# --- message boxes --------------------------------------------------------

# The text a message box shows: the names of what it holds besides its
# buttons, one a line.
message_lines() {
    TITLE=$message_caption awk -F'\t' '$1 == ENVIRON["TITLE"] && $2 >= 1 && $3 != "push button" && $4 != "" &&
        $9 ~ /S/ { print $4 }' "$work/a11y.tsv"
}
message_shown() {
    running || { echo "the program ended instead of showing a message"; return 2; }
    [[ -n $(program_window "$message_title") ]] || { echo "no message box appeared"; return 1; }
    a11y_dump || { echo "the message box is not on the accessibility bus"; return 1; }
    [[ -n $(message_lines) ]] || { echo "the message box shows no text yet"; return 1; }
}

# Waits for a message box captioned with the application title; $message is
# its text.
read_message() {
    expect_within 300 message_shown
    message=$(message_lines)
}

message_gone() {
    [[ -z $(program_window "$message_title") ]] || { echo "the message box is still open"; return 1; }
}

# Clicks a push button of the message box (OK, Yes, No) and waits for the
# box to close.
answer_message() {
    click_object "push button" "$1" "$message_caption"
    expect_within 100 message_gone
}

press_button() { click_object "push button" "$1"; }
