#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The wallpaper changed from the command line, on plain X (openbox, no
# desktop environment), seen on the root window: "kestrelle --next c:\pics"
# three times shows three pictures in the catalogue's order; "--random" over
# the five shows each once in five calls; "--rotate-every" sets up the login
# entry and starts "--rotate", and "off" stops it; "--rotate" changes the
# picture at each interval with no wake-up of its own in between, and ends
# with the X server.
#
# Usage: rotation_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case

mkdir -p "$drive/pics/more"
# The catalogue's order is by name, whatever the folder: a, b (in more), c, d, e.
declare -A colour_of=([a]='#FF0000' [b]='#00FF00' [c]='#0000FF' [d]='#FFFF00' [e]='#FF00FF')
for name in a c d e; do
    convert -size 20x10 "xc:${colour_of[$name]}" -type TrueColor BMP3:"$drive/pics/$name.bmp" ||
        fail "cannot make the test pictures"
done
convert -size 20x10 "xc:${colour_of[b]}" -type TrueColor BMP3:"$drive/pics/more/b.bmp" ||
    fail "cannot make the test pictures"
# Not a picture, though named as one: skipped with its reason.
echo "not a picture" >"$drive/pics/bz.bmp"
order=(a b c d e)

kestrelle() {
    KESTRELLE_DRIVES="$drives" KESTRELLE_WINDIR="$windir" "$program" "$@"
}
# The picture the root window shows at its centre, by name.
shown() {
    capture "$work/root.png"
    local got name
    got=$(pixel "$work/root.png" 512 384)
    for name in "${!colour_of[@]}"; do
        [[ ${colour_of[$name]} == "$got" ]] && { echo "$name"; return 0; }
    done
    echo "none ($got)"
}

step "--next three times: three pictures in the catalogue's order"
for i in 0 1 2; do
    kestrelle --next 'c:\pics' >"$work/next.out" 2>"$work/next.err" ||
        fail "--next failed: $(cat "$work/next.err")"
    [[ ! -s $work/next.out ]] || fail "--next printed: $(cat "$work/next.out")"
    got=$(shown)
    [[ $got == "${order[$i]}" ]] || fail "change $((i + 1)) shows $got, not ${order[$i]}"
    echo "ok: change $((i + 1)) shows $got"
done
[[ -z $(xdotool search --onlyvisible --name . 2>/dev/null) ]] || fail "--next showed a window"
tr -d '\r' <"$windir/WIN.INI" | grep -qx 'RotateLast=c:\\pics\\c.bmp' ||
    fail "WIN.INI does not record c.bmp last: $(cat "$windir/WIN.INI")"

step "--random five times: each picture once"
declare -A seen=()
calls=()
for i in 1 2 3 4 5; do
    kestrelle --next --random 'c:\pics' 2>"$work/next.err" || fail "--next --random failed: $(cat "$work/next.err")"
    got=$(shown)
    [[ -n ${colour_of[$got]:-} ]] || fail "call $i shows $got"
    [[ -z ${seen[$got]:-} ]] || fail "call $i shows $got again"
    seen[$got]=1
    calls+=("$got")
done
((${#seen[@]} == 5)) || fail "five calls showed ${!seen[*]}"
echo "ok: ${calls[*]}, each once"

step "a picture that cannot be loaded is skipped with its reason"
# After a.bmp comes b.bmp, then bz.bmp, which is no picture, then c.bmp.
kestrelle --next 'c:\pics' >/dev/null 2>&1  # wherever the random round left off
while [[ $(shown) != b ]]; do kestrelle --next 'c:\pics' >/dev/null 2>&1 || fail "--next failed"; done
kestrelle --next 'c:\pics' 2>"$work/next.err" || fail "--next failed: $(cat "$work/next.err")"
[[ $(shown) == c ]] || fail "after b.bmp and the broken bz.bmp the root shows $(shown), not c"
grep -q '^kestrelle: c:\\pics\\bz.bmp is skipped: ' "$work/next.err" ||
    fail "--next did not say why bz.bmp was skipped: $(cat "$work/next.err")"

rotating() {  # PID of the kestrelle --rotate running with these arguments
    local cmdline want="$program --rotate $*"
    for cmdline in /proc/[0-9]*/cmdline; do
        [[ $(tr '\0' ' ' 2>/dev/null <"$cmdline") == "$want " ]] && { basename "$(dirname "$cmdline")"; return 0; }
    done
    return 1
}

step "--rotate-every without a user manager: the login entry, and --rotate started"
entry=$XDG_CONFIG_HOME/autostart/kestrelle-rotate.desktop
kestrelle --rotate-every 1h 'c:\pics' >"$work/every.out" 2>"$work/every.err" ||
    fail "--rotate-every failed: $(cat "$work/every.err")"
grep -q "^Wrote $entry" "$work/every.out" || fail "--rotate-every said: $(cat "$work/every.out")"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ $exec_line == *' --rotate 1h "c:\\\\pics"' ]] || fail "the login entry runs '$exec_line'"
if command -v desktop-file-validate >/dev/null 2>&1; then
    report=$(desktop-file-validate "$entry" 2>&1) || fail "the login entry is not valid: $report"
    [[ -z $report ]] || fail "desktop-file-validate on the login entry: $report"
fi
started() { rotating '1h c:\pics' >/dev/null || { echo "kestrelle --rotate 1h is not running"; return 1; }; }
expect_within 100 started
pid=$(rotating '1h c:\pics')
pids+=("$pid")
kestrelle --rotate-every off >"$work/every.out" 2>&1 || fail "--rotate-every off failed: $(cat "$work/every.out")"
[[ ! -e $entry ]] || fail "the login entry is still there after off"
# The process has read the request and ended by the time off returns; a
# zombie nobody has reaped yet has no command line.
rotating '1h c:\pics' >/dev/null && fail "kestrelle --rotate still runs after --rotate-every off"
grep -q "Stopped the running kestrelle --rotate." "$work/every.out" || fail "off said: $(cat "$work/every.out")"

step "--rotate 4s: a change each interval, and no wake-up in between"
KESTRELLE_DRIVES="$drives" KESTRELLE_WINDIR="$windir" "$program" --rotate 4s 'c:\pics' \
    >"$work/rotate.out" 2>"$work/rotate.err" &
rotate=$!
pids+=("$rotate")
switches() {  # every context switch of every thread of the process so far
    local total=0 n
    for n in $(cat /proc/"$rotate"/task/*/status 2>/dev/null | sed -n 's/^\(non\)\{0,1\}voluntary_ctxt_switches:\s*//p'); do
        total=$((total + n))
    done
    echo "$total"
}
mtime() { stat -c %.3Y "$windir/RIZOZIRE.BMP"; }
sleep_until() {  # a moment in seconds since the epoch
    sleep "$(awk -v t="$1" -v now="$(date +%s.%N)" 'BEGIN { d = t - now; printf "%.3f", (d > 0 ? d : 0) }')"
}
previous=$(shown)
next_of() {
    case $1 in a) echo b ;; b) echo c ;; c) echo d ;; d) echo e ;; e) echo a ;; esac
}
for change in 1 2 3; do
    want=$(next_of "$previous")
    changed() { [[ $(shown) == "$want" ]] || { echo "the root shows $(shown), not $want"; return 1; }; }
    expect_within 100 changed
    # The change is written; from half a second after it until a second
    # before the next is due, the process sleeps.
    written=$(mtime)
    sleep_until "$(awk -v w="$written" 'BEGIN { printf "%.3f", w + 0.5 }')"
    before=$(switches)
    sleep_until "$(awk -v w="$written" 'BEGIN { printf "%.3f", w + 3.0 }')"
    after=$(switches)
    [[ $(mtime) == "$written" ]] || fail "a change came early, within 3 s of the last"
    ((after == before)) || fail "kestrelle --rotate woke $((after - before)) times between changes"
    echo "ok: change $change shows $want; 0 wake-ups between changes ($before context switches in all)"
    previous=$want
done
kill -0 "$rotate" 2>/dev/null || fail "kestrelle --rotate ended: $(cat "$work/rotate.err")"
threads=$(ls /proc/"$rotate"/task | wc -l)
echo "kestrelle --rotate has $threads thread(s)"

step "the X server ends: so does kestrelle --rotate"
for p in "${pids[@]}"; do
    [[ $(cat /proc/"$p"/comm 2>/dev/null) == Xvfb ]] && kill "$p"
done
gone() { ! kill -0 "$rotate" 2>/dev/null || { echo "kestrelle --rotate still runs"; return 1; }; }
expect_within 100 gone
wait "$rotate"
status=$?
((status == 0)) || fail "kestrelle --rotate ended with status $status: $(cat "$work/rotate.err")"
echo PASS
