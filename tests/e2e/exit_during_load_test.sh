#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A picture that takes a second or so to load (a 16384-square interlaced
# PNG of one bit a pixel, 32 KB), and the user ends the program while it
# loads: Exit, the main window's close button and the viewer's close button
# each end it at once, with status 0, not when the load is done. Other
# clicks made during a load wait for it (tests/picture/off_thread_x11_test).
#
# Usage: exit_during_load_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case
main_name="Kestrelle 4.0 (tm)"

folder=$drive/pictures
mkdir -p "$folder"
convert -size 30x20 xc:'#00a0a0' -type TrueColor "BMP3:$folder/a.bmp" || fail "cannot make the bitmap"
"$python" - "$folder/slow.png" <<'PY' || fail "cannot make the slow picture"
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
side = 16384
packer = zlib.compressobj(9)
rows = []
# Adam7's seven passes, every pixel black.
for x0, y0, dx, dy in [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]:
    width, height = (side - x0 + dx - 1) // dx, (side - y0 + dy - 1) // dy
    row = b"\0" + bytes((width + 7) // 8)
    rows += [packer.compress(row) for _ in range(height)]
pixels = b"".join(rows) + packer.flush()
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 1, 0, 0, 0, 1)) +
                              chunk(b"IDAT", pixels) + chunk(b"IEND", b""))
PY
printf '[Kestrelle]\r\nExtraPictures=*.png\r\n' >"$windir/WIN.INI"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The viewer's top-left pixel: the picture's first tile.
viewer_corner() {
    client_image "$viewer" "$shots/viewer.png" || return 1
    pixel "$shots/viewer.png" 4 4
}
shows() { [[ $(viewer_corner) == "$1" ]] || { echo "the viewer shows $(viewer_corner), want $1"; return 1; }; }

step "one whole load of the slow picture, timed"
start_program "$folder"
expect_within 300 shows "#00A0A0"
read -r ex ey ew eh _ < <(a11y_find "push button" "Exit") || fail "no Exit button"
started=$(now_ms)
click_object "list item" "slow.png" "$main_name"
expect_within 600 shows "#000000"
load_ms=$(($(now_ms) - started))
echo "   the load took about $load_ms ms"
((load_ms >= 600)) || { echo "SKIP: the load took $load_ms ms, too short to tell an end during it here"; exit 77; }
click_object "list item" "a.bmp" "$main_name"
expect_within 300 shows "#00A0A0"

# ends_during_load HOW X Y: clicks X Y a quarter of a load after the slow
# picture's click; the program must end well before the load would have.
ends_during_load() {
    local how=$1 x=$2 y=$3 clicked took
    click_object "list item" "slow.png" "$main_name"
    sleep "$(printf '0.%03d' $((load_ms / 4)))"
    clicked=$(now_ms)
    click_at "$x" "$y"
    wait_for 300 sh -c "! kill -0 $app" || fail "$how during the load: the program is still running"
    took=$(($(now_ms) - clicked))
    wait "$app"
    status=$?
    echo "   $how: ended $took ms after the click"
    ((status == 0)) || fail "$how during the load: the program ended with status $status"
    ((took < load_ms / 2)) || fail "$how during the load: the program ended after $took ms, as the load would ($load_ms ms)"
}

step "Exit during the load"
ends_during_load "Exit" $((ex + ew / 2)) $((ey + eh / 2))

# The close button at the right end of a window's title bar.
close_button() {
    local x y w h l r t b
    read -r x y w h < <(client_geometry "$1")
    read -r l r t b < <(frame_extents "$1")
    echo $((x + w - 8)) $((y - t / 2))
}

step "the main window's close button during the load"
start_program "$folder"
expect_within 300 shows "#00A0A0"
read -r cx cy < <(close_button "$main")
ends_during_load "closing the main window" "$cx" "$cy"

step "the viewer's close button during the load"
start_program "$folder"
expect_within 300 shows "#00A0A0"
read -r cx cy < <(close_button "$viewer")
ends_during_load "closing the viewer" "$cx" "$cy"

end_case
