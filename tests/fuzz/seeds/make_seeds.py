#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the fuzzers' seed inputs again: recipes (tests/fuzz/recipe.h) for
the picture and metafile targets, drive-letter paths for the path target.

    tests/fuzz/seeds/make_seeds.py
"""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    os.makedirs(os.path.join(here, folder), exist_ok=True)
    with open(os.path.join(here, folder, name), "wb") as f:
        f.write(data)


def u24(v):
    return struct.pack("<I", v)[:3]


def header(index, clr_used=0, masks=(0, 0, 0, 0)):
    return bytes([index]) + struct.pack("<I4I", clr_used, *masks)


def piece(count, data):
    return u24(count) + bytes([len(data)]) + data


# Bitmaps: 24-bit, 16-bit bit fields with alpha, 1-bit wider than it can be.
write("picture", "bmp24.recipe", b"KSTR\x00" + struct.pack("<iiHII", 16, 16, 24, 0, 768) + header(1) + bytes(range(64)))
write("picture", "bmp16-alpha.recipe", b"KSTR\x00" + struct.pack("<iiHII", 7, 3, 16, 3, 48) +
      header(3, 0, (0x0F00, 0x00F0, 0x000F, 0xF000)) + bytes(64) + b"\x00\xff\x0f\x00")
write("picture", "bmp1-wide.recipe", b"KSTR\x00" + struct.pack("<iiHII", 268435456, 1, 1, 0, 64) + header(1))
# RLE: the column counter's wrap, and a huge picture a short stream cannot fill.
write("picture", "rle8-wrap.recipe", b"KSTR\x01" + struct.pack("<ii", 16, 1) + b"\x00" + header(1) + bytes(64) +
      piece(8421505, b"\xff\x00") + piece(1, b"\x10\x05\x00\x01"))
write("picture", "rle4-huge.recipe", b"KSTR\x01" + struct.pack("<ii", 16384, 16384) + b"\x01" + header(1) + bytes(64) +
      piece(40, b"\x00\x00") + piece(1, b"\x00\x01"))
# Metafiles: many full-canvas rectangles at one unit an inch, many objects.
mf = b"KSTR\x02" + b"\x01" + struct.pack("<hhhhHH", 0, 0, 100, 100, 1, 1)
mf += u24(1) + struct.pack("<HB", 0x020C, 2) + struct.pack("<hh", 100, 100)
mf += u24(1) + struct.pack("<HB", 0x02FC, 4) + struct.pack("<hhhh", 0, 0xff, 0, 0)
mf += u24(1) + struct.pack("<HB", 0x012D, 1) + struct.pack("<h", 0)
mf += u24(100000) + struct.pack("<HB", 0x041B, 4) + struct.pack("<hhhh", 100, 100, 0, 0)
write("picture", "wmf-rectangles.recipe", mf)
write("metafile", "wmf-rectangles.recipe", mf)
objects = b"KSTR\x02" + b"\x00" + struct.pack("<H", 0)
objects += u24(1) + struct.pack("<HB", 0x020C, 2) + struct.pack("<hh", 100, 100)
objects += u24(65600) + struct.pack("<HB", 0x02FC, 4) + struct.pack("<hhhh", 0, 0xff, 0, 0)
objects += u24(1) + struct.pack("<HB", 0x01F0, 1) + struct.pack("<h", 7)
objects += u24(1) + struct.pack("<HB", 0x012D, 1) + struct.pack("<h", 7)
objects += u24(1000) + struct.pack("<HB", 0x0418, 4) + struct.pack("<hhhh", 90, 90, 10, 10)
write("metafile", "wmf-objects.recipe", objects)
zigzag = b"KSTR\x02" + b"\x01" + struct.pack("<hhhhHH", 0, 0, 100, 100, 1, 0)
zigzag += u24(1) + struct.pack("<HB", 0x020C, 2) + struct.pack("<hh", 100, 100)
points = struct.pack("<h", 120) + b"".join(struct.pack("<hh", i * 100 // 120, 100 * (i % 2)) for i in range(120))
zigzag += u24(50) + struct.pack("<HB", 0x0324, len(points) // 2) + points
write("metafile", "wmf-zigzag.recipe", zigzag)
# Icons: two PNG entries of 65535 x 65535.
write("picture", "ico-png-huge.recipe", b"KSTR\x03" + b"\x02" +
      (struct.pack("<iiH", 65535, 65535, 32) + u24(64) + b"\x01") * 2 + bytes(64))

for name, path in {
    "plain": "c:\\pics\\sky.bmp",
    "case": "C:\\PICS\\SKY.BMP",
    "out": "c:\\link-out\\secret.bmp",
    "abs-out": "c:/link-abs-out/secret.bmp",
    "up": "c:\\pics\\up\\pics\\up\\..\\..\\..\\pics",
    "up2": "c:\\pics\\up2\\outside\\secret.bmp",
    "dangling": "c:\\dangling-out",
    "through": "c:\\dangling-through",
    "loop": "c:\\loop\\x.bmp",
    "chain": "c:\\chain\\secret.bmp",
    "file-out": "c:\\pics\\file-out.bmp",
}.items():
    write("path", name + ".txt", path.encode())
