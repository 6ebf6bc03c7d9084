# SPDX-License-Identifier: GPL-3.0-or-later
# The part of the from-outside preview benchmarks that is the same for every
# kind of picture: the program started on the private X session in a folder,
# clicks on the file list timed until the viewer shows the picture, the runs,
# and their medians. Sourced after scripts/private-x-session.sh, with
# $program and $clicker (bench/app/preview_probe) set.
#
# The viewer shows a picture tiled from its top-left corner, the first tile
# under the framed picture box: viewer pixel (x, y) is the picture's pixel
# (x, y). These two are watched.
watched=(40,30 300,140)

# start_program FOLDER: Kestrelle in FOLDER; sets app, viewer, main and the
# main window's corner (mx, my).
start_program() {
    (cd "$1" && exec "$program") >"$work/kestrelle.log" 2>&1 &
    app=$!
    pids+=($app)
    viewer=$(window_of "$app" "Image Preview Viewer") || fail "the viewer never showed"
    main=$(window_of "$app" "Kestrelle 4.0") || fail "the main window never showed"
    sleep 1
    read -r mx my < <(xwininfo -id "$main" |
        awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
}

# show ENTRY COLOUR1 COLOUR2: clicks the file list's entry ENTRY (0 is the
# first; entries are 13 pixels high from client y 7) and prints the
# milliseconds until the viewer shows those colours at the watched points.
show() {
    "$clicker" click $((mx + 240)) $((my + 14 + 13 * $1)) "$viewer" "${watched[0]}=$2" "${watched[1]}=$3" 10000
}
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$app/status"; }
hwm() { awk '/^VmHWM:/ {print $2}' "/proc/$app/status"; }

# Each large picture NAME has entry[NAME], colours[NAME] ("C1 C2") and
# file[NAME]; the small one at entry 0 has the colours in small=(C1 C2).
declare -A entry colours file floors clicks ratios backs shown_kb

# warm_up NAME...: the program idle with the small picture shown (start_kb),
# then one click on each picture and back, as the runs will do.
warm_up() {
    show 0 "${small[@]}" >/dev/null || fail "the small picture is not what the viewer shows"
    sleep 0.5
    start_kb=$(rss)
    local name
    for name in "$@"; do
        show "${entry[$name]}" ${colours[$name]} >/dev/null || fail "${file[$name]} did not show"
        show 0 "${small[@]}" >/dev/null || fail "the small picture did not show again"
    done
    sleep 0.3
}

# measure_runs RUNS FLOOR NAME...: for each run and picture, the floor (the
# command FLOOR given the picture's file prints one time a line; the fastest
# of its last two counts), a pause of $pause seconds, the click until its
# pixels show, the resident memory while it shows, and the click back to the
# small picture.
#
# The pause is a user looking at the picture before clicking the next one.
# Without it the click comes right after the floor's process has freed its
# memory, which the program's next allocations then find ready; on a virtual
# machine that gives memory freed a few seconds ago back to its host
# (bench/app/fresh_memory) that hides what a user's click meets.
pause=${PREVIEW_PAUSE:-3}
measure_runs() {
    local runs=$1 floor_command=$2 run name floor click kb back ratio
    shift 2
    for run in $(seq "$runs"); do
        for name in "$@"; do
            floor=$($floor_command "${file[$name]}" | tail -n 2 | sort -g | head -n 1)
            [[ -n $floor ]] || fail "${file[$name]} could not be decoded"
            sleep "$pause"
            click=$(show "${entry[$name]}" ${colours[$name]}) || fail "run $run: ${file[$name]} did not show"
            sleep 0.5
            kb=$(rss)
            back=$(show 0 "${small[@]}") || fail "run $run: the small picture did not show again"
            sleep 0.3
            ratio=$(awk -v c="$click" -v f="$floor" 'BEGIN { printf "%.2f", c / f }')
            floors[$name]+="$floor " clicks[$name]+="$click " ratios[$name]+="$ratio " backs[$name]+="$back "
            shown_kb[$name]+="$kb "
            echo "run $run, $(basename "${file[$name]}"): floor $floor ms; click to pixels $click ms ($ratio x);" \
                "back to 48 x 32 $back ms; resident while shown $((kb / 1024)) MiB"
        done
    done
}

# median (min-max) of numbers
summary() { printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f (%.1f-%.1f)", m, v[1], v[NR] }'; }
median() { printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# print_summary RUNS FLOOR-NAME DECODED-MIB NAME...
print_summary() {
    local runs=$1 floor_name=$2 decoded_mib=$3 name shown shown_name
    shift 3
    echo "--- $runs runs, medians (min-max); resident at start $((start_kb / 1024)) MiB"
    for name in "$@"; do
        shown=$(median "${shown_kb[$name]}")
        shown_name=$(basename "${file[$name]}")
        printf '%s: %-28s %s ms\n' "$shown_name" "$floor_name (the floor)" "$(summary "${floors[$name]}")"
        printf '%s: %-28s %s ms\n' "$shown_name" "click to pixels" "$(summary "${clicks[$name]}")"
        printf '%s: %-28s %s x (per run)\n' "$shown_name" "click to pixels / floor" "$(summary "${ratios[$name]}")"
        printf '%s: %-28s %s ms\n' "$shown_name" "back to the 48 x 32 picture" "$(summary "${backs[$name]}")"
        printf '%s: %-28s %s MiB = start + %s x the decoded picture (%s MiB)\n' "$shown_name" "resident while it shows" \
            "$((shown / 1024))" "$(awk -v s="$shown" -v b="$start_kb" -v d="$decoded_mib" \
            'BEGIN { printf "%.2f", (s - b) / 1024 / d }')" "$decoded_mib"
    done
    echo "peak resident: $(($(hwm) / 1024)) MiB"
}
