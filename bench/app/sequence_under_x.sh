#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Large pictures clicked one after another, as a user goes through a folder of
# them, measured from outside the program: Kestrelle on a private Xvfb with
# openbox, WIN.INI asking for JPEG files too ([Kestrelle] ExtraPictures=*.jpg),
# in a folder of a 48 x 32 bitmap (a.bmp, shown at start), a 4000 x 3000
# RLE8 bitmap (rle8.bmp, runs of 1 to 16 pixels of random palette entries), a
# 10000 x 10000 24-bit bitmap of random pixels (huge.bmp, 300 MB), a 6000 x
# 4000 JPEG photograph (photo.jpg, quality 90) and a 4000 x 3000 24-bit bitmap
# of random pixels (big.bmp). Each run clicks them in that order, the next run
# starting one picture further on, never going back to the small picture in
# between; before each click: the floors, then a
# pause (SEQUENCE_PAUSE seconds, 3 by default: a user looking at the picture
# before clicking the next). Each click is timed through XTEST until the
# viewer's pixels are the picture's (bench/app/preview_probe), and the
# resident memory is read while the picture shows (/proc).
#
# The floors are Qt's own decode of the same file (QImageReader, as
# bench/photos/photo_probe does it): in a fresh process (its one decode), in a
# warm process into a new image (the faster of two after a first), and in a
# warm process into the image of the decode before (the faster of two, no
# allocation at all). The last is the lowest floor a decode can have; the
# program cannot decode into the picture it is showing, since a file that
# fails to load leaves that picture shown.
#
# SEQUENCE_SET=other clicks another set under the same names, in the order
# huge, big, rle8, photo: a 6000 x 4500 24-bit bitmap (big.bmp), an 8000 x
# 6000 8-bit one of random palette entries (huge.bmp, 48 MB) and a 5000 x 5000
# RLE4 one (rle8.bmp, runs of 1 to 12). Qt's reader keeps an 8-bit bitmap in
# 8 bits (a quarter of the memory, no colour looked up), where the program
# shows 32-bit pixels: its floor there does less than the click.
#
# The pictures take about 400 MB on disk: set TMPDIR to where they may go.
#
# Usage: [SEQUENCE_SET=other] bench/app/sequence_under_x.sh [build folder] [runs]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$here/build}")
runs=${2:-10}
program=$build/app/kestrelle
clicker=$build/bench/app/preview_probe
probe=$build/bench/photos/photo_probe
source "$here/scripts/private-x-session.sh"
source "$here/bench/app/preview_runs.sh"
require_tools Xvfb openbox xdotool xwininfo python3
[[ -x $program && -x $clicker && -x $probe ]] || fail "build $program, $clicker and $probe first"
start_x_session

pics=$work/drive/pics
mkdir -p "$pics" "$work/windows"
"$probe" make "$pics" || fail "the photograph could not be written"
rm -f "$pics/turned.jpg"
printf '[Kestrelle]\r\nExtraPictures=*.jpg\r\n' >"$work/windows/WIN.INI"
# Writes the bitmaps and prints each one's colours at the two watched points.
set_name=${SEQUENCE_SET:-usual}
[[ $set_name == usual || $set_name == other ]] || fail "SEQUENCE_SET is usual or other, not $set_name"
read -r big1 big2 huge1 huge2 rle1 rle2 < <(python3 - "$pics" "$set_name" "${watched[@]}" <<'PY'
import os, random, struct, sys
folder = sys.argv[1]
other = sys.argv[2] == "other"
watched = [tuple(int(v) for v in point.split(",")) for point in sys.argv[3:]]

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
rng = random.Random(20261224)
for name, width, height in ((("big.bmp", 6000, 4500),) if other else (("big.bmp", 4000, 3000), ("huge.bmp", 10000, 10000))):
    pixels = os.urandom(width * 3 * height)
    write(os.path.join(folder, name), 0, 24, b"", pixels, width, height)
    for x, y in watched:
        at = (height - 1 - y) * width * 3 + 3 * x
        colours.append(hexrgb(pixels[at + 2], pixels[at + 1], pixels[at]))
    del pixels
if other:  # huge.bmp: 8000 x 6000, 8 bits
    width, height = 8000, 6000
    palette = bytes(rng.randrange(256) if i % 4 != 3 else 0 for i in range(1024))
    indices = os.urandom(width * height)
    write(os.path.join(folder, "huge.bmp"), 0, 8, palette, indices, width, height)
    for x, y in watched:
        c = indices[(height - 1 - y) * width + x]
        colours.append(hexrgb(palette[4 * c + 2], palette[4 * c + 1], palette[4 * c]))
    del indices

# rle8.bmp: RLE8 4000 x 3000, runs of 1 to 16; or RLE4 5000 x 5000, runs of 1 to 12
width, height, bits, longest = (5000, 5000, 4, 12) if other else (4000, 3000, 8, 16)
palette = bytes(rng.randrange(256) if i % 4 != 3 else 0 for i in range(4 << bits))
data = bytearray()
index_at = {}
for row in range(height):  # bottom-up: the first row stored is the picture's last
    y = height - 1 - row
    x = 0
    while x < width:
        n = min(rng.randint(1, longest), width - x)
        c = rng.randrange(256)
        data += bytes((n, c))
        for wx, wy in watched:
            if wy == y and x <= wx < x + n:
                # RLE4 runs alternate the byte's high and low nibble.
                index_at[(wx, wy)] = c if bits == 8 else (c >> 4 if (wx - x) % 2 == 0 else c & 15)
        x += n
    data += b"\0\0"
data += b"\0\1"
write(os.path.join(folder, "rle8.bmp"), 1 if bits == 8 else 2, bits, palette, bytes(data), width, height)
for point in watched:
    c = index_at[point]
    colours.append(hexrgb(palette[4 * c + 2], palette[4 * c + 1], palette[4 * c]))
print(*colours)
PY
)
[[ -n ${rle2:-} ]] || fail "the bitmaps could not be written"
read -r -a photo < <("$probe" colours "$pics/photo.jpg" "${watched[@]}")
[[ ${#photo[@]} == 2 ]] || fail "the photograph's colours could not be read"
export KESTRELLE_DRIVES="c=$work/drive" KESTRELLE_WINDIR="$work/windows" QT_QPA_PLATFORM=xcb
small=(20A040 20A040)
# The file list: a.bmp, big.bmp, huge.bmp, photo.jpg, rle8.bmp.
entry[big]=1 colours[big]="$big1 $big2" file[big]=$pics/big.bmp
entry[huge]=2 colours[huge]="$huge1 $huge2" file[huge]=$pics/huge.bmp
entry[photo]=3 colours[photo]="${photo[*]}" file[photo]=$pics/photo.jpg
entry[rle8]=4 colours[rle8]="$rle1 $rle2" file[rle8]=$pics/rle8.bmp
order=(rle8 huge photo big)
declare -A decoded_mib=([big]=45.8 [rle8]=45.8 [huge]=381.5 [photo]=91.6)
if [[ $set_name == other ]]; then
    order=(huge big rle8 photo)
    decoded_mib=([big]=103.0 [rle8]=95.4 [huge]=183.1 [photo]=91.6)
fi
declare -A cold warm reused ratio_cold ratio_warm ratio_reused
pause=${SEQUENCE_PAUSE:-3}
fastest_of_last_two() { tail -n 2 | sort -g | head -n 1; }

start_program "$pics"
# One click on each picture before the runs, as the runs will make them.
show 0 "${small[@]}" >/dev/null || fail "the small picture is not what the viewer shows"
sleep 0.5
start_kb=$(rss)
for name in "${order[@]}"; do
    show "${entry[$name]}" ${colours[$name]} >/dev/null || fail "${file[$name]} did not show"
done
sleep 0.3

for run in $(seq "$runs"); do
    # Each run starts one picture further on, so that each follows each.
    turn=("${order[@]:$(((run - 1) % ${#order[@]}))}" "${order[@]:0:$(((run - 1) % ${#order[@]}))}")
    for name in "${turn[@]}"; do
        f=${file[$name]}
        c=$("$probe" decode "$f" 1) && w=$("$probe" decode "$f" 3 | fastest_of_last_two) &&
            r=$("$probe" decode "$f" 3 reuse | fastest_of_last_two) || fail "Qt could not decode $f"
        sleep "$pause"
        click=$(show "${entry[$name]}" ${colours[$name]}) || fail "run $run: $f did not show"
        sleep 0.5
        kb=$(rss)
        cold[$name]+="$c " warm[$name]+="$w " reused[$name]+="$r " clicks[$name]+="$click " shown_kb[$name]+="$kb "
        rc=$(awk -v a="$click" -v b="$c" 'BEGIN { printf "%.2f", a / b }')
        rw=$(awk -v a="$click" -v b="$w" 'BEGIN { printf "%.2f", a / b }')
        rr=$(awk -v a="$click" -v b="$r" 'BEGIN { printf "%.2f", a / b }')
        ratio_cold[$name]+="$rc " ratio_warm[$name]+="$rw " ratio_reused[$name]+="$rr "
        echo "run $run, $(basename "$f"): click to pixels $click ms; Qt fresh process $c ms ($rc x)," \
            "warm $w ms ($rw x), warm into the image before $r ms ($rr x); resident while shown $((kb / 1024)) MiB"
    done
done

echo "--- $runs runs, medians (min-max); resident at start $((start_kb / 1024)) MiB; load average $(cut -d' ' -f1-3 /proc/loadavg)"
for name in "${order[@]}"; do
    n=$(basename "${file[$name]}")
    shown=$(median "${shown_kb[$name]}")
    printf '%s: %-36s %s ms\n' "$n" "click to pixels" "$(summary "${clicks[$name]}")"
    printf '%s: %-36s %s ms, click / it %s x\n' "$n" "Qt, fresh process" "$(summary "${cold[$name]}")" "$(summary "${ratio_cold[$name]}")"
    printf '%s: %-36s %s ms, click / it %s x\n' "$n" "Qt, warm, new image" "$(summary "${warm[$name]}")" "$(summary "${ratio_warm[$name]}")"
    printf '%s: %-36s %s ms, click / it %s x\n' "$n" "Qt, warm, into the image before" "$(summary "${reused[$name]}")" "$(summary "${ratio_reused[$name]}")"
    printf '%s: %-36s %s MiB = start + %s x the decoded picture (%s MiB)\n' "$n" "resident while it shows" \
        "$((shown / 1024))" "$(awk -v s="$shown" -v b="$start_kb" -v d="${decoded_mib[$name]}" \
        'BEGIN { printf "%.2f", (s - b) / 1024 / d }')" "${decoded_mib[$name]}"
done
echo "peak resident: $(($(hwm) / 1024)) MiB"
