#!/usr/bin/env bash
# Previewing a 24-megapixel photograph as a user meets it, measured from
# outside the program: Kestrelle on a private Xvfb with openbox, WIN.INI
# asking for JPEG files ([Kestrelle] ExtraPictures=*.jpg), in a folder of a
# 48 x 32 bitmap (a.bmp, shown at start), a 6000 x 4000 JPEG (photo.jpg, a
# photograph-like picture at quality 90) and the same JPEG with EXIF
# orientation 6 (turned.jpg, shown 4000 x 6000). Each run, for each JPEG:
# the floor, then a click on its name in the file list through XTEST timed
# until the viewer's pixels are the picture's (bench/app/preview_probe reads
# two of them every half millisecond), the resident memory while it shows
# (/proc), then a click on a.bmp timed the same way.
#
# The floor is Qt's own decode of the same file (QImageReader, orientation
# applied), the faster of two decodes in a process that has decoded it once
# already, measured in the same run just before the click. One click on each
# picture before the runs warms the program up likewise.
#
# Usage: bench/photos/photo_preview_under_x.sh [build folder] [runs]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$here/build}")
runs=${2:-15}
program=$build/app/kestrelle
clicker=$build/bench/app/preview_probe
probe=$build/bench/photos/photo_probe
source "$here/scripts/private-x-session.sh"
require_tools Xvfb openbox xdotool xwininfo
[[ -x $program && -x $clicker && -x $probe ]] || fail "build $program, $clicker and $probe first"
start_x_session

pics=$work/drive/pics
mkdir -p "$pics" "$work/windows"
"$probe" make "$pics" || fail "the pictures could not be written"
printf '[Kestrelle]\r\nExtraPictures=*.jpg\r\n' >"$work/windows/WIN.INI"
# The viewer shows a picture tiled from its top-left corner, the first tile
# under the framed picture box: viewer pixel (x, y) is the picture's pixel
# (x, y), and a.bmp's colour away from the box's frame.
watched=(40,30 300,140)
small=(20A040 20A040)
read -r -a photo < <("$probe" colours "$pics/photo.jpg" "${watched[@]}")
read -r -a turned < <("$probe" colours "$pics/turned.jpg" "${watched[@]}")
[[ ${#photo[@]} == 2 && ${#turned[@]} == 2 ]] || fail "the pictures' colours could not be read"
export KESTRELLE_DRIVES="c=$work/drive" KESTRELLE_WINDIR="$work/windows" QT_QPA_PLATFORM=xcb

(cd "$pics" && exec "$program") >"$work/kestrelle.log" 2>&1 &
app=$!
pids+=($app)
viewer=$(window_of "$app" "Image Preview Viewer") || fail "the viewer never showed"
main=$(window_of "$app" "Kestrelle 4.0") || fail "the main window never showed"
sleep 1
read -r mx my < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')

# show ENTRY COLOUR1 COLOUR2: clicks the file list's entry ENTRY (0 a.bmp,
# 1 photo.jpg, 2 turned.jpg; entries are 13 pixels high from client y 7) and
# prints the milliseconds until the viewer shows those colours.
show() {
    "$clicker" click $((mx + 240)) $((my + 14 + 13 * $1)) "$viewer" "${watched[0]}=$2" "${watched[1]}=$3" 10000
}
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$app/status"; }
hwm() { awk '/^VmHWM:/ {print $2}' "/proc/$app/status"; }

show 0 "${small[@]}" >/dev/null || fail "a.bmp is not what the viewer shows"
sleep 0.5
start_kb=$(rss)
show 1 "${photo[@]}" >/dev/null || fail "photo.jpg did not show"
show 0 "${small[@]}" >/dev/null || fail "a.bmp did not show again"
show 2 "${turned[@]}" >/dev/null || fail "turned.jpg did not show"
show 0 "${small[@]}" >/dev/null || fail "a.bmp did not show again"
sleep 0.3

declare -A floors clicks ratios backs shown_kb
for run in $(seq "$runs"); do
    for name in photo turned; do
        if [[ $name == photo ]]; then entry=1 colours=("${photo[@]}"); else entry=2 colours=("${turned[@]}"); fi
        floor=$("$probe" decode "$pics/$name.jpg" 3 | tail -n 2 | sort -g | head -n 1)
        [[ -n $floor ]] || fail "$name.jpg could not be decoded"
        click=$(show "$entry" "${colours[@]}") || fail "run $run: $name.jpg did not show"
        sleep 0.5
        kb=$(rss)
        back=$(show 0 "${small[@]}") || fail "run $run: a.bmp did not show again"
        sleep 0.3
        ratio=$(awk -v c="$click" -v f="$floor" 'BEGIN { printf "%.2f", c / f }')
        floors[$name]+="$floor " clicks[$name]+="$click " ratios[$name]+="$ratio " backs[$name]+="$back "
        shown_kb[$name]+="$kb "
        echo "run $run, $name.jpg: Qt's decode $floor ms; click to pixels $click ms ($ratio x);" \
            "back to 48 x 32 $back ms; resident while shown $((kb / 1024)) MiB"
    done
done

# median (min-max) of numbers
summary() { printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f (%.1f-%.1f)", m, v[1], v[NR] }'; }
median() { printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
decoded_mib=$(awk 'BEGIN { printf "%.1f", 6000 * 4000 * 4 / 1048576 }')
echo "--- $runs runs, medians (min-max); resident at start $((start_kb / 1024)) MiB"
for name in photo turned; do
    shown=$(median "${shown_kb[$name]}")
    echo "$name.jpg: Qt's decode (the floor)        $(summary "${floors[$name]}") ms"
    echo "$name.jpg: click to pixels              $(summary "${clicks[$name]}") ms"
    echo "$name.jpg: click to pixels / floor      $(summary "${ratios[$name]}") x (per run)"
    echo "$name.jpg: back to the 48 x 32 picture  $(summary "${backs[$name]}") ms"
    echo "$name.jpg: resident while it shows      $((shown / 1024)) MiB = start + $(awk -v s="$shown" \
        -v b="$start_kb" -v d="$decoded_mib" 'BEGIN { printf "%.2f", (s - b) / 1024 / d }') x the decoded picture ($decoded_mib MiB)"
done
echo "peak resident: $(($(hwm) / 1024)) MiB"
