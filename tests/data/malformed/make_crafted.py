#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the crafted inputs of this folder again (the fuzzer's finds are kept
as found). Each is named after what it did to the program before it was fixed;
tests/picture/malformed_test.cpp says what each must give now.

    tests/data/malformed/make_crafted.py [FOLDER]
    tests/data/malformed/make_crafted.py --seeds FOLDER

With --seeds it writes only the inputs in today's formats, unpacked and
each under 2 MB (fewer text chunks), as seeds for tests/fuzz/qt_reader_fuzz
(scripts/fuzz.sh).
"""
import gzip
import os
import struct
import sys
import zlib

seeds = len(sys.argv) > 2 and sys.argv[1] == "--seeds"
text_chunks = 200 if seeds else 600
out = sys.argv[2] if seeds else sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))


def write(name, data, compress=False):
    if seeds:
        if name.endswith((".png", ".jpg", ".gif", ".tif", ".ico")) and not name.startswith("ico-png-entries"):
            if "chunks" in name:
                name = name.replace("-600-", "-%d-" % text_chunks)
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
        return
    path = os.path.join(out, name + (".gz" if compress else ""))
    with open(path, "wb") as f:
        f.write(gzip.compress(data, 9, mtime=0) if compress else data)


def bmp(width, height, bits, compression, palette, pixels, header=40, masks=b""):
    info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(pixels), 0, 0,
                       len(palette) // 4, 0)
    info += masks + bytes(max(0, header - 40 - len(masks)))
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + palette + pixels


def wmf(records, placeable=None, objects=0):
    body = b"".join(records) + struct.pack("<IH", 3, 0)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, 9 + len(body) // 2, objects, 0, 0)
    lead = b""
    if placeable:
        left, top, right, bottom, inch = placeable
        lead = struct.pack("<IHhhhhHIH", 0x9AC6CDD7, 0, left, top, right, bottom, inch, 0, 0)
    return lead + header + body


def record(function, words=(), tail=b""):
    if len(tail) % 2:
        tail += b"\0"
    return struct.pack("<IH", 3 + len(words) + len(tail) // 2, function) + struct.pack("<%dh" % len(words), *words) + tail


def png(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(100))) + chunk(b"IEND", b""))


# RLE8 runs of 255 pixels until the column counter passes 2^31, then a run
# that the wrapped counter let write before the row: 16.8 MB, kept gzipped.
runs = b"\xff\x00" * 8421505 + b"\x10\x05\x00\x01"
write("rle8-column-counter-overflow-writes-before-the-row.bmp", bmp(16, 1, 8, 1, bytes(1024), runs), compress=True)

# The same wrap reached with deltas, then a literal group written at the
# offset the wrap chose.
deltas = b"\xff\x00" * 8421504 + b"\x00\x02\xff\x00" * 2 + b"\x00\x04\x01\x02\x03\x04\x00\x01"
write("rle8-delta-across-the-counter-wrap-writes-outside-the-image.bmp", bmp(16, 1, 8, 1, bytes(1024), deltas), compress=True)

# A 1-bit bitmap 268435456 pixels wide: the image refused the mapping made
# for it and the mapping was never freed.
wide = bmp(268435456, 1, 1, 0, bytes(8), b"")
write("bmp1-268435456-wide-leaks-its-mapping.bmp", wide + bytes(126 - len(wide)))

# Two PNG entries of 65535 x 65535: their areas overflowed an int.
entry = png(65535, 65535)
directory = struct.pack("<HHH", 0, 1, 2)
for k in range(2):
    directory += struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(entry), 6 + 32 + k * len(entry))
write("ico-png-entries-65535-square-overflow-the-area.ico", directory + entry + entry)

# A pattern brush of 16384 x 16384 whose rows hold one byte: its image was
# used unchecked (null when memory is short) and mostly left unset.
bitmap = struct.pack("<hhhhBB", 0, 16384, 16384, 1, 1, 1) + bytes(4) + bytes(16384)
write("wmf-pattern-brush-16384-square-with-one-byte-rows.wmf",
      wmf([record(0x020B, (0, 0)), record(0x020C, (100, 100)), record(0x01F9, (), bitmap)], objects=1))

# A few bytes of RLE8 claiming 16384 x 16384 (a 1 GB image, every row ended early).
write("rle8-few-bytes-claiming-16384-square.bmp",
      bmp(16384, 16384, 8, 1, bytes(1024), b"\x00\x00" * 40 + b"\x00\x01"))

# A few bytes of RLE4 declaring 2554 x 18803: 190 MB that nothing fills.
write("rle4-few-bytes-declaring-2554-by-18803.bmp",
      bmp(2554, 18803, 4, 2, bytes(64), b"\x10\x11" * 66 + b"\x00\x01"))

# Full-canvas rectangles with a placeable header of one unit to the inch:
# each fills the largest natural size.
window = [record(0x020B, (0, 0)), record(0x020C, (100, 100))]
brush = [record(0x02FC, (0, 0x00FF, 0, 0)), record(0x012D, (0,))]
write("wmf-full-canvas-rectangles-at-one-unit-an-inch.wmf",
      wmf(window + brush + [record(0x041B, (100, 100, 0, 0))] * 200, placeable=(0, 0, 100, 100, 1), objects=1))

# Stretched blits of a tiny RLE bitmap that claims 16384 x 16384.
tiny_rle = struct.pack("<IiiHHIIiiII", 40, 16384, 16384, 1, 8, 1, 4, 0, 0, 2, 0) + bytes(8) + b"\x00\x00\x00\x01"
write("wmf-stretch-blits-of-an-rle-claiming-16384-square.wmf",
      wmf(window + [record(0x0B41, (0x0020, 0x00CC, 16384, 16384, 0, 0, 100, 100, 0, 0), tiny_rle)] * 20))


# Today's formats (read with ExtraPictures set). The large ones are kept
# gzipped; bench/picture/hostile_bench.cpp builds the same classes at full
# size.
def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_with(width, height, before=(), after=(), depth=8, colour=6, rows=None):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    row = 1 + (width * channels * depth + 7) // 8
    pixels = zlib.compress(rows if rows is not None else bytes(row * height), 9)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)) +
            b"".join(before) + png_chunk(b"IDAT", pixels) + b"".join(after) + png_chunk(b"IEND", b""))


# zTXt chunks of 7.7 KB, each inflating to 8 MB of text that the reader kept.
ztxt = png_chunk(b"zTXt", b"Comment\0\0" + zlib.compress(bytes(8 << 20), 9))
write("png-600-ztxt-chunks-before-the-pixels-take-gigabytes.png", png_with(1, 1, before=[ztxt] * text_chunks), compress=True)

# The same after the pixels, as iTXt (compressed), inside an icon's PNG entry.
itxt = png_chunk(b"iTXt", b"Comment\0\1\0\0\0" + zlib.compress(bytes(8 << 20), 9))
entry = png_with(1, 1, after=[itxt] * text_chunks)
write("ico-png-entry-600-itxt-chunks-after-the-pixels-take-gigabytes.ico",
      struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 1, 1, 0, 0, 1, 32, len(entry), 22) + entry, compress=True)


def jpeg_segment(code, payload):
    return bytes([0xFF, code]) + struct.pack(">H", len(payload) + 2) + payload


def jpeg_grey(width, height, scans, progressive=True):
    """A grey JPEG whose every block is flat: DC category 0 and end-of-block,
    one bit each, so a byte of 0x7F (with padding) codes a few blocks."""
    quant = jpeg_segment(0xDB, b"\x00" + bytes([1] * 64))
    frame = jpeg_segment(0xC2 if progressive else 0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    huffman = (jpeg_segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00") +
               jpeg_segment(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\x00"))
    body = b""
    for spectral in scans:
        start, end = spectral
        body += jpeg_segment(0xDA, b"\x01\x01\x00" + bytes([start, end, 0])) + b"\x7f"
    return b"\xff\xd8" + quant + frame + huffman + body + b"\xff\xd9"


# 20,000 scans over an 8 x 8 picture: the DC scan, then the AC scan again and again.
write("jpeg-progressive-20000-scans-freeze-the-program.jpg",
      jpeg_grey(8, 8, [(0, 0)] + [(1, 63)] * 19999), compress=True)

# 600 scans over 16384 x 16384: few scans, each of them over the whole picture.
write("jpeg-progressive-600-scans-over-16384-square.jpg", jpeg_grey(16384, 16384, [(0, 0)] + [(1, 63)] * 599))

# A baseline JPEG declaring 16384 x 16384 whose data holds a few blocks: the
# rest was shown as a 1 GB grey picture.
baseline = jpeg_grey(16384, 16384, [(0, 63)], progressive=False)[:-2]
write("jpeg-333-bytes-declaring-16384-square-shown-grey.jpg", baseline + bytes(333 - 2 - len(baseline)) + b"\xff\xd9")


def gif_screen(screen_width, screen_height):
    """A GIF of one 1 x 1 frame on a logical screen of the given size."""
    head = b"GIF89a" + struct.pack("<HHBBB", screen_width, screen_height, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff"
    frame = b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00"
    return head + frame + b"\x3b"


write("gif-1-pixel-frame-on-a-16000-square-screen-takes-a-gigabyte.gif", gif_screen(16000, 16000))


def tiff_float(width, height, samples):
    """A deflated TIFF of 32-bit floating-point samples, all zero."""
    rows = zlib.compressobj(9)
    strip = b"".join(rows.compress(bytes(width * samples * 4)) for _ in range(height)) + rows.flush()
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 32), (259, 3, 1, 8),
               (262, 3, 1, 2 if samples >= 3 else 1), (273, 4, 1, 0), (277, 3, 1, samples), (278, 4, 1, height),
               (279, 4, 1, len(strip)), (284, 3, 1, 1), (339, 3, 1, 3)]
    if samples == 4:
        entries.append((338, 3, 1, 2))
    entries.sort()
    ifd_size = 2 + 12 * len(entries) + 4
    data_at = 8 + ifd_size
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = data_at
        ifd += struct.pack("<HHI", tag, kind, count) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    return b"II*\0" + struct.pack("<I", 8) + ifd + struct.pack("<I", 0) + strip


write("tiff-float-8192-square-peaks-at-four-times-the-picture.tif", tiff_float(8192, 8192, 4), compress=True)

if seeds:
    # Large pictures in few bytes: one bit a pixel, and 16 bits a channel.
    for width, height, depth, colour, interlace in [(16384, 16384, 1, 0, 0), (4096, 4096, 16, 6, 0)]:
        channels = {0: 1, 6: 4}[colour]
        row = b"\0" + bytes((width * channels * depth + 7) // 8)
        packer = zlib.compressobj(9)
        rows = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
        header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
        write("png-%dx%d-%d-bit%s.png" % (width, height, depth, "-interlaced" if interlace else ""),
              b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", rows) + png_chunk(b"IEND", b""))
