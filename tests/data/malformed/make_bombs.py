#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Hostile pictures of today's formats, the attack set the readers are held to.

    make_bombs.py              the small ones the malformed test reads, into this folder
    make_bombs.py --seeds DIR  the same unpacked, those under 2 MB, as seeds for
                               tests/fuzz/qt_reader_fuzz (scripts/fuzz.sh)
    make_bombs.py --all DIR    the whole set (about 160 files, each at most 16 MB) into DIR,
                               for bench/picture/bomb_set.sh

Each is a class of file a reader's cost or trust was found to depend on:
chunk and segment floods, zlib and LZW bombs, scan floods, huge declared
sizes, tiles and strips that claim more than the picture, files cut short or
damaged so that a reader would fill in the rest. The whole set needs
libjpeg-turbo's cjpeg and jpegtran, libtiff's tiffcp, libwebp's cwebp and
ImageMagick for the honest parts it splices; the small ones Python and cjpeg
(without cjpeg, --seeds leaves the JPEG ones out).
"""
import argparse
import gzip
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

LIMIT = 16 << 20  # the largest file the goal speaks of
TMP = None  # scratch folder for the honest pictures the tools encode


def run(*cmd, stdin=None):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, input=stdin).stdout


def writer(out):
    def write(name, data):
        assert len(data) <= LIMIT, (name, len(data))
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    return write



# ---- JPEG segments

def segments(data):
    """(marker, payload) of every segment; an SOS's payload holds its header, then ('data', entropy bytes)."""
    assert data[:2] == b"\xff\xd8"
    pos, segs = 2, []
    while pos < len(data):
        assert data[pos] == 0xFF, pos
        m = data[pos + 1]
        pos += 2
        if m == 0xD9:
            segs.append((m, b""))
            break
        n = struct.unpack(">H", data[pos:pos + 2])[0]
        segs.append((m, data[pos + 2:pos + n]))
        pos += n
        if m == 0xDA:
            start = pos
            while True:
                j = data.index(b"\xff", pos)
                if data[j + 1] == 0 or 0xD0 <= data[j + 1] <= 0xD7:
                    pos = j + 2
                    continue
                break
            segs.append(("data", data[start:j]))
            pos = j
    return segs



def join(segs):
    out = [b"\xff\xd8"]
    for m, p in segs:
        if m == "data":
            out.append(p)
        elif m == 0xD9:
            out.append(b"\xff\xd9")
        else:
            out.append(bytes([0xFF, m]) + struct.pack(">H", len(p) + 2) + p)
    return b"".join(out)



def scans(segs):
    """The scans: indices of each SOS and its data."""
    return [i for i, (m, _) in enumerate(segs) if m == 0xDA]



def icc_profile(total):
    n = (total - 1000) // 2 // 3
    curv = b"curv\0\0\0\0" + struct.pack(">I", n) + bytes(random.Random(1).randrange(256) for _ in range(2 * n))
    tags = [(b"rTRC", curv), (b"gTRC", curv), (b"bTRC", curv)]
    xyz = lambda x, y, z: b"XYZ \0\0\0\0" + struct.pack(">iii", int(x * 65536), int(y * 65536), int(z * 65536))
    tags += [(b"rXYZ", xyz(0.4361, 0.2225, 0.0139)), (b"gXYZ", xyz(0.3851, 0.7169, 0.0971)),
             (b"bXYZ", xyz(0.1431, 0.0606, 0.7141)), (b"wtpt", xyz(0.9642, 1.0, 0.8249))]
    table_len = 4 + 12 * len(tags)
    offset = 128 + table_len
    body, table = b"", struct.pack(">I", len(tags))
    shared = {}
    for sig, data in tags:
        key = data
        if key not in shared:
            shared[key] = offset + len(body)
            body += data + b"\0" * ((-len(data)) % 4)
        table += sig + struct.pack(">II", shared[key], len(data))
    size = 128 + len(table) + len(body)
    header = struct.pack(">I", size) + b"lcms" + b"\x04\x30\0\0" + b"mntr" + b"RGB " + b"XYZ " + b"\0" * 12 + b"acsp" + b"\0" * 28 + \
        struct.pack(">iii", int(0.9642 * 65536), 65536, int(0.8249 * 65536)) + b"\0" * 48
    header = header[:128].ljust(128, b"\0")
    return header + table + body



# ---- png

SIG = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def ihdr(w, h, depth=8, colour=2, interlace=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace))


def zeros_stream(total, filt=0, rowlen=None, level=9):
    """A zlib stream of `total` bytes of rows that are all zero but for their filter byte."""
    c = zlib.compressobj(level)
    parts = []
    if rowlen is None:
        block = b"\0" * (1 << 20)
        left = total
        while left:
            n = min(left, len(block))
            parts.append(c.compress(block[:n]))
            left -= n
    else:
        row = bytes([filt]) + b"\0" * rowlen
        rows = total // (rowlen + 1)
        batch = row * max(1, (1 << 20) // len(row))
        per = len(batch) // len(row)
        done = 0
        while done + per <= rows:
            parts.append(c.compress(batch))
            done += per
        parts.append(c.compress(row * (rows - done)))
    parts.append(c.flush())
    return b"".join(parts)


def rows_stream(width, height, bpp_bits, channels, filt=0, interlace=0):
    rowlen = (width * bpp_bits * channels + 7) // 8
    if not interlace:
        return zeros_stream((rowlen + 1) * height, filt, rowlen)
    c = zlib.compressobj(9)
    parts = []
    for x0, y0, dx, dy in [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]:
        w, h = (width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy
        if w == 0 or h == 0:
            continue
        row = bytes([filt]) + b"\0" * ((w * bpp_bits * channels + 7) // 8)
        batch = row * max(1, (1 << 20) // len(row))
        per = len(batch) // len(row)
        done = 0
        while done + per <= h:
            parts.append(c.compress(batch))
            done += per
        parts.append(c.compress(row * (h - done)))
    parts.append(c.flush())
    return b"".join(parts)


def png(w, h, depth, colour, stream, interlace=0, before=b"", after=b"", plte=None, idat_split=None):
    body = SIG + ihdr(w, h, depth, colour, interlace) + before
    if plte is not None:
        body += chunk(b"PLTE", plte)
    if idat_split:
        body += b"".join(chunk(b"IDAT", stream[i:i + idat_split]) for i in range(0, len(stream), idat_split))
    else:
        body += chunk(b"IDAT", stream)
    return body + after + chunk(b"IEND", b"")


def fill_to(chunk_bytes, budget):
    n = budget // len(chunk_bytes)
    return chunk_bytes * n


def ico(entry_png, w=0, h=0):
    head = struct.pack("<HHH", 0, 1, 1)
    ent = struct.pack("<BBBBHHII", w & 255, h & 255, 0, 0, 1, 32, len(entry_png), 22)
    return head + ent + entry_png


def bmp_embedded(data, w, h, compression):
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 0, compression, len(data), 2835, 2835, 0, 0)
    off = 14 + 40
    return b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off) + info + data

# ---- jpeg

def pgm(w, h, value=128):
    p = os.path.join(TMP, f"flat-{w}x{h}-{value}.pgm")
    if not os.path.exists(p):
        with open(p, "wb") as f:
            f.write(b"P5\n%d %d\n255\n" % (w, h))
            row = bytes([value]) * w
            for _ in range(h):
                f.write(row)
    return p


def ppm(w, h, rgb=(200, 100, 50)):
    p = os.path.join(TMP, f"flat-{w}x{h}-{rgb[0]}.ppm")
    if not os.path.exists(p):
        with open(p, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (w, h))
            row = bytes(rgb) * w
            for _ in range(h):
                f.write(row)
    return p


def noise_tiled_ppm(w, h, grey=False):
    """The same random 8x8 tile everywhere: every block alike, every coefficient in it nonzero."""
    p = os.path.join(TMP, f"tiled-{w}x{h}-{'g' if grey else 'c'}.p{'g' if grey else 'p'}m")
    if os.path.exists(p):
        return p
    rnd = random.Random(7)
    ch = 1 if grey else 3
    tile = [bytes(rnd.randrange(256) for _ in range(8 * ch)) for _ in range(8)]
    rows = [t * (w // 8) for t in tile]
    with open(p, "wb") as f:
        f.write(b"P%d\n%d %d\n255\n" % (5 if grey else 6, w, h))
        for y in range(h):
            f.write(rows[y % 8])
    return p


def seg(m, p):
    return bytes([0xFF, m]) + struct.pack(">H", len(p) + 2) + p

# ---- tiff

SHORT, LONG, RATIONAL, ASCII, BYTE, UNDEFINED, DOUBLE = 3, 4, 5, 2, 1, 7, 12
SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 7: 1, 12: 8, 11: 4, 16: 8}


def tiff(ifds, blobs=b""):
    """ifds: list of lists of (tag, type, values or bytes); blobs placed first, offsets in values are
    relative to the start of blobs when given as ('blob', offset)."""
    data = bytearray(b"II*\0" + b"\0\0\0\0")
    blob_base = len(data)
    data += blobs
    prev_link = 4
    for entries in ifds:
        # out-of-line values first
        entries = sorted(entries, key=lambda e: e[0])
        resolved = []
        for tag, typ, vals in entries:
            if isinstance(vals, (bytes, bytearray)):
                raw = bytes(vals)
                count = len(raw) // SIZES[typ]
            else:
                vals = [blob_base + v[1] if isinstance(v, tuple) else v for v in vals]
                fmt = {SHORT: "H", LONG: "I", BYTE: "B", DOUBLE: "d", RATIONAL: "II"}[typ]
                if typ == RATIONAL:
                    raw = b"".join(struct.pack("<II", *v) if isinstance(v, tuple) else struct.pack("<II", v, 1) for v in vals)
                else:
                    raw = struct.pack("<%d%s" % (len(vals), fmt), *vals)
                count = len(vals)
            if len(raw) > 4:
                if len(data) % 2:
                    data += b"\0"
                off = len(data)
                data += raw
                resolved.append((tag, typ, count, struct.pack("<I", off)))
            else:
                resolved.append((tag, typ, count, raw.ljust(4, b"\0")))
        if len(data) % 2:
            data += b"\0"
        at = len(data)
        struct.pack_into("<I", data, prev_link, at)
        data += struct.pack("<H", len(resolved))
        for tag, typ, count, raw in resolved:
            data += struct.pack("<HHI", tag, typ, count) + raw
        prev_link = len(data)
        data += b"\0\0\0\0"
    return bytes(data)


def basic(w, h, bits, samples, photometric, compression, strips, rows_per_strip, extra=()):
    """strips: list of (offset-in-blob, length)."""
    e = [(256, LONG, [w]), (257, LONG, [h]), (258, SHORT, [bits] * samples), (259, SHORT, [compression]),
         (262, SHORT, [photometric]), (273, LONG, [("blob", o) for o, _ in strips]), (277, SHORT, [samples]),
         (278, LONG, [rows_per_strip]), (279, LONG, [n for _, n in strips])]
    return e + list(extra)


def deflate_zeros(n, level=9):
    c = zlib.compressobj(level)
    parts = []
    block = b"\0" * (1 << 20)
    while n > 0:
        k = min(n, len(block))
        parts.append(c.compress(block[:k]))
        n -= k
    parts.append(c.flush())
    return b"".join(parts)


def packbits_zeros(n):
    # 128 zero bytes per two bytes: 0x81 0x00
    full, rest = divmod(n, 128)
    out = b"\x81\x00" * full
    if rest:
        out += bytes([257 - rest, 0]) if rest > 1 else b"\x00\x00"
    return out


def lzw_zeros(n):
    """LZW (TIFF flavour, MSB first, early change) of n zero bytes."""
    codes = [256]
    next_code, width = 258, 9
    length, emitted = 1, 0
    # string k (k = 1, 2, ...) of zeros is code 0 for k = 1, then codes 258.. for k = 2..
    # a greedy coder emits runs of increasing length
    table_len = {}
    out_codes = []
    cur_len = 1  # longest zero string known: 1 (code 0)
    known = {1: 0}
    bits = []
    total = 0
    acc, nacc = 0, 0
    res = bytearray()

    def put(code, w):
        nonlocal acc, nacc
        acc = (acc << w) | code
        nacc += w
        while nacc >= 8:
            nacc -= 8
            res.append((acc >> nacc) & 0xFF)
            acc &= (1 << nacc) - 1

    put(256, width)
    while total < n:
        k = min(cur_len, n - total)
        while k not in known:
            k -= 1
        put(known[k], width)
        total += k
        if next_code < 4094:
            known[k + 1] = next_code
            cur_len = max(cur_len, k + 1)
            next_code += 1
            if next_code >= (1 << width):  # TIFF's early change, one code behind the decoder's
                width += 1
        else:
            put(256, width)
            width, next_code, cur_len, known = 9, 258, 1, {1: 0}
    put(257, width)
    if nacc:
        res.append((acc << (8 - nacc)) & 0xFF)
    return bytes(res)


def single_strip(write, name, w, h, bits, samples, photometric, compression, payload, extra=(), rows=None):
    blobs = payload
    e = basic(w, h, bits, samples, photometric, compression, [(0, len(payload))], rows or h, extra)
    write(name, tiff([e], blobs))

# ---- gif_and_webp

class Bits:
    def __init__(self):
        self.acc = 0
        self.n = 0
        self.out = bytearray()

    def put(self, code, width):
        self.acc |= code << self.n
        self.n += width
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def done(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def lzw_run(count, min_size=8, value=0, stop_early=None):
    """GIF LZW of `count` pixels of one value, each code the longest run known."""
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    b = Bits()
    width = min_size + 1
    b.put(clear, width)
    nxt = eoi + 1
    known = {1: value}
    longest = 1
    done = 0
    emitted = 0
    while done < count:
        k = min(longest, count - done)
        while k not in known:
            k -= 1
        b.put(known[k], width)
        done += k
        emitted += 1
        if stop_early and done >= stop_early:
            break
        if nxt < 4096:
            known[k + 1] = nxt
            longest = max(longest, k + 1)
            nxt += 1
            if nxt == (1 << width) + 1 and width < 12:
                width += 1
        # at 4096 the table stays full (deferred clear)
    b.put(eoi, width)
    return b.done()


def sub_blocks(data, size=255):
    return b"".join(bytes([len(data[i:i + size])]) + data[i:i + size] for i in range(0, len(data), size)) + b"\0"


def gif(sw, sh, frames, gct=b"\0\0\0\xff\xff\xff" * 128, extensions=b"", trailer=True):
    flags = 0x80 | 7 if gct else 0
    head = b"GIF89a" + struct.pack("<HHBBB", sw, sh, flags, 0, 0) + (gct or b"") + extensions
    return head + b"".join(frames) + (b";" if trailer else b"")


def frame(x, y, w, h, data, interlace=False, gce=None, min_size=8):
    f = b""
    if gce is not None:
        f += b"\x21\xf9\x04" + bytes([gce]) + b"\0\0\0\0"
    f += b"," + struct.pack("<HHHHB", x, y, w, h, 0x40 if interlace else 0) + bytes([min_size]) + sub_blocks(data)
    return f


def riff(chunks):
    body = b"WEBP" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def riff_chunk(fourcc, data):
    return fourcc + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def flat_ppm(w, h, name):
    p = os.path.join(TMP, name)
    if not os.path.exists(p):
        with open(p, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (w, h))
            row = b"\x30\x60\x90" * w
            for _ in range(h):
                f.write(row)
    return p


def frame_of(webp):
    # the VP8/VP8L chunk of a simple file
    assert webp[:4] == b"RIFF" and webp[8:12] == b"WEBP"
    pos = 12
    chunks = []
    while pos < len(webp):
        fourcc = webp[pos:pos + 4]
        n = struct.unpack("<I", webp[pos + 4:pos + 8])[0]
        chunks.append((fourcc, webp[pos + 8:pos + 8 + n]))
        pos += 8 + n + (n & 1)
    return chunks


def anim(canvas_w, canvas_h, frames, flags=0x12):
    vp8x = riff_chunk(b"VP8X", bytes([flags, 0, 0, 0]) + struct.pack("<I", canvas_w - 1)[:3] + struct.pack("<I", canvas_h - 1)[:3])
    an = riff_chunk(b"ANIM", b"\0\0\0\0" + struct.pack("<H", 0))
    out = [vp8x, an]
    for (x, y, w, h, payload) in frames:
        hdr = struct.pack("<I", x // 2)[:3] + struct.pack("<I", y // 2)[:3] + struct.pack("<I", w - 1)[:3] + \
            struct.pack("<I", h - 1)[:3] + struct.pack("<I", 100)[:3] + b"\0"
        out.append(riff_chunk(b"ANMF", hdr + b"".join(riff_chunk(f, d) for f, d in payload)))
    return riff(out)


def png_set(out):
    write = writer(out)


    one_px = zeros_stream(2, 0, 1)  # 1x1 grey 8-bit: filter byte + one sample
    PAL2 = b"\0\0\0\xff\xff\xff"
    PAL256 = bytes(range(256)) * 3


    budget = LIMIT - 4096
    # 1. text floods, before and after the pixels
    text = chunk(b"tEXt", b"Comment\0" + b"x" * 8000)
    write("png-text-flood-before.png", png(1, 1, 8, 0, one_px, before=fill_to(text, budget)))
    zbomb = zlib.compress(b"\0" * (8 << 20), 9)  # ~8 KB inflating to 8 MB
    ztxt = chunk(b"zTXt", b"Comment\0\0" + zbomb)
    write("png-ztxt-bombs-before.png", png(1, 1, 8, 0, one_px, before=fill_to(ztxt, budget)))
    itxt = chunk(b"iTXt", b"Comment\0\1\0\0\0" + zbomb)
    write("png-itxt-bombs-after.png", png(1, 1, 8, 0, one_px, after=fill_to(itxt, budget)))
    # 2. iCCP: a profile that inflates to a gigabyte; and many of them
    iccp_bomb = chunk(b"iCCP", b"icc\0\0" + zlib.compress(b"\0" * (1 << 30), 9))
    write("png-iccp-inflates-to-1gb.png", png(1, 1, 8, 2, zeros_stream(4, 0, 3), before=iccp_bomb))
    small_iccp = chunk(b"iCCP", b"icc\0\0" + zlib.compress(struct.pack(">I", 3 << 20) + b"\0" * (3 << 20), 9))
    write("png-iccp-many-3mb-profiles.png", png(1, 1, 8, 2, zeros_stream(4, 0, 3), before=fill_to(small_iccp, budget)))
    # 3. sPLT and unknown private chunks
    splt = chunk(b"sPLT", b"pal\0\x10" + b"\0" * (10 * 100000))
    write("png-splt-flood.png", png(1, 1, 8, 0, one_px, before=fill_to(splt, budget)))
    write("png-private-chunk-flood.png", png(1, 1, 8, 0, one_px, before=fill_to(chunk(b"prIv", b""), budget)))
    write("png-private-big-chunks.png", png(1, 1, 8, 0, one_px, before=fill_to(chunk(b"prIv", b"\0" * (1 << 20)), budget)))
    # 4. IDAT counts: empty IDATs before the data, and the data a byte an IDAT
    write("png-empty-idat-flood.png", png(1, 1, 8, 0, one_px, before=b"").replace(
        chunk(b"IDAT", one_px), fill_to(chunk(b"IDAT", b""), budget) + chunk(b"IDAT", one_px)))
    s = rows_stream(4096, 4096, 8, 1)
    write("png-4096-grey-one-byte-idats.png", png(4096, 4096, 8, 0, s, idat_split=1))
    # 5. zlib bombs of the largest pictures
    write("png-16384-palette8-bomb.png", png(16384, 16384, 8, 3, rows_stream(16384, 16384, 8, 1), plte=PAL256))
    write("png-16384-palette8-interlaced-bomb.png",
          png(16384, 16384, 8, 3, rows_stream(16384, 16384, 8, 1, interlace=1), interlace=1, plte=PAL256))
    write("png-16384-palette8-paeth-bomb.png", png(16384, 16384, 8, 3, rows_stream(16384, 16384, 8, 1, filt=4), plte=PAL256))
    write("png-16384-grey-alpha8-bomb.png", png(16384, 16384, 8, 4, rows_stream(16384, 16384, 8, 2)))
    write("png-16384-grey16-paeth-bomb.png", png(16384, 16384, 16, 0, rows_stream(16384, 16384, 16, 1, filt=4)))
    write("png-8192-rgba16-bomb.png", png(8192, 8192, 16, 6, rows_stream(8192, 8192, 16, 4)))
    write("png-8192-rgba16-paeth-bomb.png", png(8192, 8192, 16, 6, rows_stream(8192, 8192, 16, 4, filt=4)))
    write("png-8192x4096-rgb16-interlaced.png", png(8192, 4096, 16, 2, rows_stream(8192, 4096, 16, 3, interlace=1), interlace=1))
    write("png-16384-1bit-interlaced.png", png(16384, 16384, 1, 0, rows_stream(16384, 16384, 1, 1, interlace=1), interlace=1))
    write("png-11585-rgb8-bomb.png", png(11585, 11585, 8, 2, rows_stream(11585, 11585, 8, 3)))
    # 6. rows of hundreds of megabytes: a picture one or a few rows high
    write("png-67108863x1-rgba8-one-row.png", png(67108863, 1, 8, 6, rows_stream(67108863, 1, 8, 4)))
    write("png-16777216x4-rgba16-rows.png", png(16777216, 4, 16, 6, rows_stream(16777216, 4, 16, 4)))
    write("png-33554432x8-grey8-rows.png", png(33554432, 8, 8, 0, rows_stream(33554432, 8, 8, 1)))
    # 7. palette tricks: indices past a two-colour palette, tRNS longer than PLTE, PLTE in a grey picture
    idx = zlib.compress(b"".join(b"\0" + bytes([200]) * 64 for _ in range(64)))
    write("png-indices-past-the-palette.png", png(64, 64, 8, 3, idx, plte=PAL2))
    write("png-trns-longer-than-plte.png", png(64, 64, 8, 3, idx, plte=PAL2).replace(
        b"IDAT", b"IDAT", 1).replace(chunk(b"PLTE", PAL2), chunk(b"PLTE", PAL2) + chunk(b"tRNS", b"\x80" * 256)))
    write("png-palette-too-long.png", png(64, 64, 8, 3, idx, plte=b"\0" * 3 * 300))
    # 8. CRC and truncations
    good = png(256, 256, 8, 2, zlib.compress(b"".join(b"\0" + bytes([i]) * 768 for i in range(256))))
    at = good.index(b"IDAT")
    bad = bytearray(good)
    end = at + 4 + struct.unpack(">I", good[at - 4:at])[0]
    bad[end] ^= 0xFF
    write("png-idat-bad-crc.png", bytes(bad))
    write("png-cut-in-the-pixels.png", good[:at + 200])
    # cut inside the zlib stream but with a valid IDAT chunk and IEND after it
    stream = zlib.compress(b"".join(b"\0" + bytes([i]) * 768 for i in range(256)))
    write("png-zlib-stream-cut-then-iend.png", png(256, 256, 8, 2, stream[: len(stream) // 2]))
    # a stream that ends (Z_STREAM_END) before the rows do
    short = zlib.compress(b"".join(b"\0" + bytes([i]) * 768 for i in range(128)))
    write("png-zlib-stream-ends-early.png", png(256, 256, 8, 2, short))
    # adler32 wrong at the end of the stream
    wrong = bytearray(stream)
    wrong[-1] ^= 0xFF
    write("png-zlib-adler-wrong.png", png(256, 256, 8, 2, bytes(wrong)))
    # 9. APNG: 1000 frames after a small default image
    actl = chunk(b"acTL", struct.pack(">II", 1000, 0))
    frames = b""
    seq = 0
    fd = zeros_stream(64 * 3 * 64 + 64, 0, 64 * 3)
    frames_list = []
    for i in range(1000):
        frames_list.append(chunk(b"fcTL", struct.pack(">IIIIIHHBB", seq, 64, 64, 0, 0, 1, 10, 0, 0)))
        seq += 1
        frames_list.append(chunk(b"fdAT", struct.pack(">I", seq) + fd))
        seq += 1
    frames = b"".join(frames_list)
    write("png-apng-1000-frames.png", png(64, 64, 8, 2, fd, before=actl + chunk(b"fcTL", struct.pack(">IIIIIHHBB", 0, 64, 64, 0, 0, 1, 10, 0, 0)), after=frames))
    apng_big = png(16384, 16384, 8, 3, rows_stream(16384, 16384, 8, 1), plte=PAL256, before=actl)
    write("png-apng-16384-default-image.png", apng_big)

    # ----- the same payloads in an icon's PNG entry and a bitmap's PNG stream
    ztxt_png = png(1, 1, 8, 0, one_px, before=fill_to(ztxt, budget - 4096))
    write("ico-png-entry-ztxt-bombs.ico", ico(ztxt_png, 1, 1))
    write("bmp-png-stream-ztxt-bombs.bmp", bmp_embedded(ztxt_png, 1, 1, 5))
    pal_bomb = open(os.path.join(out, "png-16384-palette8-bomb.png"), "rb").read()
    write("ico-png-entry-16384-palette-bomb.ico", ico(pal_bomb))
    write("bmp-png-stream-16384-palette-bomb.bmp", bmp_embedded(pal_bomb, 16384, 16384, 5))
    row_bomb = open(os.path.join(out, "png-67108863x1-rgba8-one-row.png"), "rb").read()
    write("bmp-png-stream-one-row.bmp", bmp_embedded(row_bomb, 67108863, 1, 5))
    rgba16 = open(os.path.join(out, "png-8192-rgba16-paeth-bomb.png"), "rb").read()
    write("ico-png-entry-8192-rgba16.ico", ico(rgba16))



def jpeg_set(out):
    write = writer(out)
    # ---- 1. scan floods within the bounds: 1000 scans over 131,000 blocks; DC scans over 2^27 blocks
    prog = run("cjpeg", "-progressive", "-grayscale", pgm(2896, 2896))
    segs = segments(prog)
    sos = scans(segs)
    # duplicate the last AC scan (its data is an EOB run) until there are 1000 scans
    last = sos[-1]
    dup = [segs[last - 1]] if segs[last - 1][0] == 0xC4 else []
    extra = []
    for _ in range(1000 - len(sos)):
        extra += dup + [segs[last], segs[last + 1]]
    bomb = segs[:last + 2] + extra + segs[last + 2:]
    write("jpeg-1000-ac-scans-over-2896-grey.jpg", join(bomb))
    extra2 = extra + dup + [segs[last], segs[last + 1]]
    write("jpeg-1001-scans.jpg", join(segs[:last + 2] + extra2 + segs[last + 2:]))
    # DC first scans repeated over a 4096-square grey picture: 2^27 blocks in all
    prog = run("cjpeg", "-progressive", "-grayscale", pgm(4096, 4096, 77))
    segs = segments(prog)
    sos = scans(segs)
    first = sos[0]
    pre = [segs[first - 1]] if segs[first - 1][0] == 0xC4 else []
    dc = pre + [segs[first], segs[first + 1]]
    n_dc = min(511, (LIMIT - len(prog)) // (len(segs[first + 1][1]) + 40))
    write("jpeg-dc-scans-2pow27-blocks.jpg", join(segs[:first + 2] + dc * n_dc + segs[first + 2:]))

    # ---- 2. huge declared sizes, honest and not
    flat = run("cjpeg", "-grayscale", "-quality", "50", pgm(16384, 16384))
    write("jpeg-16384-flat-grey-baseline.jpg", flat)
    flatc = run("cjpeg", "-quality", "50", ppm(16384, 16384))
    write("jpeg-16384-flat-colour-420.jpg", flatc)
    flat444 = run("cjpeg", "-quality", "50", "-sample", "1x1", ppm(16384, 16384))
    write("jpeg-16384-flat-colour-444.jpg", flat444)
    ari = run("jpegtran", "-arithmetic", stdin=flatc)
    write("jpeg-16384-flat-colour-arithmetic.jpg", ari)
    # 65535 x 4096 with luma sampled 4x4
    wide = run("cjpeg", "-quality", "50", "-sample", "4x2,1x1,1x1", ppm(65496, 4096))
    write("jpeg-65496x4096-luma-4x2.jpg", wide)
    # header edited to 65535 square, data of a small picture
    small = run("cjpeg", "-grayscale", pgm(64, 64))
    segs = segments(small)
    for i, (m, p) in enumerate(segs):
        if m == 0xC0:
            segs[i] = (m, p[:1] + struct.pack(">HH", 65535, 65535) + p[5:])
    write("jpeg-65535-square-header-small-data.jpg", join(segs))

    # ---- 3. arithmetic coding: every block alike, every coefficient nonzero, as
    # much of it as 16 MB holds (a sign costs a whole bit even there)
    huff = run("cjpeg", "-quality", "100", "-grayscale", noise_tiled_ppm(4096, 3584, grey=True))
    write("jpeg-4096x3584-grey-arithmetic-all-coefficients.jpg", run("jpegtran", "-arithmetic", stdin=huff))

    # ---- 4. restart markers: interval 1 everywhere; markers out of order; a marker missing
    rst = run("cjpeg", "-restart", "1B", "-grayscale", pgm(4096, 4096, 90))
    write("jpeg-4096-restart-every-block.jpg", rst)
    grad = os.path.join(TMP, "gradient.ppm")
    run("convert", "-size", "256x256", "gradient:red-blue", grad)
    pic = run("cjpeg", "-quality", "90", "-restart", "4B", grad)
    segs = segments(pic)
    sos = scans(segs)
    data = segs[sos[0] + 1][1]
    # swap RST numbers: every RST1 becomes RST5
    swapped = data.replace(b"\xff\xd1", b"\xff\xd5")
    s2 = list(segs)
    s2[sos[0] + 1] = ("data", swapped)
    write("jpeg-restart-markers-out-of-order.jpg", join(s2))
    # drop the data of one restart interval (between the 3rd and 4th markers)
    parts = []
    i = 0
    pieces = []
    last = 0
    while True:
        j = data.find(b"\xff", i)
        if j < 0:
            break
        if 0xD0 <= data[j + 1] <= 0xD7:
            pieces.append(data[last:j + 2])
            last = j + 2
        i = j + 2
    pieces.append(data[last:])
    dropped = b"".join(pieces[:3] + pieces[4:])
    s3 = list(segs)
    s3[sos[0] + 1] = ("data", dropped)
    write("jpeg-restart-interval-missing.jpg", join(s3))

    # ---- 5. 12-bit, by its frame header; CMYK and YCCK progressive at 4:4:4
    segs = segments(small)
    for i, (m, p) in enumerate(segs):
        if m == 0xC0:
            segs[i] = (m, b"\x0c" + p[1:])
    write("jpeg-12-bit-precision.jpg", join(segs))
    run("convert", "-seed", "3", "-size", "6000x4000", "plasma:fractal", os.path.join(TMP, "plasma.ppm"))
    cmyk = run("convert", os.path.join(TMP, "plasma.ppm"), "-colorspace", "CMYK", "-interlace", "Plane", "-sampling-factor", "1x1", "-quality", "85", "jpg:-")
    write("jpeg-6000x4000-cmyk-progressive.jpg", cmyk)
    p444 = run("convert", os.path.join(TMP, "plasma.ppm"), "-interlace", "Plane", "-sampling-factor", "1x1", "-quality", "90", "jpg:-")
    write("jpeg-6000x4000-444-progressive.jpg", p444)
    p420 = run("convert", os.path.join(TMP, "plasma.ppm"), "-interlace", "Plane", "-sampling-factor", "2x2", "-quality", "90", "jpg:-")
    write("jpeg-6000x4000-420-progressive.jpg", p420)
    # turned a quarter by its EXIF orientation: its rows are written as columns
    tiff_header = b"MM\0*" + struct.pack(">IH", 8, 1) + struct.pack(">HHIHH", 0x0112, 3, 1, 6, 0) + b"\0" * 4
    write("jpeg-6000x4000-420-progressive-turned-a-quarter.jpg", p420[:2] + seg(0xE1, b"Exif\0\0" + tiff_header) + p420[2:])
    # the largest progressive the check lets through
    p444big = run("cjpeg", "-progressive", "-sample", "1x1", ppm(8192, 8192))
    write("jpeg-8192-444-progressive-flat.jpg", p444big)
    p420big = run("cjpeg", "-progressive", ppm(12000, 12000))
    write("jpeg-12000-420-progressive-flat.jpg", p420big)

    # ---- 6. EXIF and ICC bombs, APPn and COM floods, table floods
    base = run("cjpeg", "-grayscale", pgm(16, 16))
    segs = segments(base)
    # 255 APP2 ICC chunks of a 16 MB profile whose tone curves are huge and not monotonic
    profile = icc_profile(15 << 20)
    chunks = [profile[i:i + 65519] for i in range(0, len(profile), 65519)]
    app2 = [(0xE2, b"ICC_PROFILE\0" + bytes([k + 1, len(chunks)]) + c) for k, c in enumerate(chunks)]
    write("jpeg-icc-16mb-curves-not-monotonic.jpg", join(segs[:1] + app2 + segs[1:]))
    small_profile = icc_profile(3 << 20)
    sc = [small_profile[i:i + 65519] for i in range(0, len(small_profile), 65519)]
    app2s = [(0xE2, b"ICC_PROFILE\0" + bytes([k + 1, len(sc)]) + c) for k, c in enumerate(sc)]
    big = run("cjpeg", "-quality", "90", os.path.join(TMP, "plasma.ppm"))
    bsegs = segments(big)
    write("jpeg-6000x4000-icc-3mb-curves.jpg", join(bsegs[:1] + app2s + bsegs[1:]))
    # EXIF: 250 APP1 segments, each an IFD of 5000 entries, none the orientation
    ifd = struct.pack("<H", 5000) + b"".join(struct.pack("<HHII", 0x0100 + (i % 200), 3, 1, 1) for i in range(5000)) + b"\0\0\0\0"
    exif = b"Exif\0\0" + b"II*\0" + struct.pack("<I", 8) + ifd
    write("jpeg-250-exif-segments.jpg", join(segs[:1] + [(0xE1, exif)] * 250 + segs[1:]))
    # four million empty COM segments; APP3..APP15 of 64 KB each
    com = b"\xff\xfe\x00\x02" * ((LIMIT - 1000) // 4)
    write("jpeg-4-million-com-segments.jpg", base[:2] + com + base[2:])
    appn = b"".join(seg(0xE3 + (i % 13), b"\0" * 65533) for i in range(250))
    write("jpeg-appn-flood.jpg", base[:2] + appn + base[2:])
    dht = [(m, p) for m, p in segs if m == 0xC4]
    dhtflood = b"".join(seg(0xC4, p) for m, p in dht) * ((LIMIT - 2000) // sum(len(p) + 4 for _, p in dht))
    write("jpeg-dht-flood.jpg", base[:2] + dhtflood + base[2:])

    # ---- 7. cut short: mid-scan with an end marker; at a scan boundary (progressive) with an end marker
    prog = run("convert", os.path.join(TMP, "plasma.ppm"), "-resize", "800x600", "-interlace", "Plane", "-quality", "90", "jpg:-")
    segs = segments(prog)
    sos = scans(segs)
    write("jpeg-progressive-cut-after-3-scans-with-eoi.jpg", join(segs[:sos[3]] + [(0xD9, b"")]))
    write("jpeg-progressive-cut-after-1-scan-with-eoi.jpg", join(segs[:sos[1]] + [(0xD9, b"")]))
    base2 = run("convert", os.path.join(TMP, "plasma.ppm"), "-resize", "800x600", "-quality", "90", "jpg:-")
    write("jpeg-cut-mid-scan-with-eoi.jpg", base2[: len(base2) // 2] + b"\xff\xd9")
    write("jpeg-cut-mid-scan.jpg", base2[: len(base2) // 2])
    # sequential, one scan per component, the last component's scan missing
    script = os.path.join(TMP, "scan-a-component.txt")
    with open(script, "w") as f:
        f.write("0;\n1;\n2;\n")
    seqm = run("cjpeg", "-scans", script, ppm(800, 600))
    if seqm:
        segs = segments(seqm)
        sos = scans(segs)
        write("jpeg-sequential-scan-of-cr-missing.jpg", join(segs[:sos[-1]] + [(0xD9, b"")]))
        write("jpeg-sequential-three-scans.jpg", seqm)



def tiff_set(out):
    write = writer(out)


    # ---- 1. compression bombs, one strip each: 512 MB of samples (the bound), deflate / LZW / PackBits
    single_strip(write, "tiff-8192-rgba16-deflate-bomb.tif", 8192, 8192, 16, 4, 2, 8, deflate_zeros(8192 * 8192 * 8), [(338, SHORT, [2])])
    single_strip(write, "tiff-13000-rgb8-deflate-bomb.tif", 13000, 13000, 8, 3, 2, 8, deflate_zeros(13000 * 13000 * 3))
    single_strip(write, "tiff-16384-grey16-lzw-bomb.tif", 16384, 16384, 16, 1, 1, 5, lzw_zeros(16384 * 16384 * 2))
    single_strip(write, "tiff-11585-float-grey-packbits.tif", 11585, 11585, 32, 1, 1, 32773, packbits_zeros(11585 * 11585 * 4), [(339, SHORT, [3])])
    # Deflate with a predictor (horizontal differencing) on 16-bit RGBA
    single_strip(write, "tiff-8192-rgba16-deflate-predictor.tif", 8192, 8192, 16, 4, 2, 8, deflate_zeros(8192 * 8192 * 8),
                 [(338, SHORT, [2]), (317, SHORT, [2])])
    # float with the floating-point predictor
    single_strip(write, "tiff-8192-float-rgb-predictor3.tif", 5461, 8192, 32, 3, 2, 8, deflate_zeros(5461 * 8192 * 12),
                 [(339, SHORT, [3] * 3), (317, SHORT, [3])])

    # ---- 2. layouts Qt's reader reads: palette, one bit, CMYK, tiles, separate planes, YCbCr
    # one bit, 16384 square, CCITT group 4 of white (ImageMagick), and PackBits
    pb = os.path.join(TMP, "white16k.pbm")
    if not os.path.exists(pb):
        with open(pb, "wb") as f:
            f.write(b"P4\n16384 16384\n" + b"\0" * (16384 * 16384 // 8))
    single_strip(write, "tiff-16384-1bit-packbits.tif", 16384, 16384, 1, 1, 0, 32773, packbits_zeros(16384 * 2048))
    subprocess.run(["tiffcp", "-c", "g4", "-r", "16384", os.path.join(out, "tiff-16384-1bit-packbits.tif"), os.path.join(out, "tiff-16384-1bit-group4.tif")], check=True)
    # palette 8 bits, 16384 square, deflate
    cmap = [(i * 257) for i in range(256)] * 3
    single_strip(write, "tiff-16384-palette8-deflate.tif", 16384, 16384, 8, 1, 3, 8, deflate_zeros(16384 * 16384), [(320, SHORT, cmap)])
    # CMYK 8 bits, 8192 square
    single_strip(write, "tiff-8192-cmyk8-deflate.tif", 8192, 8192, 8, 4, 5, 8, deflate_zeros(8192 * 8192 * 4))
    # separate planes, 16-bit RGB, 8192 square, one strip a plane
    plane = deflate_zeros(8192 * 8192 * 2)
    blob = plane
    e = basic(8192, 8192, 16, 3, 2, 8, [(0, len(plane))] * 3, 8192, [(284, SHORT, [2])])
    write("tiff-8192-rgb16-planar-deflate.tif", tiff([e], blob))
    e = basic(8192, 8192, 8, 3, 2, 8, [(0, len(deflate_zeros(8192 * 8192)))] * 3, 8192, [(284, SHORT, [2])])
    write("tiff-8192-rgb8-planar-deflate.tif", tiff([e], deflate_zeros(8192 * 8192)))
    # planar float RGBA 8192 x 4096
    pf = deflate_zeros(8192 * 4096 * 4)
    e = basic(8192, 4096, 32, 4, 2, 8, [(0, len(pf))] * 4, 4096, [(284, SHORT, [2]), (339, SHORT, [3] * 4), (338, SHORT, [2])])
    write("tiff-8192x4096-float-rgba-planar.tif", tiff([e], pf))
    # tiles: 16-bit RGBA in 256 x 256 tiles, 8192 square, every tile the same deflate stream
    tile = deflate_zeros(256 * 256 * 8)
    n = (8192 // 256) ** 2
    e = [(256, LONG, [8192]), (257, LONG, [8192]), (258, SHORT, [16] * 4), (259, SHORT, [8]), (262, SHORT, [2]),
         (277, SHORT, [4]), (322, LONG, [256]), (323, LONG, [256]), (324, LONG, [("blob", 0)] * n), (325, LONG, [len(tile)] * n),
         (338, SHORT, [2])]
    write("tiff-8192-rgba16-tiled.tif", tiff([e], tile))
    # tiles: float RGB, 8192 square
    tile = deflate_zeros(256 * 256 * 12)
    e = [(256, LONG, [8192]), (257, LONG, [8192]), (258, SHORT, [32] * 3), (259, SHORT, [8]), (262, SHORT, [2]),
         (277, SHORT, [3]), (322, LONG, [256]), (323, LONG, [256]), (324, LONG, [("blob", 0)] * n), (325, LONG, [len(tile)] * n),
         (339, SHORT, [3] * 3)]
    write("tiff-8192-float-rgb-tiled.tif", tiff([e], tile))
    # one huge tile over a small picture: 65536-square tile, 1000-square picture, deflate bomb in it
    bomb = deflate_zeros(1 << 30)  # 1 GB of zeros, ~1 MB
    e = [(256, LONG, [1000]), (257, LONG, [1000]), (258, SHORT, [8] * 3), (259, SHORT, [8]), (262, SHORT, [2]),
         (277, SHORT, [3]), (322, LONG, [65536]), (323, LONG, [65536]), (324, LONG, [("blob", 0)]), (325, LONG, [len(bomb)])]
    write("tiff-1000-square-in-one-65536-tile.tif", tiff([e], bomb))
    e = [(256, LONG, [1000]), (257, LONG, [1000]), (258, SHORT, [16] * 4), (259, SHORT, [8]), (262, SHORT, [2]),
         (277, SHORT, [4]), (322, LONG, [16384]), (323, LONG, [16384]), (324, LONG, [("blob", 0)]), (325, LONG, [len(bomb)]),
         (338, SHORT, [2])]
    write("tiff-1000-square-rgba16-one-16384-tile.tif", tiff([e], bomb))
    # a strip that claims more rows than the picture: 1000 square, rows per strip 1000, 1 GB in it
    single_strip(write, "tiff-1000-square-strip-inflates-1gb.tif", 1000, 1000, 8, 3, 2, 8, bomb)
    single_strip(write, "tiff-1000-square-palette-strip-inflates-1gb.tif", 1000, 1000, 8, 1, 3, 8, bomb, [(320, SHORT, cmap)])
    # YCbCr 4:2:0, uncompressed-size 8192 square, deflate
    ycc = deflate_zeros(8192 * 8192 * 3 // 2)
    single_strip(write, "tiff-8192-ycbcr420-deflate.tif", 8192, 8192, 8, 3, 6, 8, ycc, [(530, SHORT, [2, 2])])
    # ---- 3. JPEG in TIFF: ImageMagick's, large; and strips that are progressive JPEGs of many scans
    jt = run("convert", "-size", "8192x8192", "xc:#c08040", "-compress", "JPEG", "-quality", "50", "tif:-")
    write("tiff-8192-jpeg-compressed.tif", jt)
    # strips of 16 rows, each a progressive JPEG repeating its last scan (libtiff allows 100 scans)
    strip_img = os.path.join(TMP, "strip-4096x16.pgm")
    with open(strip_img, "wb") as f:
        f.write(b"P5\n4096 16\n255\n" + b"\x80" * (4096 * 16))
    sj = run("cjpeg", "-progressive", "-grayscale", strip_img)
    segs = segments(sj)
    sos = scans(segs)
    last = sos[-1]
    dup = [segs[last - 1]] if segs[last - 1][0] == 0xC4 else []
    for nscans in (99, 2000):
        extra = (dup + [segs[last], segs[last + 1]]) * (nscans - len(sos))
        stripjpeg = join(segs[:last + 2] + extra + segs[last + 2:])
        rows = 16
        count = 4096 // rows
        e = basic(4096, 4096, 8, 1, 1, 7, [(0, len(stripjpeg))] * count, rows)
        write(f"tiff-4096-grey-jpeg-strips-of-{nscans}-scans.tif", tiff([e], stripjpeg))
    # ---- 4. many IFDs, IFD loop, huge IFDs and tags
    small = b"\0" * 16
    ifds = [basic(4, 4, 8, 1, 1, 1, [(0, 16)], 4) for _ in range(1)]
    one = tiff(ifds, small)
    # a chain of 100,000 directories
    chain = []
    for i in range(100000):
        chain.append(basic(4, 4, 8, 1, 1, 1, [(0, 16)], 4))
    write("tiff-100000-directories.tif", tiff(chain, small))
    # the first directory's link pointing back at itself
    loop = bytearray(one)
    ifd_at = struct.unpack_from("<I", loop, 4)[0]
    count = struct.unpack_from("<H", loop, ifd_at)[0]
    struct.pack_into("<I", loop, ifd_at + 2 + 12 * count, ifd_at)
    write("tiff-directory-loop.tif", bytes(loop))
    # one directory of 65535 entries: the picture's tags and 65,000-odd unknown private tags
    e = basic(4, 4, 8, 1, 1, 1, [(0, 16)], 4) + [(t, SHORT, [1]) for t in list(range(40000, 50000)) + list(range(52600, 65536))]
    write("tiff-22936-unknown-tags.tif", tiff([e], small))
    # the same unknown tag repeated
    e = basic(4, 4, 8, 1, 1, 1, [(0, 16)], 4) + [(40000, SHORT, [1]) for i in range(65535 - 9)]
    write("tiff-65535-repeats-of-one-tag.tif", tiff([e], small))
    # a tag with a count of a million doubles, and one claiming four billion
    e = basic(4, 4, 8, 1, 1, 1, [(0, 16)], 4) + [(50000, DOUBLE, b"\0" * (8 << 20))]
    write("tiff-8mb-private-tag.tif", tiff([e], small))
    # strip arrays of two million entries
    n = 2000000
    e = [(256, LONG, [4]), (257, LONG, [n]), (258, SHORT, [8]), (259, SHORT, [1]), (262, SHORT, [1]),
         (273, LONG, [("blob", 0)] * n), (277, SHORT, [1]), (278, LONG, [1]), (279, LONG, [4] * n)]
    write("tiff-2-million-strips.tif", tiff([e], small))
    # EXIF sub-directory: a pointer to a directory of 65535 entries, and one to itself
    exif_ifd = struct.pack("<H", 65535) + b"".join(struct.pack("<HHII", 33434 + (i % 50), 4, 1, i) for i in range(65535)) + b"\0\0\0\0"
    e = basic(4, 4, 8, 1, 1, 1, [(0, 16)], 4) + [(34665, LONG, [("blob", 16)])]
    write("tiff-exif-directory-65535-entries.tif", tiff([e], small + exif_ifd))
    # ICC profile tag of 8 MB with huge curves
    prof = icc_profile(8 << 20)
    e = basic(1024, 1024, 8, 3, 2, 8, [(0, len(deflate_zeros(1024 * 1024 * 3)))], 1024) + [(34675, UNDEFINED, prof)]
    write("tiff-icc-8mb-curves.tif", tiff([e], deflate_zeros(1024 * 1024 * 3)))
    # ---- 5. truncated and garbled
    good = run("convert", "-size", "512x512", "gradient:red-blue", "-compress", "LZW", "tif:-")
    write("tiff-lzw-cut-in-half.tif", good[: len(good) // 2] if good[4:8] != b"\x08\0\0\0" else good)
    # deflate strip cut short, offsets intact
    strip = zlib.compress(bytes(range(256)) * (512 * 3 * 2))
    e = basic(512, 512, 8, 3, 2, 8, [(0, len(strip) // 2)], 512)
    write("tiff-deflate-strip-cut-short.tif", tiff([e], strip[: len(strip) // 2]))
    # a strip whose offset lies past the end of the file
    e = basic(512, 512, 8, 3, 2, 1, [(10 << 20, 512 * 512 * 3)], 512)
    write("tiff-strip-past-the-end.tif", tiff([e], b""))
    # uncompressed strip shorter than the picture
    e = basic(512, 512, 8, 3, 2, 1, [(0, 512 * 100 * 3)], 512)
    write("tiff-uncompressed-strip-short.tif", tiff([e], b"\x80" * (512 * 100 * 3)))
    # 16-bit, strip byte count says the full size but the file ends early
    e = basic(512, 512, 16, 3, 2, 1, [(0, 512 * 512 * 6)], 512)
    write("tiff-16bit-file-ends-early.tif", tiff([e], b"\x80" * (512 * 200 * 6)))
    # palette picture whose deflate strip is cut short
    pal_strip = zlib.compress(bytes(range(256)) * 1024)
    e = basic(512, 512, 8, 1, 3, 8, [(0, len(pal_strip) // 3)], 512, [(320, SHORT, cmap)])
    write("tiff-palette-strip-cut-short.tif", tiff([e], pal_strip[: len(pal_strip) // 3]))
    # ---- 6. orientation: a turned float picture (the turn needs a second image)
    single_strip(write, "tiff-8192-rgb8-turned-orientation-6.tif", 8192, 8192, 8, 3, 2, 8, deflate_zeros(8192 * 8192 * 3), [(274, SHORT, [6])])
    single_strip(write, "tiff-11000x8000-rgb16-turned-orientation-8.tif", 11000, 8000, 16, 3, 2, 8, deflate_zeros(11000 * 8000 * 6), [(274, SHORT, [8])])
    # ---- 7. JPEG in TIFF: strips of 99-scan progressive JPEGs over 8192 square (1e8 blocks in all); a strip cut short
    strip_img = os.path.join(TMP, "strip-8192x16.pgm")
    with open(strip_img, "wb") as f:
        f.write(b"P5\n8192 16\n255\n" + b"\x80" * (8192 * 16))
    sj = run("cjpeg", "-progressive", "-grayscale", strip_img)
    segs = segments(sj)
    sos = scans(segs)
    last = sos[-1]
    dup = [segs[last - 1]] if segs[last - 1][0] == 0xC4 else []
    extra = (dup + [segs[last], segs[last + 1]]) * (99 - len(sos))
    stripjpeg = join(segs[:last + 2] + extra + segs[last + 2:])
    e = basic(8192, 8192, 8, 1, 1, 7, [(0, len(stripjpeg))] * 512, 16)
    write("tiff-8192-grey-jpeg-strips-of-99-scans.tif", tiff([e], stripjpeg))
    plain = run("cjpeg", "-grayscale", strip_img)
    cut = plain[: len(plain) // 2] + b"\xff\xd9"
    e = basic(8192, 32, 8, 1, 1, 7, [(0, len(plain)), (len(plain), len(cut))], 16)
    write("tiff-jpeg-second-strip-cut-short.tif", tiff([e], plain + cut))



def gif_and_webp_set(out):
    write = writer(out)
    # 1. huge screens
    one = lzw_run(1)
    write("gif-65535-screen-1px-frame.gif", gif(65535, 65535, [frame(0, 0, 1, 1, one)]))
    write("gif-16000-screen-1px-frame.gif", gif(16000, 16000, [frame(0, 0, 1, 1, one)]))
    # 2. many frames: the first a pixel, then 16 MB of frames
    many = [frame(0, 0, 1, 1, one, gce=0x04)] * ((LIMIT - 2000) // len(frame(0, 0, 1, 1, one, gce=0x04)))
    write("gif-many-1px-frames.gif", gif(64, 64, many))
    # 3. LZW bombs: a 16000-square frame of one colour, plain and interlaced
    bomb = lzw_run(16000 * 16000)
    print("lzw 16000^2", len(bomb))
    write("gif-16000-frame-lzw-bomb.gif", gif(16000, 16000, [frame(0, 0, 16000, 16000, bomb)]))
    write("gif-16000-frame-lzw-bomb-interlaced.gif", gif(16000, 16000, [frame(0, 0, 16000, 16000, bomb, interlace=True)]))
    write("gif-16000-frame-disposal-restore.gif", gif(16000, 16000, [frame(0, 0, 16000, 16000, bomb, gce=0x0C)]))
    write("gif-16000-frame-transparent-disposal-restore.gif", gif(16000, 16000, [frame(0, 0, 16000, 16000, bomb, gce=0x0D)]))
    # frame larger than the screen
    write("gif-frame-larger-than-screen.gif", gif(100, 100, [frame(0, 0, 16000, 16000, bomb)]))
    write("gif-frame-outside-the-screen.gif", gif(100, 100, [frame(60000, 60000, 1000, 1000, lzw_run(1000 * 1000))]))
    # 4. extensions: a 16 MB comment before the frame; a million graphic control extensions
    comment = b"\x21\xfe" + sub_blocks(b"x" * (LIMIT - 100000))
    write("gif-16mb-comment-extension.gif", gif(64, 64, [frame(0, 0, 1, 1, one)], extensions=comment))
    gces = b"\x21\xf9\x04\x00\x00\x00\x00\x00" * ((LIMIT - 2000) // 8)
    write("gif-2-million-control-extensions.gif", gif(64, 64, [frame(0, 0, 1, 1, one)], extensions=gces))
    app = b"\x21\xff\x0bNETSCAPE2.0" + sub_blocks(b"\x01\0\0" * 5000000)
    write("gif-huge-application-extension.gif", gif(64, 64, [frame(0, 0, 1, 1, one)], extensions=app[:LIMIT - 2000] + b"\0"))
    # 5. cut short and ended early: the LZW data stops at half the frame with an end code; sub-blocks cut
    half = lzw_run(400 * 400, stop_early=400 * 200)
    write("gif-lzw-ends-at-half-the-frame.gif", gif(400, 400, [frame(0, 0, 400, 400, half)]))
    full = lzw_run(400 * 400)
    write("gif-frame-data-cut.gif", gif(400, 400, [frame(0, 0, 400, 400, full)])[:-200])
    # the LZW data of a frame that is all clear codes: 16 MB of them
    clears = Bits()
    for _ in range((LIMIT - 100000) * 8 // 9):
        clears.put(256, 9)
    write("gif-16mb-of-clear-codes.gif", gif(1000, 1000, [frame(0, 0, 1000, 1000, clears.done())]))

    # ----- WebP
    big = flat_ppm(16383, 16383, "flat-16383.ppm")
    lossless = run("cwebp", "-quiet", "-lossless", "-z", "9", big, "-o", "-")
    write("webp-16383-lossless-flat.webp", lossless)
    lossy = run("cwebp", "-quiet", "-q", "10", big, "-o", "-")
    write("webp-16383-lossy-flat.webp", lossy)
    alpha = os.path.join(TMP, "flat-16383-alpha.pam")
    if not os.path.exists(alpha):
        with open(alpha, "wb") as f:
            f.write(b"P7\nWIDTH 16383\nHEIGHT 16383\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n")
            row = b"\x30\x60\x90\x80" * 16383
            for _ in range(16383):
                f.write(row)
    try:
        la = run("cwebp", "-quiet", "-q", "10", "-alpha_q", "100", alpha, "-o", "-")
        write("webp-16383-lossy-with-alpha.webp", la)
    except Exception as e:
        print("alpha:", e)
    # animation: a 16383 canvas, the first frame the whole canvas, lossless
    small = run("cwebp", "-quiet", "-lossless", flat_ppm(64, 64, "flat-64.ppm"), "-o", "-")


    # lossless without a palette: libwebp decodes it into a whole image of its own first
    gradient = os.path.join(TMP, "gradient-8192.ppm")
    with open(gradient, "wb") as f:
        f.write(b"P6\n8192 8192\n255\n")
        row = b"".join(bytes([x * 255 // 8191, (x * 7) % 256, 255 - x * 255 // 8191]) for x in range(8192))
        for _ in range(8192):
            f.write(row)
    write("webp-8192-lossless-gradient.webp", run("cwebp", "-quiet", "-lossless", "-z", "1", gradient, "-o", "-"))
    big_frame = frame_of(lossless)
    write("webp-anim-16383-canvas-full-lossless-frame.webp", anim(16383, 16383, [(0, 0, 16383, 16383, big_frame)]))
    small_frame = frame_of(small)
    write("webp-anim-16383-canvas-64px-frame.webp", anim(16383, 16383, [(0, 0, 64, 64, small_frame)]))
    per = len(anim(64, 64, [(0, 0, 64, 64, small_frame)])) - 30
    write("webp-anim-many-frames.webp", anim(64, 64, [(0, 0, 64, 64, small_frame)] * ((LIMIT - 1000) // per)))
    # a still VP8X file whose canvas differs from its bitstream
    vp8x = riff_chunk(b"VP8X", bytes([0, 0, 0, 0]) + struct.pack("<I", 16382)[:3] + struct.pack("<I", 16382)[:3])
    write("webp-canvas-16383-bitstream-64.webp", riff([vp8x] + [riff_chunk(f, d) for f, d in small_frame]))
    # cut short: lossy and lossless of a noisy picture, cut at half
    noisy = os.path.join(TMP, "noise.ppm")
    if not os.path.exists(noisy):
        run("convert", "-seed", "5", "-size", "800x600", "plasma:fractal", noisy)
    for kind, args in (("lossy", ["-q", "80"]), ("lossless", ["-lossless"])):
        w = run("cwebp", "-quiet", *args, noisy, "-o", "-")
        write(f"webp-{kind}-cut-in-half.webp", w[: len(w) // 2])
        # keep the RIFF size honest for the cut
        cut = bytearray(w[: len(w) // 2])
        struct.pack_into("<I", cut, 4, len(cut) - 8)
        # and the VP8/VP8L chunk size too
        struct.pack_into("<I", cut, 16, len(cut) - 20)
        write(f"webp-{kind}-cut-sizes-mended.webp", bytes(cut))



def fixtures(folder, seeds=False):
    """The few the malformed test reads: each a file that once cost seconds or gigabytes."""
    def put(name, data):
        if seeds:
            if len(data) > 2 << 20:
                return
            name = name[:-3] if name.endswith(".gz") else name
        elif name.endswith(".gz"):
            data = gzip.compress(data, mtime=0)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    if seeds and not shutil.which("cjpeg"):
        return others(put)
    jpeg_fixtures(put)
    others(put)


def jpeg_fixtures(put):
    # 1,000 scans over a 2896-square grey picture: just inside the old 2^27
    # blocks, 3.0 s in libjpeg.
    segs = segments(run("cjpeg", "-progressive", "-grayscale", pgm(2896, 2896)))
    sos = scans(segs)
    last = sos[-1]
    table = [segs[last - 1]] if segs[last - 1][0] == 0xC4 else []
    extra = (table + [segs[last], segs[last + 1]]) * (1000 - len(sos))
    put("jpeg-1000-scans-over-2896-square-take-3-seconds.jpg.gz", join(segs[:last + 2] + extra + segs[last + 2:]))

    # 512 strips of 16 rows, each a progressive JPEG of 99 scans (libtiff's
    # limit is 100 a strip): 2.4 s.
    strip = os.path.join(TMP, "strip-8192x16.pgm")
    with open(strip, "wb") as f:
        f.write(b"P5\n8192 16\n255\n" + b"\x80" * (8192 * 16))
    segs = segments(run("cjpeg", "-progressive", "-grayscale", strip))
    sos = scans(segs)
    last = sos[-1]
    table = [segs[last - 1]] if segs[last - 1][0] == 0xC4 else []
    stream = join(segs[:last + 2] + (table + [segs[last], segs[last + 1]]) * (99 - len(sos)) + segs[last + 2:])
    put("tiff-8192-square-jpeg-strips-of-99-scans-take-2-seconds.tif",
        tiff([basic(8192, 8192, 8, 1, 1, 7, [(0, len(stream))] * 512, 16)], stream))

    # Two JPEG strips, the second cut at half and given its end marker.
    whole = run("cjpeg", "-grayscale", strip)
    cut = whole[: len(whole) // 2] + b"\xff\xd9"
    put("tiff-jpeg-strip-cut-short-shown-grey.tif",
        tiff([basic(8192, 32, 8, 1, 1, 7, [(0, len(whole)), (len(whole), len(cut))], 16)], whole + cut))



def others(put):
    # A 1000-square picture in one 65536-square tile holding 1 GB of zeros.
    bomb = deflate_zeros(1 << 30)
    entries = [(256, LONG, [1000]), (257, LONG, [1000]), (258, SHORT, [8] * 3), (259, SHORT, [8]), (262, SHORT, [2]),
               (277, SHORT, [3]), (322, LONG, [65536]), (323, LONG, [65536]), (324, LONG, [("blob", 0)]),
               (325, LONG, [len(bomb)])]
    put("tiff-1000-square-in-one-65536-square-tile-asks-12-gb.tif.gz", tiff([entries], bomb))

    # Two million strips of one row each: libtiff's arrays of their offsets
    # and sizes, 32 MB, for a 31 MB picture in 16 MB.
    n = 2000000
    entries = [(256, LONG, [4]), (257, LONG, [n]), (258, SHORT, [8]), (259, SHORT, [1]), (262, SHORT, [1]),
               (273, LONG, [("blob", 0)] * n), (277, SHORT, [1]), (278, LONG, [1]), (279, LONG, [4] * n)]
    put("tiff-2-million-strips-hold-32-mb-of-offsets.tif.gz", tiff([entries], b"\0" * 16))

    # 16384 square, grey and alpha of 8 bits: 512 MB of rows to inflate, 1.8 s.
    put("png-16384-square-grey-alpha-inflating-512-mb-takes-2-seconds.png.gz",
        png(16384, 16384, 8, 4, rows_stream(16384, 16384, 8, 2)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--all", metavar="DIR", help="write the whole set into DIR")
    parser.add_argument("--seeds", metavar="DIR", help="write the small ones unpacked into DIR")
    args = parser.parse_args()
    global TMP
    TMP = tempfile.mkdtemp(prefix="bombs-")
    try:
        if args.all:
            os.makedirs(args.all, exist_ok=True)
            for make in (png_set, jpeg_set, tiff_set, gif_and_webp_set):
                make(args.all)
        elif args.seeds:
            os.makedirs(args.seeds, exist_ok=True)
            fixtures(args.seeds, seeds=True)
        else:
            fixtures(os.path.dirname(os.path.abspath(__file__)))
    finally:
        shutil.rmtree(TMP, ignore_errors=True)


if __name__ == "__main__":
    main()
