#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the sample pictures of samples/: small files in each format the
program previews, drawn here from scratch. Standard library only; the output
is the same on every run, so the committed files can be checked with
`scripts/make-samples.py && git diff --exit-code samples/`.

  aurora.bmp  120 x 80, 24 bits: a sky at dusk over hills (sorts first)
  mosaic.bmp   64 x 48, 8 bits with a 256-colour palette
  bands.rle    64 x 40, 4 bits, run-length encoded (BI_RLE4)
  sun.ico      32 x 32, 16 colours, transparent where the mask says so
  shapes.wmf  placeable metafile: rectangle, ellipse, polygon and lines
  waves.dib    48 x 32, 4 bits, a packed DIB: the info header, palette and
               pixels with no file header before them (listed by the
               catalogue, not by the file list)
"""
import math
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")

# The sixteen VGA colours as (r, g, b), in the classic order.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)


def file_header(size, off_bits):
    # BITMAPFILEHEADER: bfType, bfSize, bfReserved1, bfReserved2, bfOffBits
    return struct.pack("<2sIHHI", b"BM", size, 0, 0, off_bits)


def info_header(width, height, bit_count, compression=0, size_image=0, clr_used=0):
    # BITMAPINFOHEADER, 2835 pixels a metre = 72 dpi
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, compression, size_image,
                       2835, 2835, clr_used, 0)


def palette_bytes(colours):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)


def pad_row(row):
    return row + b"\0" * (-len(row) % 4)


def aurora():
    w, h = 120, 80
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            t = y / (h - 1)
            # sky: deep blue at the top to a warm glow at the horizon
            r, g, b = int(20 + 215 * t ** 2), int(30 + 120 * t), int(110 + 60 * (1 - t))
            # sun low on the horizon
            d = math.hypot(x - 84, y - 46)
            if d < 9:
                r, g, b = 255, 236, 140
            elif d < 14:
                k = (14 - d) / 5
                r, g, b = int(r + (255 - r) * k), int(g + (200 - g) * k), int(b + (120 - b) * k)
            # two ranges of hills
            far = 50 + 6 * math.sin(x / 11.0) + 3 * math.sin(x / 4.3)
            near = 62 + 5 * math.sin(x / 17.0 + 2) + 2 * math.sin(x / 5.1)
            if y >= near:
                shade = (y - near) / (h - near + 1)
                r, g, b = int(30 - 20 * shade), int(110 - 50 * shade), int(40 - 20 * shade)
            elif y >= far:
                r, g, b = 60, 90, 110
            row += bytes((b, g, r))
        rows.append(pad_row(bytes(row)))
    pixels = b"".join(reversed(rows))  # bottom-up
    off = 14 + 40
    return file_header(off + len(pixels), off) + info_header(w, h, 24, size_image=len(pixels)) + pixels


def mosaic():
    w, h = 64, 48
    # 256 colours: a 6 x 6 x 6 colour cube, then a grey ramp.
    colours = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    colours += [(int(i * 255 / 39),) * 3 for i in range(40)]
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            tile_x, tile_y = x // 8, y // 8
            if (tile_x + tile_y) % 2:
                index = 216 + (x * 39) // (w - 1)
            else:
                index = (tile_x % 6) * 36 + (tile_y % 6) * 6 + (x + y) % 6
            row.append(index)
        rows.append(pad_row(bytes(row)))
    pixels = b"".join(reversed(rows))
    off = 14 + 40 + 1024
    return (file_header(off + len(pixels), off) + info_header(w, h, 8, size_image=len(pixels), clr_used=256)
            + palette_bytes(colours) + pixels)


def rle4_encode(rows):
    """BI_RLE4 in encoded runs only: (count, two colour nibbles); end of line
    after each row and end of bitmap after the last. Rows are bottom-up."""
    out = bytearray()
    for n, row in enumerate(rows):
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and row[x + run] == row[x] and run < 254:
                run += 1
            out += bytes((run, row[x] << 4 | row[x]))
            x += run
        out += b"\0\1" if n == len(rows) - 1 else b"\0\0"
    return bytes(out)


def bands():
    w, h = 64, 40
    top_down = []
    for y in range(h):
        row = []
        for x in range(w):
            band = (x + y // 2) // 8 % 6
            colour = (RED, YELLOW, LIME, AQUA, BLUE, FUCHSIA)[band]
            if 14 <= y < 26 and 20 <= x < 44:
                colour = WHITE if (x // 4 + y // 4) % 2 else BLACK
            row.append(colour)
        top_down.append(row)
    data = rle4_encode(list(reversed(top_down)))
    off = 14 + 40 + 64
    return (file_header(off + len(data), off) + info_header(w, h, 4, compression=2, size_image=len(data), clr_used=16)
            + palette_bytes(VGA) + data)


def sun_icon():
    size = 32
    colour = [[BLACK] * size for _ in range(size)]
    opaque = [[False] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            dx, dy = x - 15.5, y - 15.5
            d = math.hypot(dx, dy)
            angle = math.atan2(dy, dx)
            ray = d < 15.5 and math.cos(angle * 8) > 0.75 and d > 10
            if d < 8.5:
                opaque[y][x] = True
                colour[y][x] = YELLOW if d < 7.5 else OLIVE
            elif ray:
                opaque[y][x] = True
                colour[y][x] = RED if d > 13 else YELLOW
    # the face: two eyes and a smile
    for x, y in ((12, 13), (19, 13)):
        colour[y][x] = BLACK
    for x in range(12, 20):
        colour[19 if 13 < x < 18 else 18][x] = BLACK
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):  # bottom-up
        for x in range(0, size, 2):
            a = colour[y][x] if opaque[y][x] else BLACK
            b = colour[y][x + 1] if opaque[y][x + 1] else BLACK
            xor.append(a << 4 | b)
        bits = 0
        for x in range(size):
            bits = bits << 1 | (0 if opaque[y][x] else 1)
        mask += struct.pack(">I", bits)  # 32 pixels: already a multiple of 4 bytes
    image = info_header(size, size * 2, 4, size_image=len(xor) + len(mask)) + palette_bytes(VGA) + xor + mask
    # ICONDIR and one ICONDIRENTRY
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    return header + entry + image


def waves():
    w, h = 48, 32
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            if math.hypot(x - 38, y - 7) < 5:
                colour = YELLOW  # the sun
            else:
                # rows of waves, each crest white with foam
                d = y - (12 + 2 * math.sin(x / 3.0 + (y // 6) * 1.7))
                colour = AQUA if d < 0 else WHITE if d % 6 < 1.5 else (BLUE, NAVY)[int(d // 6) % 2]
            row.append(colour)
        packed = bytes(row[i] << 4 | row[i + 1] for i in range(0, w, 2))
        rows.append(pad_row(packed))
    pixels = b"".join(reversed(rows))  # bottom-up
    return info_header(w, h, 4, size_image=len(pixels), clr_used=16) + palette_bytes(VGA) + pixels


def colorref(rgb):
    r, g, b = rgb
    return r | g << 8 | b << 16


def record(function, params=b""):
    assert len(params) % 2 == 0
    return struct.pack("<IH", 3 + len(params) // 2, function) + params


def shapes():
    width, height = 160, 120
    h = struct.pack
    records = [
        record(0x020B, h("<hh", 0, 0)),                  # SetWindowOrg(y, x)
        record(0x020C, h("<hh", height, width)),         # SetWindowExt(y, x)
        # background: a silver rectangle with a black pen
        record(0x02FC, h("<HIH", 0, colorref(VGA[SILVER]), 0)),   # CreateBrushIndirect -> 0
        record(0x012D, h("<H", 0)),                               # SelectObject
        record(0x02FA, h("<HhhI", 0, 2, 0, colorref(VGA[BLACK]))),  # CreatePenIndirect -> 1
        record(0x012D, h("<H", 1)),
        record(0x041B, h("<hhhh", height - 2, width - 2, 2, 2)),    # Rectangle(bottom, right, top, left)
        record(0x01F0, h("<H", 0)),                               # DeleteObject
        # a blue ellipse
        record(0x02FC, h("<HIH", 0, colorref(VGA[BLUE]), 0)),     # -> 0
        record(0x012D, h("<H", 0)),
        record(0x0418, h("<hhhh", 90, 80, 20, 12)),               # Ellipse(bottom, right, top, left)
        record(0x01F0, h("<H", 0)),
        # a red triangle
        record(0x02FC, h("<HIH", 0, colorref(VGA[RED]), 0)),      # -> 0
        record(0x012D, h("<H", 0)),
        record(0x0324, h("<H", 3) + h("<hhhhhh", 120, 18, 150, 90, 90, 90)),  # Polygon
        record(0x01F0, h("<H", 0)),
        # a green zig-zag along the bottom
        record(0x01F0, h("<H", 1)),
        record(0x02FA, h("<HhhI", 0, 3, 0, colorref(VGA[GREEN]))),  # -> 0
        record(0x012D, h("<H", 0)),
        record(0x0214, h("<hh", 108, 12)),                        # MoveTo(y, x)
    ]
    for i, x in enumerate(range(28, 150, 16)):
        records.append(record(0x0213, h("<hh", 100 if i % 2 == 0 else 108, x)))  # LineTo(y, x)
    records.append(record(0x01F0, h("<H", 0)))
    records.append(record(0x0000))                                # end of the metafile
    body = b"".join(records)
    max_record = max(struct.unpack_from("<I", r)[0] for r in records)
    total_words = 9 + len(body) // 2
    # METAHEADER: mtType, mtHeaderSize, mtVersion, mtSize, mtNoObjects, mtMaxRecord, mtNoParameters
    meta_header = h("<HHHIHIH", 1, 9, 0x0300, total_words, 2, max_record, 0)
    # Placeable header: key, hmf, bounding box, units per inch, reserved, checksum
    words = h("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", words):
        checksum ^= word
    return words + h("<H", checksum) + meta_header + body


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "aurora.bmp": aurora(),
        "mosaic.bmp": mosaic(),
        "bands.rle": bands(),
        "sun.ico": sun_icon(),
        "shapes.wmf": shapes(),
        "waves.dib": waves(),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    total = sum(len(d) for d in files.values())
    print(f"wrote {len(files)} samples, {total} bytes, to {os.path.normpath(OUT)}", file=sys.stderr)


if __name__ == "__main__":
    main()
