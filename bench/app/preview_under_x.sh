#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Previewing a large picture as a user meets it, measured from outside the
# program: Kestrelle on a private Xvfb with openbox in a folder of three
# bitmaps, a 48 x 32 one (a.bmp, shown at start), a 4000 x 3000 24-bit one
# of random pixels (big.bmp) and a 4000 x 3000 RLE8 one (rle8.bmp, runs of 1
# to 16 pixels of random palette entries, from Python's Mersenne Twister).
# Each run, for each large bitmap: the floor, a pause (PREVIEW_PAUSE seconds,
# 3 by default: bench/app/preview_runs.sh), then a click on its name in the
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
clicker=$build/bench/app/preview_probe
source "$here/scripts/private-x-session.sh"
source "$here/bench/app/preview_runs.sh"
require_tools Xvfb openbox xdotool xwininfo python3
[[ -x $program && -x $clicker ]] || fail "build $program and $clicker first"
start_x_session

pics=$work/drive/pics
mkdir -p "$pics" "$work/windows"
# Prints, for each picture, its colours at the two watched points (a.bmp's
# away from the box's frame: column 48, row 32).
read -r small1 small2 big1 big2 rle1 rle2 < <(python3 - "$pics" "${watched[@]}" <<'PY'
import os, random, struct, sys
folder = sys.argv[1]
watched = [tuple(int(v) for v in point.split(",")) for point in sys.argv[2:]]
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
small=("$small1" "$small2")
entry[big]=1 colours[big]="$big1 $big2" file[big]=$pics/big.bmp
entry[rle8]=2 colours[rle8]="$rle1 $rle2" file[rle8]=$pics/rle8.bmp
decode() { "$clicker" decode "$1" 3; }

start_program "$pics"
warm_up big rle8
measure_runs "$runs" decode big rle8
print_summary "$runs" "read and decode" "$(awk 'BEGIN { printf "%.1f", 4000 * 3000 * 4 / 1048576 }')" big rle8
