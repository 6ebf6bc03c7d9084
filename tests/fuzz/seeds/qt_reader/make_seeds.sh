#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Seeds for qt_reader_fuzz: one small picture of each of today's formats,
# made with ImageMagick (and Python's standard library for an EXIF segment),
# written into this folder. Run it again to make them anew.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 24x16 xc:'#ff0000' -fill '#0000ff80' -draw 'rectangle 12,0 23,7' -fill none -draw 'color 0,15 point' \
    "PNG32:alpha.png"
convert -size 24x16 gradient:'#ff8000-#0040ff' -depth 16 "PNG64:deep.png"
convert -size 24x16 xc:'#00ff00' -colors 4 "PNG8:palette.png"
convert -size 32x16 gradient:'#ff0000-#00ff00' -quality 80 "$tmp/upright.jpg"
python3 - "$tmp/upright.jpg" turned.jpg <<'PY'
import struct, sys
jpeg = open(sys.argv[1], "rb").read()
tiff = b"MM\x00\x2a" + struct.pack(">I", 8) + struct.pack(">H", 1) + struct.pack(">HHIHH", 0x0112, 3, 1, 6, 0) + b"\0" * 4
app1 = b"Exif\0\0" + tiff
open(sys.argv[2], "wb").write(jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(app1) + 2) + app1 + jpeg[2:])
PY
convert -size 32x16 gradient:'#000000-#ffffff' -colorspace Gray -quality 80 -interlace Plane progressive-grey.jpg
convert -delay 10 -size 16x12 xc:'#ff0000' xc:'#00ff00' -loop 0 animated.gif
convert -size 16x12 xc:'#ff00ff80' -define webp:lossless=true lossless.webp
convert -size 16x12 gradient:'#ffff00-#00ffff' -quality 70 lossy.webp
convert -delay 10 -size 16x12 xc:'#ff0000' xc:'#0000ff' -loop 0 animated.webp
convert -size 16x12 xc:'#808000' -compress lzw lzw.tiff
convert -size 16x12 xc:'#0080ff80' -compress none alpha.tiff
ls -l "$here"
