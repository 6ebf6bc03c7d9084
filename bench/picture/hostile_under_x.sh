#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Hostile pictures as a user meets them, measured from outside the program:
# Kestrelle on a private Xvfb with openbox in a folder of the hostile files
# (at the sizes the faults were found at) beside a small bitmap. For each
# file: a click on its name in the file list through xdotool, then the time
# until the program has answered, that is until "Can't load that picture."
# shows (then answered with Return) or, for a picture it loads, until its
# interface thread has used no processor for 0.3 s (that pause is not
# counted); and the peak resident memory over that time (VmHWM, reset before
# each click) against the resident memory before the click and the size of
# the decoded picture. The goal: within 2 s, and the peak within the
# resident memory before plus 1.5 times the decoded picture.
#
# Then today's formats, in a folder of their own with WIN.INI's
# ExtraPictures set: the bombs of tests/data/malformed/make_crafted.py at
# their full size and large pictures in few bytes. For each the same
# measures in the program, and kestrelle-picture convert's time and peak
# (its whole run, /usr/bin/time) beside them.
#
# Usage: bench/picture/hostile_under_x.sh [build folder]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$here/build}")
program=$build/app/kestrelle
probe=$build/bench/app/preview_probe
tool=$build/platform/picture/tool/kestrelle-picture
source "$here/scripts/private-x-session.sh"
require_tools Xvfb openbox xdotool xwininfo python3
[[ -x $program && -x $probe && -x $tool ]] || fail "build $program, $probe and $tool first"
start_x_session

pics=$work/drive/pics
mkdir -p "$pics" "$work/windows"
# name, decoded bytes (0 for a refusal), the viewer's colours at (40, 30) and
# (300, 140) once it shows the picture ("-" for a refusal), what it is
python3 - "$pics" >"$work/files.tsv" <<'PY'
import os, struct, sys
folder = sys.argv[1]

def bmp(name, width, height, bits, compression, pixels):
    colours = 1 << bits if bits <= 8 else 0
    offset = 14 + 40 + 4 * colours
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 0, 0, colours, 0)
    palette = b"".join(struct.pack("<I", i * 0x010101 & 0xFFFFFF) for i in range(colours))
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels)

def record(function, words=(), tail=b""):
    if len(tail) % 2:
        tail += b"\0"
    return struct.pack("<IH", 3 + len(words) + len(tail) // 2, function) + struct.pack("<%dh" % len(words), *words) + tail

def wmf(name, records, huge=True):
    body = record(0x020B, (0, 0)) + record(0x020C, (100, 100)) + b"".join(records) + struct.pack("<IH", 3, 0)
    lead = struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, 0, 0, 100, 100, 1, 0, 0) if huge else b""
    with open(os.path.join(folder, name), "wb") as f:
        f.write(lead + struct.pack("<HHHIHIH", 1, 9, 0x0300, 9 + len(body) // 2, 0, 0, 0) + body)

rows = []
bmp("a.bmp", 48, 32, 24, 0, bytes([0x40, 0xA0, 0x20]) * 48 * 32)
bmp("b1.bmp", 16, 1, 8, 1, b"\xff\x00" * 8421505 + b"\x10\x05\x00\x01")
rows.append(("b1.bmp", 16 * 4, "000000 000000", "RLE8, 16.8 MB of runs wrapping the column counter"))
bmp("b2.bmp", 16384, 16384, 8, 1, b"\x00\x00" * 40 + b"\x00\x01")
rows.append(("b2.bmp", 0, "-", "RLE8 of 82 bytes claiming 16384 x 16384"))
bmp("b3.bmp", 2554, 18803, 4, 2, b"\x10\x11" * 90 + b"\x00\x01")
rows.append(("b3.bmp", 0, "-", "RLE4 of 180 bytes declaring 2554 x 18803"))
bmp("b4.bmp", 16384, 8192, 1, 0, bytes([0x5A]) * (16384 // 8 * 8192))
rows.append(("b4.bmp", 16384 * 8192 * 4, "000000 010101", "1-bit, 16 MB, 16384 x 8192 (a legitimate picture)"))
brush = record(0x02FC, (0, 0xFF, 0, 0)) + record(0x012D, (0,))
wmf("m1.wmf", [brush] + [record(0x041B, (100, 100, 0, 0))] * 100000)
rows.append(("m1.wmf", 0, "-", "100,000 full-canvas rectangles, one unit an inch"))
points = [16383] + [v for i in range(16383) for v in (i * 100 // 16383, 100 * (i % 2))]
wmf("m2.wmf", [brush] + [record(0x0324, points)] * 20)
rows.append(("m2.wmf", 0, "-", "twenty 16,383-point polygons"))
wmf("m3.wmf", [brush, record(0x02FA, (0, 3, 0, 0, 0)), record(0x012D, (1,))] + [record(0x0418, (100, 100, 0, 0))] * 20000)
rows.append(("m3.wmf", 0, "-", "20,000 outlined ellipses"))
dib = struct.pack("<IiiHHIIiiII", 40, 16384, 16384, 1, 8, 1, 4, 0, 0, 2, 0) + bytes(8) + b"\x00\x00\x00\x01"
wmf("m4.wmf", [record(0x0B41, (0x0020, 0x00CC, 16384, 16384, 0, 0, 100, 100, 0, 0), dib)] * 20)
rows.append(("m4.wmf", 0, "-", "twenty stretched blits of a tiny RLE claiming 16384 x 16384"))
wmf("m5.wmf", [record(0x02FC, (0, 0xFF, 0, 0))] * 65535 + [record(0x012D, (-2,)), record(0x041B, (100, 100, 0, 0))], False)
rows.append(("m5.wmf", 100 * 100 * 4, "FF0000 000000", "65,535 objects"))  # (300, 140): a tile's left edge, the pen
for name, decoded, colours, what in rows:
    print("%s\t%d\t%s\t%s" % (name, decoded, colours, what))
PY
[[ -s $work/files.tsv ]] || fail "the files could not be written"

today=$work/drive/today
mkdir -p "$today" "$work/crafted"
python3 "$here/tests/data/malformed/make_crafted.py" "$work/crafted" || fail "make_crafted.py failed"
# name in the folder (sorted as listed), crafted file or how to make it, what it is
while IFS='|' read -r name source what; do
    case $source in
        crafted:*) src=$work/crafted/${source#crafted:}
            if [[ $src == *.gz ]]; then gunzip -c "$src" >"$today/$name"; else cp "$src" "$today/$name"; fi ;;
        *) eval "$source" || fail "cannot make $name" ;;
    esac
    printf '%s\t%s\n' "$name" "$what" >>"$work/today.tsv"
done <<EOF2
t01.png|crafted:png-600-ztxt-chunks-before-the-pixels-take-gigabytes.png.gz|PNG 1 x 1, 600 zTXt chunks of 7.7 KB (4.7 MB)
t02.ico|crafted:ico-png-entry-600-itxt-chunks-after-the-pixels-take-gigabytes.ico.gz|icon, PNG entry with 600 iTXt chunks after its pixels
t03.jpg|crafted:jpeg-progressive-20000-scans-freeze-the-program.jpg.gz|progressive JPEG of 20,000 scans
t04.jpg|crafted:jpeg-progressive-600-scans-over-16384-square.jpg|progressive JPEG, 600 scans over 16384 x 16384
t05.jpg|crafted:jpeg-333-bytes-declaring-16384-square-shown-grey.jpg|JPEG of 333 bytes declaring 16384 x 16384
t06.gif|crafted:gif-1-pixel-frame-on-a-16000-square-screen-takes-a-gigabyte.gif|GIF, 1-pixel frame on a 16000 x 16000 screen
t07.tif|crafted:tiff-float-8192-square-peaks-at-four-times-the-picture.tif.gz|float TIFF 8192 x 8192 (1 MB)
t08.tif|convert -size 2048x2048 gradient:red-blue -depth 32 -define quantum:format=floating-point -compress zip "$today/t08.tif"|float TIFF 2048 x 2048
t09.tif|convert -size 4096x4096 gradient:red-blue -depth 16 -compress zip "$today/t09.tif"|16-bit TIFF 4096 x 4096
t10.png|convert -size 8192x4096 gradient:red-blue -depth 16 "PNG48:$today/t10.png"|16-bit PNG 8192 x 4096
t11.png|python3 -c 'import struct,zlib,sys; c=lambda k,d: struct.pack(">I",len(d))+k+d+struct.pack(">I",zlib.crc32(k+d)); z=zlib.compressobj(9); r=b"\\0"+bytes(2048); d=b"".join(z.compress(r) for _ in range(16384))+z.flush(); open(sys.argv[1],"wb").write(b"\\x89PNG\\r\\n\\x1a\\n"+c(b"IHDR",struct.pack(">IIBBBBB",16384,16384,1,0,0,0,0))+c(b"IDAT",d)+c(b"IEND",b""))' "$today/t11.png"|1-bit PNG 16384 x 16384 (32 KB)
t12.jpg|convert -size 6000x4000 gradient:red-blue -interlace JPEG -quality 90 "$today/t12.jpg"|progressive JPEG 6000 x 4000 (a photograph's size)
EOF2
export KESTRELLE_DRIVES="c=$work/drive" KESTRELLE_WINDIR="$work/windows" QT_QPA_PLATFORM=xcb

# The program started afresh in a folder.
start_in() {
    [[ -n ${app:-} ]] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    (cd "$1" && exec "$program") >>"$work/kestrelle.log" 2>&1 &
    app=$!
    pids+=($app)
    window_of "$app" "Image Preview Viewer" >/dev/null || fail "the viewer never showed"
    main=$(window_of "$app" "Kestrelle 4.0") || fail "the main window never showed"
    sleep 1
    read -r mx my < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
    viewer=$(window_of "$app" "Image Preview Viewer")
}
start_in "$pics"

kb() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$app/status"; }
message() { xdotool search --all --onlyvisible --pid "$app" --name '^Kestrelle Changer 4\.0$' 2>/dev/null | head -n 1; }
now_ms() { date +%s%3N; }
# row ENTRY: the screen point of the file list's entry (13 pixels each from client y 7)
row() { echo $((mx + 240)) $((my + 14 + 13 * $1)); }
# Back to a.bmp (green) before each file, so the viewer's colours tell the new picture.
reset() { "$probe" click $(row 0) "$viewer" 40,30=20A040 300,140=20A040 5000 >/dev/null || fail "a.bmp did not show again"; }

measure() {
entry=0
    printf '%-7s %-62s %9s %9s %9s %s\n' file what answer peak+MiB decoded verdict
    while IFS=$'\t' read -r name decoded colours what; do
        entry=$((entry + 1))
        reset
        sleep 0.3
        before=$(kb VmRSS)
        echo 5 >"/proc/$app/clear_refs"  # VmHWM starts again from VmRSS
        if [[ $colours == - ]]; then
            start=$(now_ms)
            xdotool mousemove $(row $entry) click 1
            answer=">20000" shown="no message"
            while (($(now_ms) - start < 20000)); do
                if [[ -n $(message) ]]; then answer=$(($(now_ms) - start)); shown=refused; break; fi
                sleep 0.005
            done
        else
            read -r c1 c2 <<<"$colours"
            answer=$("$probe" click $(row $entry) "$viewer" "40,30=$c1" "300,140=$c2" 20000) || answer=">20000"
            shown=shown
        fi
        peak=$(kb VmHWM)
        extra=$(((peak - before) / 1024))
        decoded_mib=$((decoded / 1048576))
        verdict=ok
        [[ $answer == ">20000" ]] && verdict="FAIL: no answer"
        [[ $answer != ">20000" ]] && awk -v a="$answer" 'BEGIN { exit !(a > 2000) }' && verdict="FAIL: over 2 s"
        awk -v p="$((peak - before))" -v d="$decoded" 'BEGIN { exit !(p / 1024 > 1.5 * d / 1048576 + 16) }' && verdict="$verdict; peak over 1.5 x"
        printf '%-7s %-62s %7s ms %9s %9s %s (%s)\n' "$name" "$what" "$answer" "$extra" "$decoded_mib" "$verdict" "$shown"
        if [[ $shown == refused ]]; then
            w=$(message)
            xdotool windowfocus --sync "$w" key Return 2>/dev/null
            wait_for 50 sh -c "[ -z \"\$(xdotool search --all --onlyvisible --pid $app --name '^Kestrelle Changer 4\\.0\$' 2>/dev/null)\" ]" ||
                fail "the message after $name did not close"
        fi
    done
}
measure <"$work/files.tsv"
echo "(peak+MiB: VmHWM during the load less VmRSS before it; decoded: the decoded picture, MiB; 16 MiB of slack allowed for the program's own work)"

# Today's formats: the colours the viewer shows once it has each picture
# are those of kestrelle-picture convert's output, tiled from the top left.
printf '[Kestrelle]\r\nExtraPictures=*.png;*.jpg;*.gif;*.tif\r\n' >"$work/windows/WIN.INI"
cp "$pics/a.bmp" "$today/a.bmp"
# size_and_colours BMP: "W H RRGGBB RRGGBB", the colours at (40, 30) and
# (300, 140) of the picture tiled from the top left (24-bit, bottom-up).
size_and_colours() {
    python3 - "$1" <<'PY'
import struct, sys
f = open(sys.argv[1], "rb")
head = f.read(54)
offset, = struct.unpack_from("<I", head, 10)
w, h = struct.unpack_from("<ii", head, 18)
stride = (w * 3 + 3) & ~3
def at(x, y):
    x, y = x % w, y % h
    f.seek(offset + (h - 1 - y) * stride + x * 3)
    b, g, r = f.read(3)
    return "%02X%02X%02X" % (r, g, b)
print(w, h, at(40, 30), at(300, 140))
PY
}
echo
printf '%-7s %-62s %9s %9s %9s %s\n' file what convert peak+MiB decoded "kestrelle-picture convert"
while IFS=$'\t' read -r name what; do
    if /usr/bin/time -o "$work/time.txt" -f '%e %M' "$tool" convert "$today/$name" "$work/out.bmp" >/dev/null 2>"$work/tool.err"; then
        read -r w h c1 c2 < <(size_and_colours "$work/out.bmp")
        decoded=$((w * h * 4))
        colours="$c1 $c2"
        verdict=ok
    else
        decoded=0 colours=-
        verdict="refused: $(grep -v XDG "$work/tool.err" | head -n 1 | sed 's/^[^:]*: [^:]*: //')"
    fi
    read -r seconds peak_kb < <(tail -n 1 "$work/time.txt")
    awk -v s="$seconds" 'BEGIN { exit !(s > 2) }' && verdict="$verdict; FAIL: over 2 s"
    printf '%-7s %-62s %7s s %9s %9s %s\n' "$name" "$what" "$seconds" "$((peak_kb / 1024))" "$((decoded / 1048576))" "$verdict"
    printf '%s\t%s\t%s\t%s\n' "$name" "$decoded" "$colours" "$what" >>"$work/today-gui.tsv"
done <"$work/today.tsv"
echo "(convert: kestrelle-picture's whole run; peak+MiB: its maximum resident memory, start-up included)"
echo
start_in "$today"
measure <"$work/today-gui.tsv"
echo "(the same, in the program)"