#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints what a screen reader sees of one running program: every object of
its accessible tree, one a line, tab-separated:

    window  depth  role  name  x  y  width  height  flags

window is the title of the top-level window the object lies in, depth its
depth below that window (1 for the window's own controls), x y width height
its extents on the screen, and flags a letter for each state it has:
S showing, V visible, F focused, L selected, C checked, E enabled,
W inside its window (its middle is: a person can see it there). Tabs, carriage
returns and line feeds in names are written as \\t, \\r and \\n (a
backslash stays as it is).

Usage: atspi.py PID
Exit status 0 when the program was found on the accessibility bus, 3 when
not (yet), 2 on a usage error.
"""
import sys

import pyatspi

FLAGS = (
    (pyatspi.STATE_SHOWING, "S"),
    (pyatspi.STATE_VISIBLE, "V"),
    (pyatspi.STATE_FOCUSED, "F"),
    (pyatspi.STATE_SELECTED, "L"),
    (pyatspi.STATE_CHECKED, "C"),
    (pyatspi.STATE_ENABLED, "E"),
)
MAX_DEPTH = 6
MAX_CHILDREN = 2000


def escaped(text):
    return (text or "").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def extents(accessible):
    try:
        e = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height
    except Exception:  # an object without a component has no place on the screen
        return 0, 0, 0, 0


def inside(box, frame):
    """Whether the middle of box lies inside frame: an entry wider than its
    list still shows, and is clicked, there."""
    x, y, w, h = box
    fx, fy, fw, fh = frame
    cx, cy = x + w // 2, y + h // 2
    return w > 0 and h > 0 and fx <= cx < fx + fw and fy <= cy < fy + fh


def describe(accessible, window, frame, depth, out):
    box = extents(accessible)
    states = accessible.getState()
    flags = "".join(letter for state, letter in FLAGS if states.contains(state))
    if inside(box, frame):
        flags += "W"
    out.append("\t".join([escaped(window), str(depth), accessible.getRoleName(), escaped(accessible.name),
                          *map(str, box), flags]))
    if depth >= MAX_DEPTH:
        return
    for index in range(min(accessible.childCount, MAX_CHILDREN)):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            describe(child, window, frame, depth + 1, out)


def main(argv):
    if len(argv) != 2 or not argv[1].isdigit():
        print(__doc__, file=sys.stderr)
        return 2
    pid = int(argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.get_process_id() != pid:
            continue
        out = []
        for window in app:
            if window is None:
                continue
            frame = extents(window)
            describe(window, window.name, frame, 0, out)
        print("\n".join(out))
        return 0
    return 3


if __name__ == "__main__":
    sys.exit(main(sys.argv))
