#!/usr/bin/env bash
# Previewing a large picture as a user meets it, measured from outside the
# program: Kestrelle on a private Xvfb with openbox in a folder of three
# bitmaps, a 48 x 32 one (a.bmp, shown at start), a 4000 x 3000 24-bit one
# of random pixels (big.bmp) and a 4000 x 3000 RLE8 one (rle8.bmp, runs of 1
# to 16 pixels of random palette entries, from Python's Mersenne Twister).
# Each run, for each large bitmap: the floor, then a click on its name in the
# file list through XTEST timed until the viewer's pixels are the picture's
# (an X client reads two of them every half millisecond), the resident memory
# while it shows (/proc), then a click on a.bmp timed the same way.
#
# The floor is reading and decoding the same file with the program's own
# picture engine, the faster of two decodes in a process that has decoded it
# once already (a first decode in a fresh process is slower, and the
# program's process is warm). One click on each picture before the runs warms
# the program up likewise.
#
# Usage: bench/app/preview_under_x.sh [build folder] [runs]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$here/build}")
runs=${2:-15}
program=$build/app/kestrelle
probe=$build/bench/app/preview_probe
source "$here/scripts/private-x-session.sh"
require_tools Xvfb openbox xdotool xwininfo python3
[[ -x $program && -x $probe ]] || fail "build $program and $probe first"
start_x_session

pics=$work/drive/pics
mkdir -p "$pics" "$work/windows"
# The viewer shows a picture tiled from its top-left corner, the first tile
# under the framed picture box: viewer pixel (x, y) is pixel (x, y) of a large
# picture, and a.bmp's colour away from the box's frame (column 48, row 32).
# Prints, for each picture, its colours at the two watched points.
read -r small1 small2 big1 big2 rle1 rle2 < <(python3 - "$pics" <<'PY'
import os, random, struct, sys
folder = sys.argv[1]
watched = [(40, 30), (300, 140)]
width, height = 4000, 3000

def write(path, compression, bits, palette, data, width, height):
    offset = 14 + 40 + len(palette)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(data), 2835, 2835,
                            len(palette) // 4, 0))
        f.write(palette)
        f.write(data)

def hexrgb(r, g, b):
    return "%02X%02X%02X" % (r, g, b)

colours = []
write(os.path.join(folder, "a.bmp"), 0, 24, b"", bytes([0x40, 0xA0, 0x20]) * 48 * 32, 48, 32)
colours += [hexrgb(0x20, 0xA0, 0x40)] * 2

pixels = os.urandom(width * 3 * height)
write(os.path.join(folder, "big.bmp"), 0, 24, b"", pixels, width, height)
for x, y in watched:
    at = (height - 1 - y) * width * 3 + 3 * x
    colours.append(hexrgb(pixels[at + 2], pixels[at + 1], pixels[at]))

rng = random.Random(20261224)
palette = bytes(rng.randrange(256) if i % 4 != 3 else 0 for i in range(1024))
data = bytearray()
index_at = {}
for row in range(height):  # bottom-up: the first row stored is the picture's last
    y = height - 1 - row
    x = 0
    while x < width:
        n = min(rng.randint(1, 16), width - x)
        c = rng.randrange(256)
        data += bytes((n, c))
        for wx, wy in watched:
            if wy == y and x <= wx < x + n:
                index_at[(wx, wy)] = c
        x += n
    data += b"\0\0"
data += b"\0\1"
write(os.path.join(folder, "rle8.bmp"), 1, 8, palette, bytes(data), width, height)
for point in watched:
    c = index_at[point]
    colours.append(hexrgb(palette[4 * c + 2], palette[4 * c + 1], palette[4 * c]))
print(*colours)
PY
)
[[ -n ${rle2:-} ]] || fail "the bitmaps could not be written"
export KESTRELLE_DRIVES="c=$work/drive" KESTRELLE_WINDIR="$work/windows" QT_QPA_PLATFORM=xcb

(cd "$pics" && exec "$program") >"$work/kestrelle.log" 2>&1 &
app=$!
pids+=($app)
viewer=$(window_of "$app" "Image Preview Viewer") || fail "the viewer never showed"
main=$(window_of "$app" "Kestrelle 4.0") || fail "the main window never showed"
sleep 1
read -r mx my < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')

# show ENTRY COLOUR1 COLOUR2: clicks the file list's entry ENTRY (0 is
# a.bmp, 1 big.bmp, 2 rle8.bmp; entries are 13 pixels high from client y 7)
# and prints the milliseconds until the viewer shows those colours.
show() {
    "$probe" click $((mx + 240)) $((my + 14 + 13 * $1)) "$viewer" "40,30=$2" "300,140=$3"
}
rss() { awk '/^VmRSS:/ {print $2}' "/proc/$app/status"; }
hwm() { awk '/^VmHWM:/ {print $2}' "/proc/$app/status"; }

# The start-up figure: the program idle with a.bmp shown.
show 0 "$small1" "$small2" >/dev/null || fail "a.bmp is not what the viewer shows"
sleep 0.5
start_kb=$(rss)
for entry in 1 2; do
    if ((entry == 1)); then show 1 "$big1" "$big2" >/dev/null || fail "big.bmp did not show"; fi
    if ((entry == 2)); then show 2 "$rle1" "$rle2" >/dev/null || fail "rle8.bmp did not show"; fi
    show 0 "$small1" "$small2" >/dev/null || fail "a.bmp did not show again"
done
sleep 0.3

declare -A floors clicks ratios backs shown_kb
for run in $(seq "$runs"); do
    for name in big rle8; do
        if [[ $name == big ]]; then entry=1 c1=$big1 c2=$big2; else entry=2 c1=$rle1 c2=$rle2; fi
        floor=$("$probe" decode "$pics/$name.bmp" 3 | tail -n 2 | sort -g | head -n 1)
        [[ -n $floor ]] || fail "$name.bmp could not be decoded"
        click=$(show "$entry" "$c1" "$c2") || fail "run $run: $name.bmp did not show"
        sleep 0.5
        kb=$(rss)
        back=$(show 0 "$small1" "$small2") || fail "run $run: a.bmp did not show again"
        sleep 0.3
        ratio=$(awk -v c="$click" -v f="$floor" 'BEGIN { printf "%.2f", c / f }')
        floors[$name]+="$floor " clicks[$name]+="$click " ratios[$name]+="$ratio " backs[$name]+="$back "
        shown_kb[$name]+="$kb "
        echo "run $run, $name.bmp: read and decode $floor ms; click to pixels $click ms ($ratio x);" \
            "back to 48 x 32 $back ms; resident while shown $((kb / 1024)) MiB"
    done
done

# median (min-max) of numbers
summary() { printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f (%.1f-%.1f)", m, v[1], v[NR] }'; }
median() { printf '%s\n' $1 | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
decoded_mib=$(awk 'BEGIN { printf "%.1f", 4000 * 3000 * 4 / 1048576 }')
echo "--- $runs runs, medians (min-max); resident at start $((start_kb / 1024)) MiB"
for name in big rle8; do
    shown=$(median "${shown_kb[$name]}")
    echo "$name.bmp: read and decode (the floor)   $(summary "${floors[$name]}") ms"
    echo "$name.bmp: click to pixels               $(summary "${clicks[$name]}") ms"
    echo "$name.bmp: click to pixels / floor       $(summary "${ratios[$name]}") x (per run)"
    echo "$name.bmp: back to the 48 x 32 picture   $(summary "${backs[$name]}") ms"
    echo "$name.bmp: resident while it shows       $((shown / 1024)) MiB = start + $(awk -v s="$shown" \
        -v b="$start_kb" -v d="$decoded_mib" 'BEGIN { printf "%.2f", (s - b) / 1024 / d }') x the decoded picture ($decoded_mib MiB)"
done
echo "peak resident: $(($(hwm) / 1024)) MiB"
