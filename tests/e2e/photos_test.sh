#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A folder of photographs as a user keeps them, with WIN.INI's
# [Kestrelle] ExtraPictures asking for them: the file list shows the JPEG and
# the PNG beside the bitmap, the first file's preview is the photograph
# turned as its EXIF orientation says, the PNG's transparent half shows the
# picture box's grey, "Change Kestrelle" installs the photograph as the
# viewer shows it, tiled on the root window, and the catalogue of the drive
# lists the photographs too. Without the entry the same folder lists its
# bitmap alone, as it always did.
#
# Usage: photos_test.sh INSTALL-PREFIX

source "$(dirname "$0")/lib.sh"
begin_case
main_name="Kestrelle 4.0 (tm)"

# beach.jpg: stored 64 x 32 as red | blue over yellow | green, in blocks of
# 32 x 16 (whole JPEG blocks, so the colours come back within a level or
# two), with EXIF orientation 6: shown 32 x 64 as yellow | red over green |
# blue. logo.png: 40 x 30, opaque magenta on the left, transparent on the
# right. blocks.bmp: a bitmap, and notes.txt, which is no picture; in
# another folder, more/sunrise.png, for the catalogue.
photos=$drive/photos
mkdir -p "$photos"
convert -size 64x32 xc:'#ff0000' -fill '#0000ff' -draw 'rectangle 32,0 63,15' \
    -fill '#ffff00' -draw 'rectangle 0,16 31,31' -fill '#00a000' -draw 'rectangle 32,16 63,31' \
    -quality 95 "$work/upright.jpg" || fail "cannot make the photograph"
"$python" - "$work/upright.jpg" "$photos/beach.jpg" <<'PY' || fail "cannot give the photograph its orientation"
import struct, sys
jpeg = open(sys.argv[1], "rb").read()
assert jpeg[:2] == b"\xff\xd8"
# EXIF with one tag, Orientation (0x0112) = 6, in a big-endian TIFF structure.
tiff = b"MM\x00\x2a" + struct.pack(">I", 8) + struct.pack(">H", 1) + struct.pack(">HHIHH", 0x0112, 3, 1, 6, 0) + b"\0" * 4
app1 = b"Exif\0\0" + tiff
open(sys.argv[2], "wb").write(jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + jpeg[2:])
PY
convert -size 40x30 xc:none -fill '#ff00ff' -draw 'rectangle 0,0 19,29' "PNG32:$photos/logo.png" ||
    fail "cannot make the PNG"
convert -size 40x30 xc:'#00a0a0' -type TrueColor "BMP3:$photos/blocks.bmp" || fail "cannot make the bitmap"
echo "not a picture" >"$photos/notes.txt"
mkdir -p "$drive/more"
cp "$photos/logo.png" "$drive/more/sunrise.png"
# What the viewer must show of beach.jpg: drawn, not decoded.
convert -size 32x64 xc:'#ffff00' -fill '#ff0000' -draw 'rectangle 16,0 31,31' \
    -fill '#00a000' -draw 'rectangle 0,32 15,63' -fill '#0000ff' -draw 'rectangle 16,32 31,63' "$shots/turned.png"

# The file names the file list shows, one a line: the entries of the list
# furthest right in the main window (the folder list is left of it).
listed() {
    list_entries "$main_name" | awk '{ split($1, at, ","); name = substr($0, length($1) + 2); sub(/^\*/, "", name)
        x[NR] = at[1] + 0; n[NR] = name; if (at[1] + 0 > right) right = at[1] + 0 }
        END { for (i = 1; i <= NR; i++) if (x[i] == right) print n[i] }'
}
lists_exactly() {
    local got
    got=$(listed | tr '\n' ' ')
    [[ $got == "$1" ]] || { echo "the file list shows: $got; want: $1"; return 1; }
}

# viewer_shows FILE WxH: the viewer's first tile is FILE, colours within 3%.
viewer_shows() {
    local n
    client_image "$viewer" "$shots/viewer.png"
    crop "$shots/viewer.png" "$2+0+0" "$shots/tile.png"
    n=$(compare -metric AE -fuzz 3% "$shots/tile.png" "$1" null: 2>&1)
    [[ $n == 0 ]] || { echo "the viewer's first tile differs from $(basename "$1") in $n pixels"; return 1; }
}

printf '[colors]\r\nBackground=0 128 128\r\n[Kestrelle]\r\nExtraPictures=*.jpg;*.jpeg;*.png\r\n' >"$windir/WIN.INI"
start_program "$photos"

step "with the entry: the photographs are listed beside the bitmap, the first previewed turned"
expect_within 300 lists_exactly "beach.jpg blocks.bmp logo.png "
expect_within 300 viewer_shows "$shots/turned.png" 32x64

step "a click on the PNG: its transparent half shows the picture box's grey"
convert -size 40x30 xc:'#c0c0c0' -fill '#ff00ff' -draw 'rectangle 0,0 19,29' "$shots/logo-on-grey.png"
click_object "list item" "logo.png" "$main_name"
expect_within 300 viewer_shows "$shots/logo-on-grey.png" 40x30

step "Change Kestrelle installs the photograph as the viewer shows it"
click_object "list item" "beach.jpg" "$main_name"
expect_within 300 viewer_shows "$shots/turned.png" 32x64
press_button "Change Kestrelle"
installed() {
    [[ -f $windir/RIZOZIRE.BMP ]] || { echo "no RIZOZIRE.BMP in the Windows directory"; return 1; }
    [[ $(size_of "$windir/RIZOZIRE.BMP") == 32x64 ]] ||
        { echo "RIZOZIRE.BMP is $(size_of "$windir/RIZOZIRE.BMP"), the viewer shows 32x64"; return 1; }
    tr -d '\r' <"$windir/WIN.INI" | grep -qFx 'Wallpaper=w:\RIZOZIRE.BMP' ||
        { echo "WIN.INI does not record the wallpaper"; return 1; }
}
expect_within 300 installed
# Exactly the viewer's pixels, the same screenshot's tile.
client_image "$viewer" "$shots/viewer.png"
crop "$shots/viewer.png" 32x64+0+0 "$shots/tile.png"
n=$(differing "$shots/tile.png" "$windir/RIZOZIRE.BMP")
[[ $n == 0 ]] || fail "RIZOZIRE.BMP differs from what the viewer shows in $n pixels"

# Tiled from the top-left of the root window: the bottom-right corner of the
# screen, which the two windows near the top-left leave free, is the picture
# at (x mod 32, y mod 64).
root_is_tiled() {
    local frames=() w x y width height
    for w in "$main" "$viewer"; do
        read -r x y width height < <(client_geometry "$w")
        ((x + width + 10 < 960 || y + height + 40 < 640)) || { echo "a window covers the corner"; return 2; }
    done
    capture "$shots/root.png"
    crop "$shots/root.png" 64x128+960+640 "$shots/corner.png"
    convert "$shots/turned.png" "$shots/turned.png" -append "$shots/turned2.png"
    convert "$shots/turned2.png" "$shots/turned2.png" +append "$shots/expected-corner.png"
    local n
    n=$(compare -metric AE -fuzz 3% "$shots/corner.png" "$shots/expected-corner.png" null: 2>&1)
    [[ $n == 0 ]] || { echo "the root window's corner differs from the tiled photograph in $n pixels"; return 1; }
}
expect_within 100 root_is_tiled

step "the catalogue of the drive lists the photographs too and previews the first"
click_object "list item" "logo.png" "$main_name"
expect_within 300 viewer_shows "$shots/logo-on-grey.png" 40x30
click_object "check box" "Show all usable images on C" "$main_name"
expect_within 300 lists_exactly "beach.jpg in c:\\photos blocks.bmp in c:\\photos logo.png in c:\\photos sunrise.png in c:\\more "
expect_within 300 viewer_shows "$shots/turned.png" 32x64

step "without the entry the same folder lists its bitmap alone"
press_button "Exit"
expect_ended "Exit"
printf '[colors]\r\nBackground=0 128 128\r\n' >"$windir/WIN.INI"
start_program "$photos"
expect_within 300 lists_exactly "blocks.bmp "
convert -size 40x30 xc:'#00a0a0' "$shots/blocks.png"
expect_within 300 viewer_shows "$shots/blocks.png" 40x30
end_case
