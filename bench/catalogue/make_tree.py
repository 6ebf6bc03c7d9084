#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes a folder tree like a full home folder for the catalogue benchmark.

    make_tree.py ROOT [FOLDERS [FILES]]

About FOLDERS folders (default 20000) and FILES files (default 300000),
about 2 % of them pictures (.bmp .ico .wmf .rle .dib, the extension in mixed
case), the rest other files; folders nest up to seven deep, a few of them
wide. Names are ASCII, with blanks and mixed case. The same arguments give
the same tree. Pictures are tiny valid bitmaps; the other files are empty.
"""
import os
import random
import struct
import sys

PICTURE_KINDS = [".bmp", ".ico", ".wmf", ".rle", ".dib"]
OTHER_KINDS = [".txt", ".jpg", ".png", ".c", ".h", ".json", ".pdf", ".mp3", ".o", ""]
WORDS = ["Photos", "src", "build", "Music", "notes", "cache", "Project", "old", "data", "tmp",
         "Holiday 2019", "lib", "docs", "Assets", "test", "misc", "Backup", "include", "img", "x"]


def tiny_bitmap():
    width, height = 2, 2
    row = b"\x00\x00\xff" * width + b"\x00\x00"  # 24-bit, rows padded to 4 bytes
    pixels = row * height
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def mixed_case(rng, text):
    return "".join(c.upper() if rng.random() < 0.4 else c.lower() for c in text)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    folders = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    files = int(sys.argv[3]) if len(sys.argv) > 3 else 300000
    rng = random.Random(20260101 + folders * 7 + files)
    bitmap = tiny_bitmap()
    os.makedirs(root, exist_ok=True)

    made = [root]
    frontier = [(root, 0)]
    while len(made) < folders and frontier:
        parent, depth = frontier.pop(rng.randrange(len(frontier)))
        wide = rng.random() < 0.03
        children = rng.randint(20, 60) if wide else rng.randint(1, 6)
        for i in range(children):
            if len(made) >= folders:
                break
            name = "%s %d" % (rng.choice(WORDS), i) if rng.random() < 0.5 else "%s%d" % (rng.choice(WORDS), i)
            path = os.path.join(parent, name)
            os.mkdir(path)
            made.append(path)
            if depth + 1 < 7:
                frontier.append((path, depth + 1))

    for n in range(files):
        folder = made[min(len(made) - 1, int(rng.paretovariate(1.2) * 3) % len(made))] if rng.random() < 0.3 \
            else rng.choice(made)
        if rng.random() < 0.02:
            name = "pic%d%s" % (n, mixed_case(rng, rng.choice(PICTURE_KINDS)))
            with open(os.path.join(folder, name), "wb") as f:
                f.write(bitmap)
        else:
            name = "file%d%s" % (n, rng.choice(OTHER_KINDS))
            open(os.path.join(folder, name), "wb").close()
    print("%s: %d folders, %d files" % (root, len(made), files))


if __name__ == "__main__":
    main()
